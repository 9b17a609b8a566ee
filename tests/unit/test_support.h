// Set-up and tear-down pieces the unit test fixtures share: a scratch
// directory for the test's files, a lowered file size limit, whole-file
// reads and writes, and the assembler state most fixtures prepare (the
// current symbol record, a temporary listing stream, named symbols).
#ifndef KELD_TESTS_UNIT_TEST_SUPPORT_H
#define KELD_TESTS_UNIT_TEST_SUPPORT_H

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "diagnostics.h"
#include "driver.h"
#include "scanner.h"
#include "state.h"
#include "symbols.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// ---- files ----

// Writes `n` bytes to `path`, replacing the file; false when it cannot be
// created or written.
inline bool write_file(const std::string& path, const void* data, std::size_t n) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}
inline bool write_file(const std::string& path, const std::string& text) {
    return write_file(path, text.data(), text.size());
}
inline bool write_file(const std::string& path, const Bytes& bytes) {
    return write_file(path, bytes.data(), bytes.size());
}

// Everything from the current position of `f` to its end.
inline std::string rest_of(std::FILE* f) {
    std::string s;
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) s.append(chunk, n);
    return s;
}

// The whole file at `path`; empty when it cannot be opened.
inline std::string read_text(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string();
    std::string s = rest_of(f);
    std::fclose(f);
    return s;
}
inline Bytes read_bytes(const std::string& path) {
    std::string s = read_text(path);
    return Bytes(s.begin(), s.end());
}

// All that was written to the stream `f` so far (it is flushed and rewound).
inline std::string stream_text(std::FILE* f) {
    if (!f) return std::string();
    std::fflush(f);
    std::rewind(f);
    return rest_of(f);
}

// ---- a scratch directory ----

// A fresh directory /tmp/<prefix>XXXXXX for the lifetime of the object; by
// default the process works in it (files the code under test makes by name
// land there). The destructor goes back to the directory it came from and
// removes the tree. A failure is reported to the running test; the fixture
// checks ok() in SetUp to stop there.
class ScratchDir {
public:
    enum class Enter { yes, no };

    explicit ScratchDir(const std::string& prefix, Enter enter = Enter::yes) {
        std::string tmpl = "/tmp/" + prefix + "XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        if (!mkdtemp(buf.data())) {
            ADD_FAILURE() << "mkdtemp " << tmpl << ": " << std::strerror(errno);
            return;
        }
        path_ = buf.data();
        if (enter == Enter::no) {
            ok_ = true;
            return;
        }
        char old[4096];
        if (!getcwd(old, sizeof old)) {
            ADD_FAILURE() << "getcwd: " << std::strerror(errno);
            return;
        }
        if (chdir(path_.c_str()) != 0) {
            ADD_FAILURE() << "chdir " << path_ << ": " << std::strerror(errno);
            return;
        }
        old_ = old;
        ok_ = true;
    }
    ~ScratchDir() {
        if (!old_.empty() && chdir(old_.c_str()) != 0)
            ADD_FAILURE() << "chdir back to " << old_ << ": " << std::strerror(errno);
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        if (ec) ADD_FAILURE() << "removing " << path_ << ": " << ec.message();
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    bool ok() const { return ok_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;  // empty when mkdtemp failed
    std::string old_;   // where to go back to; empty when not entered
    bool ok_ = false;
};

// ---- a file size limit ----

// Lowers the file size limit for the scope (SIGXFSZ ignored, so that a
// write past the limit fails with EFBIG instead of killing the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit r = old_;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, old_handler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*old_handler_)(int) = nullptr;
};

// ---- assembler state ----

// A zero-filled current symbol record, as pass 1 allocates it (keld_reset
// frees it).
inline void alloc_symbol_record() { ASSERT_TRUE(symbols_alloc()); }

// A temporary file in the place of the listing stream. open() makes a new
// one and points stdlst at it; text() reads back all written so far; the
// destructor (or close()) points stdlst back at stdout and closes the file.
// keld_reset() points stdlst at stdout too, so open() comes after it.
class ListingFile {
public:
    ListingFile() = default;
    ~ListingFile() { close(); }
    ListingFile(const ListingFile&) = delete;
    ListingFile& operator=(const ListingFile&) = delete;

    std::FILE* open() {
        close();
        f_ = std::tmpfile();
        if (f_) stdlst.attach(f_);
        return f_;
    }
    void close() {
        if (!f_) return;
        stdlst.attach(stdout);
        std::fclose(f_);
        f_ = nullptr;
    }
    std::FILE* get() const { return f_; }
    std::string text() const { return stream_text(f_); }

private:
    std::FILE* f_ = nullptr;
};

// Puts the name `s` (at most 32 characters) into stsym as getsym leaves it.
inline void set_stsym(const char* s) {
    int i = 0;
    for (; s[i] && i < 32; ++i) stsym[i] = (signed char)s[i];
    stsym[i] = 0;
}

// Creates or changes a symbol the way its creators do: find or append, then
// set value and flags.
inline void define_symbol(const char* s, std::int32_t value, std::uint16_t flags) {
    set_stsym(s);
    if (!stfind()) addsym();
    stupdate(lbl_offset, value, flags);
}

// Runs f and returns the status of the KeldExit it throws, or -1.
template <class F>
int exit_status(F f) {
    try {
        f();
    } catch (const KeldExit& e) {
        return e.status;
    }
    return -1;
}

}  // namespace testsupport

#endif
