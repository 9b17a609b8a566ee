// The DOS stand-ins: names without regard to case, text input, PATH search,
// the clock.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "clock.h"
#include "dosfs.h"
#include "outfile.h"
#include "test_support.h"

namespace {

// Runs each test in a fresh temporary directory.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        dir_ = scratch_.path();
    }
    static void write(const std::string& path, const std::string& text) {
        EXPECT_TRUE(testsupport::write_file(path, text)) << path;
    }
    static std::string read(const std::string& path) { return testsupport::read_text(path); }
    testsupport::ScratchDir scratch_{"platform_test_"};
    std::string dir_;
};

TEST_F(PlatformTest, ResolveMatchesEachComponentWithoutRegardToCase) {
    ASSERT_EQ(mkdir("Src", 0755), 0);
    write("Src/prog.asm", "x");
    EXPECT_EQ(dos::resolve("SRC\\PROG.ASM"), "Src/prog.asm");
    EXPECT_EQ(dos::resolve("src/Prog.Asm"), "Src/prog.asm");
    // A name that matches nothing keeps its spelling, also below a matched directory.
    EXPECT_EQ(dos::resolve("SRC\\NEW.BIN"), "Src/NEW.BIN");
    EXPECT_EQ(dos::resolve("NONE\\A.ASM"), "NONE/A.ASM");
}

// A directory whose listing takes many reads: every name is found in
// whichever read its entry comes, and a name that is in none of them keeps
// its spelling.
TEST_F(PlatformTest, ResolveReadsTheWholeOfALargeDirectory) {
    const std::string stem = "an_entry_with_a_name_long_enough_to_fill_listings_";
    for (int i = 0; i < 300; ++i)
        write(stem + std::to_string(i) + ".asm", "x");
    std::string upper = stem;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(dos::resolve(upper + std::to_string(i) + ".ASM"), stem + std::to_string(i) + ".asm") << i;
    EXPECT_EQ(dos::resolve(upper + "300.ASM"), upper + "300.ASM");
}

TEST_F(PlatformTest, ExactMatchWins) {
    write("a.asm", "lower");
    write("A.ASM", "upper");
    std::FILE* f = dos::fopen("A.ASM", "r");
    ASSERT_TRUE(f);
    char buf[8] = {};
    ASSERT_TRUE(std::fgets(buf, sizeof buf, f));
    std::fclose(f);
    EXPECT_STREQ(buf, "upper");
}

TEST_F(PlatformTest, CreateWritesTheExistingFileOfAnotherCase) {
    write("prog.obj", "old contents");
    int fd = dos::create("PROG.OBJ");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(read("prog.obj"), "new");
    EXPECT_FALSE(dos::is_file("nothing"));
    EXPECT_EQ(dos::remove("Prog.Obj"), 0);
    EXPECT_FALSE(dos::is_file("prog.obj"));
    // A directory of the name is no file to delete.
    ASSERT_EQ(mkdir("keldsym.sym", 0755), 0);
    EXPECT_NE(dos::remove("keldsym.sym"), 0);
    struct stat sb;
    EXPECT_EQ(stat("keldsym.sym", &sb), 0);
}

// A file every run writes anew: emptied at once, written in the same file
// (a hard link sees the new text, the mode stays), under the case rule; a
// new file is created; a device is written as fopen opened it; a directory
// is refused.
TEST_F(PlatformTest, RewriteEmptiesAndWritesTheSameFile) {
    write("prog.lst", "the old listing, longer than the new one\n");
    ASSERT_EQ(chmod("prog.lst", 0640), 0);
    ASSERT_EQ(link("prog.lst", "other.lst"), 0);
    std::FILE* f = dos::fopen_rewrite("PROG.LST");
    ASSERT_TRUE(f);
    EXPECT_EQ(read("prog.lst"), "");
    ASSERT_GE(std::fputs("new\n", f), 0);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(read("prog.lst"), "new\n");
    EXPECT_EQ(read("other.lst"), "new\n");
    struct stat sb;
    ASSERT_EQ(stat("prog.lst", &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0640u);

    f = dos::fopen_rewrite("NEW.LST");
    ASSERT_TRUE(f);
    ASSERT_GE(std::fputs("x", f), 0);
    EXPECT_EQ(std::fclose(f), 0);
    EXPECT_EQ(read("NEW.LST"), "x");

    ASSERT_EQ(symlink("/dev/null", "DEV.LST"), 0);
    f = dos::fopen_rewrite("DEV.LST");
    ASSERT_TRUE(f);
    EXPECT_GE(std::fputs("gone", f), 0);
    EXPECT_EQ(std::fclose(f), 0);

    ASSERT_EQ(mkdir("DIR.LST", 0755), 0);
    EXPECT_EQ(dos::fopen_rewrite("DIR.LST"), nullptr);
}

TEST_F(PlatformTest, TextInputDropsOnlyTheCarriageReturnBeforeALineFeed) {
    write("t.txt", std::string("a\r\nb\rc\r\r\nd\0e\n\r", 14));
    std::FILE* f = dos::fopen("t.txt", "r");
    ASSERT_TRUE(f);
    char buf[16];
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 2);
    EXPECT_EQ(std::string(buf, 2), "a\n");
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 5);
    EXPECT_EQ(std::string(buf, 5), "b\rc\r\n");
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 4);
    EXPECT_EQ(std::string(buf, 4), std::string("d\0e\n", 4));
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 1);  // a lone CR at the end stays
    EXPECT_EQ(buf[0], '\r');
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), -1);
    std::fclose(f);
}

