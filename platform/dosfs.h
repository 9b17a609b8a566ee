// DOS-style file access on a Unix file system.
//
// Every file access of both programs goes through here, so that the programs
// see the file system as MS-DOS users expect it:
//   - both '/' and '\' separate directories;
//   - a name whose exact path does not exist is looked up without regard to
//     case, component by component (an exact match always wins);
//   - text input drops a carriage return that stands directly before a line
//     feed, and changes no other byte;
//   - programs' companion files are searched in the current directory and then
//     in the directories of PATH, separated by ':'.
#ifndef PLATFORM_DOSFS_H
#define PLATFORM_DOSFS_H

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dos {

// The line feeds among the 16 bytes at `p`, a bit each (bit i for p[i]):
// one comparison of all 16 where the processor has one.
inline unsigned line_feeds16(const char* p) {
#ifdef __SSE2__
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
#else
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        if (p[i] == '\n') bits |= 1u << i;
    return bits;
#endif
}

// The name with every '\' turned into '/'.
std::string native_path(const std::string& name);

// The part of `name` after its last '/' or '\' (all of it when it has none).
const char* base_name(const char* name);

// The path to use for `name`: the existing entry that matches it, component by
// component, exactly or else without regard to case; components that match
// nothing are kept as spelt. So creating a file under the returned name writes
// an existing file of that name in another case, or creates it as spelt.
std::string resolve(const std::string& name);

// What resolve() saw of the path it returned, so that its caller need not
// ask again: its lstat() (FOUND), or that nothing is there (MISSING), or
// nothing (UNKNOWN: the path is made of entries found in directory listings).
struct PathStat {
    enum Kind { UNKNOWN, FOUND, MISSING };
    Kind kind = UNKNOWN;
    struct stat lsb {};  // FOUND: the lstat() of the path
    int error = 0;       // MISSING: the errno of the lstat() that failed
};
// resolve(name), telling in *seen what it saw of the path returned.
std::string resolve(const std::string& name, PathStat* seen);
// stat() of the path `path` that resolve() returned with `seen`, without a
// system call when `seen` tells the answer (a file that is no symbolic link,
// or nothing there). 0 or -1 with errno set, as stat().
int stat_resolved(const std::string& path, const PathStat& seen, struct stat* sb);

// fopen() on resolve(name).
std::FILE* fopen(const char* name, const char* mode);

// fopen(name, "w") for a file that every run writes anew (the listing): the
// file is created or emptied as fopen does it, and then written through a
// second descriptor of the same file, the one that emptied it closed at
// once. ext4 starts writing a file out to the disk when the descriptor that
// emptied it is closed, and emptying the file again in the next run waits
// until that is done: for a listing of megabytes, longer than making it.
// Written through the second descriptor, the file's data go to the disk as
// any file's do. Anything but a regular file is used as fopen opened it.
std::FILE* fopen_rewrite(const char* name);

// Deletes the file resolve(name) (never a directory); 0 on success.
int remove(const char* name);

// open(resolve(name), O_WRONLY | O_CREAT | O_TRUNC), the file created with
// mode 0666 less the umask; returns the descriptor or -1.
int create(const char* name);
// create() of the path `path` that resolve() returned.
int create_resolved(const std::string& path);

// True when resolve(name) names an existing regular file.
bool is_file(const char* name);

// fopen() on resolve(name) when that names an existing regular file, else
// nullptr: a directory, FIFO or device is never opened (opening a FIFO would
// wait for a writer, reading a device might never end).
std::FILE* fopen_file(const char* name, const char* mode);

// write() of all `len` bytes at `p` to the descriptor `fd`, going on after a
// partial or interrupted write; false when a write fails or writes nothing.
// Calls nothing but write(), so a signal handler may use it.
bool write_all(int fd, const void* p, std::size_t len);

// The first of `name` in the current directory, then in each directory of
// PATH (separated by ':'; an empty entry means the current directory) that
// names an existing regular file; an empty string when there is none.
std::string search_path(const char* name);

// One byte of a text stream, with a CR directly before a LF dropped; EOF at
// the end.
int getc_text(std::FILE* f);

// fgets() on a text stream through getc_text(): reads at most n - 1 bytes,
// stopping after a line feed, and ends them with a NUL. Returns the number of
// bytes stored (NUL bytes of the input included), or -1 at the end of the
// stream when nothing was read.
int fgets_text(char* buf, int n, std::FILE* f);

// A text file read through a descriptor of its own, in blocks, a line at a
// time with the rule of fgets_text().
//
// A reader reads ahead a whole block. Where the file can change under it
// (a file the run itself writes in place), stream_blocks() makes it read
// the blocks a C stream would read, at the same moments: the bytes it gives
// are then those the stream would have given.
class TextReader {
public:
    // The size of the blocks read ahead unless stream_blocks() is asked.
    static constexpr std::size_t BLOCK = 64 * 1024;

    TextReader() = default;
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;

    // Opens resolve(name) when that names an existing regular file, as
    // fopen_file() does; false otherwise.
    bool open(const char* name);
    // Opens resolve(name) whatever kind of file it is, as fopen() does.
    bool open_any(const char* name);
    // From now on, blocks of the size of a C stream's buffer for this file,
    // and `before_read` (when given) called before each block is read.
    void stream_blocks(void (*before_read)() = nullptr);
    // fgets_text() on the file: at most n - 1 bytes, up to and with a line
    // feed, NUL-terminated; the count, or -1 at the end.
    int gets(char* buf, int n);
    // The bytes after the end of those read that may be read too (they
    // are no part of the file), so that a search may test whole blocks.
    static constexpr std::size_t SLACK = 64;
    // The bytes read ahead and not yet taken by gets(): their first byte,
    // and their count in *avail; the SLACK bytes after them can be read.
    // Nothing is read from the file.
    const char* ahead(std::size_t* avail) const {
        *avail = end_ - pos_;
        return buf_ + pos_;
    }
    // Takes the first `n` of the bytes that ahead() gave, as gets() would.
    void take(std::size_t n) { pos_ += n; }
    // The descriptor, -1 when closed.
    int fd() const { return fd_; }

private:
    bool open_path(const std::string& path);
    // Reads the next block into the empty buffer; false when none came.
    bool fill();

    int fd_ = -1;
    char* buf_ = nullptr;
    std::size_t block_ = BLOCK;
    void (*before_read_)() = nullptr;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;  // a read found the end: later reads are not tried
};

}  // namespace dos

#endif
