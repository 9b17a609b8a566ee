// The long options: each one sets its own value and no other, and what a
// command line asks the run to do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// options_parse() on "keld" and `args`.
OptionsResult parse(std::vector<std::string> args) {
    args.insert(args.begin(), "keld");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    options_reset();
    return options_parse(static_cast<int>(argv.size()), argv.data());
}

// Leaves the values as at program start for the tests that follow.
class OptionsTest : public ::testing::Test {
protected:
    void TearDown() override { options_reset(); }
};

bool same(const Options& a, const Options& b) {
    return a.quiet == b.quiet && a.gnu_errors == b.gnu_errors && a.check_profile == b.check_profile &&
           a.deps == b.deps && a.profile == b.profile && a.symbols == b.symbols &&
           a.include_dirs == b.include_dirs;
}

TEST_F(OptionsTest, EachOptionSetsItsOwnValueOnly) {
    struct Case {
        std::vector<std::string> args;
        Options want;
    };
    auto with = [](auto change) {
        Options o;
        change(o);
        return o;
    };
    const Case cases[] = {
        {{"A"}, Options()},
        {{"--quiet", "A"}, with([](Options& o) { o.quiet = true; })},
        {{"--error-format=gnu"}, with([](Options& o) { o.gnu_errors = true; })},
        {{"--check-profile"}, with([](Options& o) { o.check_profile = true; })},
        {{"--deps=D.MK"}, with([](Options& o) { o.deps = "D.MK"; })},
        {{"--profile=P.PRO"}, with([](Options& o) { o.profile = "P.PRO"; })},
        {{"--symbols=S.TXT"}, with([](Options& o) { o.symbols = "S.TXT"; })},
        {{"--include-dir=a", "--include-dir=b=c"}, with([](Options& o) { o.include_dirs = {"a", "b=c"}; })},
        {{"--deps=1", "--deps=2"}, with([](Options& o) { o.deps = "2"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        EXPECT_EQ(parse(c.args), OptionsResult::RUN);
        EXPECT_TRUE(same(options(), c.want));
    }
}

TEST_F(OptionsTest, UnknownNamesAreNoOtherOption) {
    // A name that is another's prefix, spelt in another case, or unknown.
    for (const char* arg : {"--symbol=X", "--symbolsx=X", "--SYMBOLS=X", "--quie", "--nosuch=X"}) {
        SCOPED_TRACE(arg);
        EXPECT_EQ(parse({arg}), OptionsResult::BAD);
        EXPECT_EQ(options_message().rfind("keld: unknown option --", 0), 0u);
        EXPECT_TRUE(same(options(), Options()));
    }
}

}  // namespace