TEST_F(PlatformTest, LongLinesAreReadInParts) {
    write("t.txt", "abcdefg\n");
    std::FILE* f = dos::fopen("t.txt", "r");
    char buf[4];
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 3);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(dos::fgets_text(buf, sizeof buf, f), 2);
    EXPECT_STREQ(buf, "g\n");
    std::fclose(f);
}

TEST_F(PlatformTest, TextReaderGivesLinesByTheSameRule) {
    // The CR-LF rule, NUL bytes, a lone CR at the end, and a line cut at
    // the limit, where a CR at the limit still takes the LF after it.
    write("t.txt", std::string("a\r\nb\rc\r\r\nd\0e\nabcdefg\nxy\r\nz\r", 27));
    dos::TextReader r;
    EXPECT_FALSE(r.open("none.txt"));
    ASSERT_EQ(mkdir("dir.txt", 0755), 0);
    EXPECT_FALSE(r.open("dir.txt"));
    ASSERT_TRUE(r.open("T.TXT"));
    char buf[16];
    struct Want {
        int n;
        std::string text;
    };
    const Want want[] = {
        {16, "a\n"}, {16, "b\rc\r\n"}, {16, std::string("d\0e\n", 4)}, {4, "abc"},
        {4, "def"},   {4, "g\n"},         {3, "xy"},                        {2, "\n"},
        {16, "z\r"},
    };
    for (const Want& w : want) {
        int got = r.gets(buf, w.n);
        ASSERT_EQ(got, static_cast<int>(w.text.size())) << w.text;
        EXPECT_EQ(std::string(buf, got), w.text);
        EXPECT_EQ(buf[got], '\0');
    }
    EXPECT_EQ(r.gets(buf, sizeof buf), -1);
    EXPECT_EQ(r.gets(buf, sizeof buf), -1);
}

TEST_F(PlatformTest, TextReaderGivesEveryLineWholeIntoALargeBuffer) {
    // Lines whose line feed (or CR-LF) falls on each side of 16-byte and
    // 64-byte steps, NUL bytes and a CR that is no line end, and lines cut
    // by the end of a block of the read-ahead (which ends inside one of
    // them) and by the end of the file, which holds no line feed.
    struct Line {
        std::string raw, want;
    };
    const std::string x15(15, 'x'), x62(62, 'x'), x63(63, 'x'), x64(64, 'x');
    const Line table[] = {
        {x15 + "\n", x15 + "\n"},
        {x15 + "\r\n", x15 + "\n"},
        {x15 + "y\n", x15 + "y\n"},
        {x62 + "\n", x62 + "\n"},
        {x62 + "\r\n", x62 + "\n"},
        {x63 + "\n", x63 + "\n"},
        {x63 + "\r\n", x63 + "\n"},
        {x64 + "\n", x64 + "\n"},
        {x64 + "\r\n", x64 + "\n"},
        {std::string("a\0b\rc\r\r\n", 8), std::string("a\0b\rc\r\n", 7)},
        {"\n", "\n"},
        {"\r\n", "\n"},
    };
    std::string text;
    std::vector<std::string> want;
    while (text.size() < dos::TextReader::BLOCK + 4096) {
        for (const Line& l : table) {
            text += l.raw;
            want.push_back(l.want);
        }
    }
    text += "end";
    want.push_back("end");
    write("t.txt", text);
    dos::TextReader r;
    ASSERT_TRUE(r.open("t.txt"));
    char buf[256];
    for (std::size_t i = 0; i < want.size(); ++i) {
        int got = r.gets(buf, sizeof buf);
        ASSERT_EQ(got, static_cast<int>(want[i].size())) << "line " << i;
        ASSERT_EQ(std::string(buf, got), want[i]) << "line " << i;
        ASSERT_EQ(buf[got], '\0');
    }
    EXPECT_EQ(r.gets(buf, sizeof buf), -1);
}

