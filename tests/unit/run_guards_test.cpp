// The platform's guards of a whole run: the lock on the current directory,
// the files an interrupt removes, an output that is a device, and the
// reading of SOURCE_DATE_EPOCH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "clock.h"
#include "dirlock.h"
#include "outfile.h"
#include "test_support.h"

namespace {

// Whether another open of `dir` could lock it now (flock locks belong to
// the open directory, so a second open in this process competes too).
bool lockable(const char* dir) {
    int fd = ::open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return ok;
}

std::string names_in_dot() {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator("."))
        names += e.path().filename().string() + " ";
    return names;
}

TEST(DirLock, HeldUntilReleasedAndLeavesNoFile) {
    testsupport::ScratchDir scratch("dirlock_test_");
    ASSERT_TRUE(scratch.ok());
    {
        dos::DirLock lock;
        ASSERT_TRUE(lock.acquire("."));
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(lockable("."));
        lock.release();
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(lockable("."));
        ASSERT_TRUE(lock.acquire("."));
        EXPECT_FALSE(lockable("."));
    }
    // The destructor gives it up.
    EXPECT_TRUE(lockable("."));
    EXPECT_EQ(names_in_dot(), "");

    dos::DirLock none;
    EXPECT_FALSE(none.acquire("no-such-directory"));
    EXPECT_FALSE(none.held());
}

TEST(DirLock, ASecondHolderWaitsForTheFirst) {
    testsupport::ScratchDir scratch("dirlock_test_");
    ASSERT_TRUE(scratch.ok());
    dos::DirLock first;
    ASSERT_TRUE(first.acquire("."));
    int order[2];
    ASSERT_EQ(::pipe(order), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Inherited descriptors share the parent's lock; a lock of its own
        // must wait until the parent gives it up.
        first.release();
        dos::DirLock second;
        bool got = second.acquire(".");
        char c = got ? 'B' : 'x';
        ssize_t w = ::write(order[1], &c, 1);
        ::_exit(w == 1 ? 0 : 1);
    }
    ::usleep(100 * 1000);
    char c = 'A';
    ASSERT_EQ(::write(order[1], &c, 1), 1);  // written while the parent holds the lock
    first.release();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char got[3] = {};
    ASSERT_EQ(::read(order[0], got, 2), 2);
    EXPECT_STREQ(got, "AB");
    ::close(order[0]);
    ::close(order[1]);
}

// Every directory a run writes into is locked once, whatever names lead to
// it (locking a second descriptor of one directory would wait for ever); a
// directory that cannot be opened is passed over.
TEST(DirLock, AllTheDirectoriesEachOnce) {
    testsupport::ScratchDir scratch("dirlock_test_");
    ASSERT_TRUE(scratch.ok());
    ASSERT_EQ(::mkdir("sub", 0777), 0);
    ASSERT_EQ(::symlink("sub", "link"), 0);
    {
        dos::DirLock lock;
        EXPECT_EQ(lock.acquire_all({".", "sub", "./sub", "link", "no-such-directory", "."}), 2u);
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(lockable("."));
        EXPECT_FALSE(lockable("sub"));
        lock.release();
        EXPECT_FALSE(lock.held());
        EXPECT_TRUE(lockable("."));
        EXPECT_TRUE(lockable("sub"));
        EXPECT_EQ(lock.acquire_all({"sub"}), 1u);
        EXPECT_TRUE(lockable("."));
        EXPECT_FALSE(lockable("sub"));
    }
    EXPECT_TRUE(lockable("sub"));
    dos::DirLock none;
    EXPECT_EQ(none.acquire_all({"no-such-directory"}), 0u);
    EXPECT_FALSE(none.held());
}