TEST_F(PlatformTest, TextReaderInStreamBlocksReadsWhatTheFileHoldsWhenItsBlockIsRead) {
    // A file changed in place after it was opened: the reader that reads
    // ahead a whole block gives the old bytes of the first 64 KiB, the one
    // in stream blocks the new bytes from its second block on.
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "old line\n";  // 18,000 bytes
    write("t.txt", text);
    dos::TextReader ahead, stream;
    ASSERT_TRUE(ahead.open("t.txt"));
    ASSERT_TRUE(stream.open("t.txt"));
    stream.stream_blocks();
    char buf[64];
    ASSERT_EQ(ahead.gets(buf, sizeof buf), 9);
    ASSERT_EQ(stream.gets(buf, sizeof buf), 9);
    int fd = ::open("t.txt", O_WRONLY);
    ASSERT_GE(fd, 0);
    std::string changed(text.size(), 'n');
    for (std::size_t i = 8; i < changed.size(); i += 9)
        changed[i] = '\n';
    ASSERT_EQ(::pwrite(fd, changed.data(), changed.size(), 0), static_cast<ssize_t>(changed.size()));
    ::close(fd);
    int old_ahead = 1, old_stream = 1;
    while (ahead.gets(buf, sizeof buf) > 0)
        old_ahead += std::string(buf) == "old line\n";
    while (stream.gets(buf, sizeof buf) > 0)
        old_stream += std::string(buf) == "old line\n";
    EXPECT_EQ(old_ahead, 2000);
    EXPECT_LT(old_stream, 1000);
}

TEST_F(PlatformTest, SearchPathTriesTheCurrentDirectoryThenPathInOrder) {
    ASSERT_EQ(mkdir("one", 0755), 0);
    ASSERT_EQ(mkdir("two", 0755), 0);
    write("two/inter.pro", "2");
    std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_ + "/one:" + dir_ + "/two").c_str(), 1);
    EXPECT_EQ(dos::search_path("INTER.PRO"), dir_ + "/two/inter.pro");
    write("one/INTER.PRO", "1");
    EXPECT_EQ(dos::search_path("INTER.PRO"), dir_ + "/one/INTER.PRO");
    write("INTER.PRO", "0");
    EXPECT_EQ(dos::search_path("INTER.PRO"), "INTER.PRO");
    setenv("PATH", old.c_str(), 1);
}

// The names in the current directory, sorted.
std::string listing_of_dot() {
    std::string names;
    DIR* d = opendir(".");
    std::vector<std::string> all;
    while (struct dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") all.push_back(e->d_name);
    closedir(d);
    std::sort(all.begin(), all.end());
    for (const auto& n : all) names += n + " ";
    return names;
}

TEST_F(PlatformTest, OutFileAppearsUnderItsNameOnlyWhenCommitted) {
    write("prog.bin", "old image");
    chmod("prog.bin", 0640);
    {
        dos::OutFile out;
        int fd = out.open("PROG.BIN");
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "new", 3), 3);
        // While it is written, the old file is whole and the new one has another name.
        EXPECT_EQ(read("prog.bin"), "old image");
        EXPECT_EQ(out.final_path(), "prog.bin");
        EXPECT_EQ(read(out.temp_path()), "new");
        EXPECT_EQ(out.written_path(), out.temp_path());
        ASSERT_TRUE(out.commit());
    }
    EXPECT_EQ(read("prog.bin"), "new");
    struct stat sb;
    ASSERT_EQ(stat("prog.bin", &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0640u);
    EXPECT_EQ(listing_of_dot(), "prog.bin ");
}

// The permissions of the file written: those of the file it replaces, found
// by its exact name or in another case, or 0666 less the umask for a new one.
TEST_F(PlatformTest, OutFileKeepsThePermissionsOfTheFileItReplaces) {
    struct Case {
        const char* what;
        const char* existing;  // nullptr: none
        mode_t mode;
        const char* name;
        mode_t want;
    };
    const Case cases[] = {
        {"the exact name", "EXACT.BIN", 0604, "EXACT.BIN", 0604},
        {"another case", "other.bin", 0600, "OTHER.BIN", 0600},
        {"a new file", nullptr, 0, "NEW.BIN", 0640},
    };
    struct Umask {
        mode_t old = ::umask(027);
        ~Umask() { ::umask(old); }
    } umask_027;
    for (const Case& c : cases) {
        if (c.existing) {
            write(c.existing, "old");
            ASSERT_EQ(chmod(c.existing, c.mode), 0) << c.what;
        }
        dos::OutFile out;
        int fd = out.open(c.name);
        ASSERT_GE(fd, 0) << c.what;
        ASSERT_EQ(::write(fd, "new", 3), 3) << c.what;
        ASSERT_TRUE(out.commit()) << c.what;
        const char* written = c.existing ? c.existing : c.name;
        EXPECT_EQ(read(written), "new") << c.what;
        struct stat sb;
        ASSERT_EQ(stat(written, &sb), 0) << c.what;
        EXPECT_EQ(sb.st_mode & 07777, c.want) << c.what;
    }
}

TEST_F(PlatformTest, OutFileLeftUncommittedLeavesNothingBehind) {
    write("keep.pat", "whole");
    {
        dos::OutFile out;
        ASSERT_GE(out.open("keep.pat"), 0);
        ASSERT_EQ(::write(out.fd(), "half", 4), 4);
    }
    {
        dos::OutFile out;
        ASSERT_GE(out.open("NEW.PAT"), 0);
        out.discard();
        EXPECT_EQ(out.fd(), -1);
    }
    EXPECT_EQ(read("keep.pat"), "whole");
    EXPECT_EQ(listing_of_dot(), "keep.pat ");
    // A directory of the name cannot be replaced.
    ASSERT_EQ(mkdir("d.bin", 0755), 0);
    dos::OutFile out;
    EXPECT_EQ(out.open("d.bin"), -1);
}