TEST(InterruptCleanup, RemovesListedFilesAndTemporariesOnly) {
    testsupport::ScratchDir scratch("interrupt_test_");
    ASSERT_TRUE(scratch.ok());
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dos::install_interrupt_cleanup();
        bool ok = testsupport::write_file("PROG.OBJ", "half") && testsupport::write_file("KEEP.OBJ", "whole");
        ok = ok && dos::remove_on_interrupt("PROG.OBJ") >= 0;
        int keep = dos::remove_on_interrupt("KEEP.OBJ");
        dos::forget_on_interrupt(keep);
        dos::forget_on_interrupt(-1);
        dos::OutFile image;
        ok = ok && keep >= 0 && image.open("PROG.BIN") >= 0 && ::write(image.fd(), "x", 1) == 1;
        if (!ok) ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    // The program ends by the signal itself, which the shell reports as
    // status 128 + the signal (143).
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(names_in_dot(), "KEEP.OBJ ");
}

TEST(OutFile, ADeviceIsWrittenInPlace) {
    testsupport::ScratchDir scratch("outfile_device_test_");
    ASSERT_TRUE(scratch.ok());
    ASSERT_EQ(::symlink("/dev/null", "null.bin"), 0);
    dos::OutFile out;
    int fd = out.open("NULL.BIN");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "data", 4), 4);
    EXPECT_TRUE(out.commit());
    struct stat sb;
    ASSERT_EQ(::lstat("null.bin", &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    ASSERT_EQ(::stat("/dev/null", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
    EXPECT_EQ(names_in_dot(), "null.bin ");
    // Discarded, the device is left alone too.
    ASSERT_GE(out.open("null.bin"), 0);
    out.discard();
    ASSERT_EQ(::stat("/dev/null", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
}

// Sets SOURCE_DATE_EPOCH for the scope (nullptr: unset), as it was after.
class Epoch {
public:
    explicit Epoch(const char* value) {
        const char* old = std::getenv("SOURCE_DATE_EPOCH");
        had_ = old != nullptr;
        if (had_) old_ = old;
        if (value)
            setenv("SOURCE_DATE_EPOCH", value, 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }
    ~Epoch() {
        if (had_)
            setenv("SOURCE_DATE_EPOCH", old_.c_str(), 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(Clock, SourceDateEpochMustBeSecondsTheDateCanShow) {
    using S = dos::EpochSetting;
    struct Case {
        const char* value;
        S setting;
        const char* text;  // for a valid value
    };
    const Case cases[] = {
        {nullptr, S::unset, nullptr},
        {"", S::unset, nullptr},
        {"0", S::valid, "Thu Jan 01 00:00:00 1970"},
        {"00000000000000000000000000001", S::valid, "Thu Jan 01 00:00:01 1970"},
        {"253402300799", S::valid, "Fri Dec 31 23:59:59 9999"},
        {"253402300800", S::invalid, nullptr},  // the year 10000
        {"67768036160140900", S::invalid, nullptr},
        {"99999999999999999999999999999", S::invalid, nullptr},
        {"-1", S::invalid, nullptr},
        {"+5", S::invalid, nullptr},
        {" 5", S::invalid, nullptr},
        {"5 ", S::invalid, nullptr},
        {"5\n", S::invalid, nullptr},
        {"1.5", S::invalid, nullptr},
        {"0x10", S::invalid, nullptr},
        {"seconds", S::invalid, nullptr},
    };
    for (const Case& c : cases) {
        Epoch epoch(c.value);
        const char* name = c.value ? c.value : "(unset)";
        EXPECT_EQ(dos::source_date_epoch(), c.setting) << name;
        if (!c.text) continue;
        char buf[32];
        dos::format_time(dos::now(), buf, sizeof buf);
        EXPECT_STREQ(buf, c.text) << name;
    }
}

TEST(Clock, FormatTimeShowsAnyYearWithoutOverflow) {
    std::tm t{};
    t.tm_year = INT_MAX;
    t.tm_mday = 1;
    char buf[64];
    dos::format_time(t, buf, sizeof buf);
    EXPECT_STREQ(buf, "Sun Jan 01 00:00:00 2147485547");
}

}  // namespace