// A FIFO (and a link to one) or a device is written in place: no temporary
// file beside it, and nothing renamed over it afterwards.
TEST_F(PlatformTest, OutFileWritesFifosAndDevicesInPlace) {
    ASSERT_EQ(mkfifo("pipe", 0600), 0);
    ASSERT_EQ(symlink("pipe", "pipe.lnk"), 0);
    int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char* name : {"pipe", "PIPE.LNK"}) {
        SCOPED_TRACE(name);
        dos::OutFile out;
        int fd = out.open(name);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(out.temp_path(), "");
        EXPECT_EQ(listing_of_dot(), "pipe pipe.lnk ");
        ASSERT_EQ(::write(fd, "ab", 2), 2);
        EXPECT_TRUE(out.commit());
        char got[3] = {0, 0, 0};
        EXPECT_EQ(::read(reader, got, sizeof got), 2);
        EXPECT_STREQ(got, "ab");
    }
    ::close(reader);
    struct stat sb;
    ASSERT_EQ(lstat("pipe", &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    ASSERT_EQ(lstat("pipe.lnk", &sb), 0);
    EXPECT_TRUE(S_ISLNK(sb.st_mode));
    EXPECT_EQ(listing_of_dot(), "pipe pipe.lnk ");

    // The device's own answer to a write stays the answer.
    dos::OutFile full;
    int fd = full.open("/dev/full");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(full.temp_path(), "");
    EXPECT_EQ(full.written_path(), "/dev/full");  // written in place
    errno = 0;
    EXPECT_EQ(::write(fd, "x", 1), -1);
    EXPECT_EQ(errno, ENOSPC);
    full.discard();
    ASSERT_EQ(stat("/dev/full", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode));
}

// Writes `text` as the whole of `name` through an OutFile: 0, or the errno
// of the step that failed.
int write_through(const char* name, const std::string& text) {
    dos::OutFile out;
    errno = 0;
    if (out.open(name) < 0) return errno;
    if (!dos::write_all(out.fd(), text.data(), text.size())) return errno;
    return out.commit() ? 0 : errno;
}

bool is_link(const char* path) {
    struct stat sb;
    return lstat(path, &sb) == 0 && S_ISLNK(sb.st_mode);
}

// The temporary name stays within the longest name a directory takes, also
// for a final name of 248 to 255 bytes, whose '.', six characters and two
// dots would not fit.
TEST_F(PlatformTest, OutFileTemporaryNameFitsTheDirectory) {
    long name_max = pathconf(".", _PC_NAME_MAX);
    ASSERT_GT(name_max, 16);
    for (long len : {name_max - 8, name_max - 7, name_max - 3, name_max}) {
        SCOPED_TRACE(len);
        std::string name(static_cast<std::size_t>(len), 'n');
        dos::OutFile out;
        int fd = out.open(name.c_str());
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_LE(static_cast<long>(std::strlen(dos::base_name(out.temp_path().c_str()))), name_max);
        ASSERT_EQ(::write(fd, "long", 4), 4);
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(read(name), "long");
        EXPECT_EQ(listing_of_dot(), name + " ");
        ASSERT_EQ(unlink(name.c_str()), 0);
    }
}

// A link is written through, never replaced by a file: a dangling one (or a
// chain of them) gets the file it names created, beside which the
// temporary file is made; a loop of links is refused as open() refuses it.
TEST_F(PlatformTest, OutFileWritesThroughSymbolicLinks) {
    ASSERT_EQ(mkdir("sub", 0755), 0);
    ASSERT_EQ(symlink("sub/new.bin", "new.lnk"), 0);
    {
        dos::OutFile out;
        ASSERT_GE(out.open("NEW.LNK"), 0);
        EXPECT_EQ(out.temp_path().compare(0, 4, "sub/"), 0) << out.temp_path();
        EXPECT_EQ(out.final_path(), "sub/new.bin");
        ASSERT_TRUE(out.commit());
    }
    EXPECT_TRUE(is_link("new.lnk"));
    EXPECT_EQ(read("sub/new.bin"), "");
    ASSERT_EQ(symlink("b.lnk", "a.lnk"), 0);
    ASSERT_EQ(symlink("sub/../t.bin", "b.lnk"), 0);
    EXPECT_EQ(write_through("a.lnk", "chain"), 0);
    EXPECT_EQ(read("t.bin"), "chain");
    EXPECT_EQ(write_through("a.lnk", "again"), 0);  // now to an existing file
    EXPECT_EQ(read("t.bin"), "again");
    EXPECT_TRUE(is_link("a.lnk") && is_link("b.lnk"));
    ASSERT_EQ(symlink("loop2", "loop1"), 0);
    ASSERT_EQ(symlink("loop1", "loop2"), 0);
    EXPECT_EQ(write_through("loop1", "x"), ELOOP);
    EXPECT_TRUE(is_link("loop1") && is_link("loop2"));
    EXPECT_EQ(listing_of_dot(), "a.lnk b.lnk loop1 loop2 new.lnk sub t.bin ");
}

// In a directory whose full path is longer than PATH_MAX (which no absolute
// path can name), a link to a file is still written through.
TEST_F(PlatformTest, OutFileWritesThroughALinkDeeperThanPathMax) {
    const std::string level(200, 'd');
    int depth = 0;
    for (; depth * (level.size() + 1) <= PATH_MAX + level.size(); ++depth) {
        ASSERT_EQ(mkdir(level.c_str(), 0755), 0);
        ASSERT_EQ(chdir(level.c_str()), 0);
    }
    write("t.bin", "old");
    ASSERT_EQ(symlink("t.bin", "l.bin"), 0);
    EXPECT_EQ(write_through("l.bin", "new"), 0);
    EXPECT_TRUE(is_link("l.bin"));
    EXPECT_EQ(read("t.bin"), "new");
    // Taken down level by level: no path names the deepest one.
    unlink("t.bin");
    unlink("l.bin");
    for (; depth > 0; --depth) {
        ASSERT_EQ(chdir(".."), 0);
        ASSERT_EQ(rmdir(level.c_str()), 0);
    }
}

// Permission checks as a user whom permissions stop: as root, the test runs
// as nobody (the scratch directory opened to everyone), and gets its
// identity back when it ends.
class AsUser {
public:
    AsUser() {
        if (geteuid() != 0) {
            ok_ = true;
            return;
        }
        if (chmod(".", 0777) != 0) return;
        ok_ = setegid(65534) == 0 && seteuid(65534) == 0;
        dropped_ = true;
    }
    ~AsUser() {
        if (!dropped_) return;
        if (seteuid(0) != 0 || setegid(0) != 0) ADD_FAILURE() << "identity not restored";
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool dropped_ = false;
};

// A file the user may not write is refused (EACCES), as opening it would be,
// not replaced by a rename; a new file in a directory where none may be
// created gets the reason EACCES; an existing file there that may be written
// is written in place.
TEST_F(PlatformTest, OutFileRefusesWhatTheUserMayNotWrite) {
    write("ro.bin", "kept");
    ASSERT_EQ(chmod("ro.bin", 0444), 0);
    ASSERT_EQ(mkdir("rodir", 0755), 0);
    write("rodir/old.pat", "old");
    ASSERT_EQ(chmod("rodir/old.pat", 0666), 0);
    ASSERT_EQ(chmod("rodir", 0555), 0);
    {
        AsUser user;
        if (!user.ok()) GTEST_SKIP() << "no user whom permissions stop";
        EXPECT_EQ(write_through("RO.BIN", "new"), EACCES);
        EXPECT_EQ(write_through("rodir/NEW.PAT", "new"), EACCES);
        EXPECT_EQ(write_through("rodir/OLD.PAT", "new"), 0);
    }
    EXPECT_EQ(read("ro.bin"), "kept");
    EXPECT_EQ(read("rodir/old.pat"), "new");
    EXPECT_EQ(listing_of_dot(), "ro.bin rodir ");
    struct stat sb;
    ASSERT_EQ(stat("ro.bin", &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0444u);
    chmod("rodir", 0755);
}

// The interrupt handler goes where a signal would end the program, not where
// it was ignored when the program started (nohup, a background job).
TEST(OutFileSignals, AnIgnoredSignalStaysIgnored) {
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved[3];
    for (int i = 0; i < 3; i++) sigaction(signals[i], nullptr, &saved[i]);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_IGN);
    dos::install_interrupt_cleanup();
    struct sigaction now;
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
    for (int sig : {SIGINT, SIGTERM}) {
        sigaction(sig, nullptr, &now);
        EXPECT_NE(now.sa_handler, SIG_DFL) << sig;
        EXPECT_NE(now.sa_handler, SIG_IGN) << sig;
    }
    for (int i = 0; i < 3; i++) sigaction(signals[i], &saved[i], nullptr);
}

TEST_F(PlatformTest, SameFileFollowsTheCaseRule) {
    write("B.PCX", "picture");
    write("c.pcx", "other");
    EXPECT_TRUE(dos::same_file("B.PCX", "b.pcx"));
    EXPECT_TRUE(dos::same_file("./B.PCX", "B.PCX"));
    EXPECT_FALSE(dos::same_file("B.PCX", "c.pcx"));
    EXPECT_FALSE(dos::same_file("B.PCX", "none.pcx"));
    // A symbolic link is the file it leads to, under its own name or one of
    // another case; a dangling one is no file.
    ASSERT_EQ(::symlink("B.PCX", "L.PCX"), 0);
    ASSERT_EQ(::symlink("none.pcx", "D.PCX"), 0);
    EXPECT_TRUE(dos::same_file("L.PCX", "B.PCX"));
    EXPECT_TRUE(dos::same_file("l.pcx", "b.pcx"));
    EXPECT_FALSE(dos::same_file("L.PCX", "c.pcx"));
    EXPECT_FALSE(dos::same_file("D.PCX", "D.PCX"));
    int fd = ::open("B.PCX", O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(dos::same_file(fd, "l.pcx"));
    EXPECT_TRUE(dos::same_file(fd, "b.pcx"));
    EXPECT_FALSE(dos::same_file(fd, "c.pcx"));
    EXPECT_FALSE(dos::same_file(fd, "none.pcx"));
    EXPECT_FALSE(dos::same_file(fd, "d.pcx"));
    ::close(fd);
}

TEST(Clock, SourceDateEpochIsReadAsUtc) {
    setenv("SOURCE_DATE_EPOCH", "920617449", 1);
    std::tm t = dos::now();
    char buf[32];
    dos::format_time(t, buf, sizeof buf);
    EXPECT_STREQ(buf, "Fri Mar 05 07:04:09 1999");
    unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace
