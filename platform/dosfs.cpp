#include "dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <vector>

namespace dos {

std::string native_path(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

const char* base_name(const char* name) {
    const char* base = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

namespace {

bool exists(const std::string& path) {
    struct stat sb;
    return ::lstat(path.c_str(), &sb) == 0;
}

// The entry of directory `dir` whose name equals `comp` without regard to
// case, or an empty string. The first such entry in directory order wins.
//
// The entries are read as readdir() reads them, but into a small buffer on
// the stack (in pages that the calls before have used already): a run
// looks up several names that do not exist yet, each a whole directory
// read, and a directory stream for each would take a fresh 32 KiB block of
// the heap (new pages) every time, and the status of the directory too.
std::string find_nocase(const std::string& dir, const std::string& comp) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::string();
    alignas(struct dirent64) char buf[4096];
    std::string found;
    ssize_t got;
    while (found.empty() && (got = ::getdents64(fd, buf, sizeof buf)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const struct dirent64* e = reinterpret_cast<const struct dirent64*>(buf + at);
            if (::strcasecmp(e->d_name, comp.c_str()) == 0) {
                found = e->d_name;
                break;
            }
            at += e->d_reclen;
        }
    }
    ::close(fd);
    return found;
}

}  // namespace

std::string resolve(const std::string& name) { return resolve(name, nullptr); }

std::string resolve(const std::string& name, PathStat* seen) {
    std::string path = native_path(name);
    if (path.empty()) return path;
    PathStat first;
    if (::lstat(path.c_str(), &first.lsb) == 0) {
        first.kind = PathStat::FOUND;
        if (seen) *seen = first;
        return path;
    }
    first.kind = PathStat::MISSING;
    first.error = errno;

    // Walk the components; once one matches nothing, the rest stay as spelt.
    std::string out;
    std::size_t pos = 0;
    if (path[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string comp = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!comp.empty()) {
            std::string candidate = out + comp;
            // The whole path as spelt is known to lead to nothing.
            if (matching && comp != "." && comp != ".." && (candidate == path || !exists(candidate))) {
                std::string other = find_nocase(out, comp);
                if (!other.empty())
                    candidate = out + other;
                else
                    matching = false;
            }
            out = candidate;
        }
        if (slash == std::string::npos) break;
        if (!out.empty() && out.back() != '/') out += '/';
        pos = slash + 1;
    }
    if (seen) *seen = out == path ? first : PathStat();
    return out;
}

int stat_resolved(const std::string& path, const PathStat& seen, struct stat* sb) {
    if (seen.kind == PathStat::FOUND && !S_ISLNK(seen.lsb.st_mode)) {
        *sb = seen.lsb;
        return 0;
    }
    if (seen.kind == PathStat::MISSING) {
        errno = seen.error;
        return -1;
    }
    return ::stat(path.c_str(), sb);
}

std::FILE* fopen(const char* name, const char* mode) {
    std::string path = resolve(name);
    if (path.empty()) return nullptr;
    return std::fopen(path.c_str(), mode);
}

std::FILE* fopen_rewrite(const char* name) {
    std::FILE* emptied = fopen(name, "w");
    if (!emptied) return nullptr;
    struct stat sb;
    if (::fstat(fileno(emptied), &sb) != 0 || !S_ISREG(sb.st_mode)) return emptied;
    // The same open file, whatever its name is by now, through /proc.
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fileno(emptied));
    int fd = ::open(self, O_WRONLY);
    if (fd < 0) return emptied;
    struct stat again;
    std::FILE* f = nullptr;
    if (::fstat(fd, &again) == 0 && again.st_dev == sb.st_dev && again.st_ino == sb.st_ino)
        f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        return emptied;
    }
    std::fclose(emptied);
    return f;
}

int remove(const char* name) {
    // Only files are deleted, as on MS-DOS: never a directory of that name.
    std::string path = resolve(name);
    if (path.empty()) return -1;
    return ::unlink(path.c_str());
}

int create(const char* name) { return create_resolved(resolve(name)); }

int create_resolved(const std::string& path) {
    if (path.empty()) return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

namespace {

// resolve(name) when that names an existing regular file, else "".
std::string regular_file(const std::string& name) {
    PathStat seen;
    std::string path = resolve(name, &seen);
    struct stat sb;
    if (!path.empty() && stat_resolved(path, seen, &sb) == 0 && S_ISREG(sb.st_mode)) return path;
    return std::string();
}

}  // namespace

bool is_file(const char* name) { return !regular_file(name).empty(); }

std::FILE* fopen_file(const char* name, const char* mode) {
    std::string path = regular_file(name);
    return path.empty() ? nullptr : std::fopen(path.c_str(), mode);
}

bool write_all(int fd, const void* p, std::size_t len) {
    const char* at = static_cast<const char*>(p);
    while (len > 0) {
        ssize_t w = ::write(fd, at, len);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        at += w;
        len -= static_cast<std::size_t>(w);
    }
    return true;
}

std::string search_path(const char* name) {
    std::string found = regular_file(name);
    if (!found.empty()) return found;
    const char* env = std::getenv("PATH");
    if (!env) return std::string();
    std::string paths = env;
    std::size_t pos = 0;
    while (pos <= paths.size()) {
        std::size_t colon = paths.find(':', pos);
        std::string dir = paths.substr(pos, colon == std::string::npos ? std::string::npos : colon - pos);
        std::string candidate = dir.empty() ? std::string(name) : dir + "/" + name;
        found = regular_file(candidate);
        if (!found.empty()) return found;
        if (colon == std::string::npos) break;
        pos = colon + 1;
    }
    return std::string();
}

int getc_text(std::FILE* f) {
    int c = getc_unlocked(f);
    if (c == '\r') {
        int next = getc_unlocked(f);
        if (next == '\n') return '\n';
        if (next != EOF) ungetc(next, f);
    }
    return c;
}

int fgets_text(char* buf, int n, std::FILE* f) {
    if (n <= 0) return -1;
    int count = 0;
    while (count < n - 1) {
        int c = getc_text(f);
        if (c == EOF) break;
        buf[count++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    buf[count] = '\0';
    if (count == 0 && n > 1) return -1;
    return count;
}

TextReader::~TextReader() {
    if (fd_ >= 0) ::close(fd_);
    delete[] buf_;
}

bool TextReader::open(const char* name) { return open_path(regular_file(name)); }

bool TextReader::open_any(const char* name) { return open_path(resolve(name)); }

bool TextReader::open_path(const std::string& path) {
    if (path.empty()) return false;
    fd_ = ::open(path.c_str(), O_RDONLY);
    if (fd_ < 0) return false;
    buf_ = new char[BLOCK + SLACK];
    return true;
}

void TextReader::stream_blocks(void (*before_read)()) {
    before_read_ = before_read;
    // The buffer size glibc gives a stream: the file's block size when that
    // is below BUFSIZ, else BUFSIZ.
    struct stat sb;
    block_ = BUFSIZ;
    if (::fstat(fd_, &sb) == 0 && sb.st_blksize > 0 && static_cast<std::size_t>(sb.st_blksize) < BUFSIZ)
        block_ = static_cast<std::size_t>(sb.st_blksize);
}

bool TextReader::fill() {
    if (at_end_) return false;
    if (before_read_) before_read_();
    ssize_t got = ::read(fd_, buf_, block_);
    if (got <= 0) {
        // An error is not remembered: the next call tries again, as a
        // stream does.
        if (got == 0) at_end_ = true;
        return false;
    }
    pos_ = 0;
    end_ = static_cast<std::size_t>(got);
    std::memset(buf_ + end_, 0, SLACK);
    return true;
}

int TextReader::gets(char* out, int n) {
    if (n <= 0) return -1;
    // The common line: its line feed among the first 64 bytes read ahead,
    // with room for all 64 in `out`. The bytes are copied 16 at a time as
    // they are searched, the slack standing in for bytes not read yet; only
    // a line feed before the end of what was read counts. Anything else
    // goes the plain way below, which gives the same line.
    if (static_cast<std::size_t>(n) > 64 && pos_ < end_) {
        static_assert(SLACK >= 64, "64 bytes are read at a time");
        const char* p = buf_ + pos_;
        const std::size_t avail = end_ - pos_;
        for (std::size_t i = 0; i < 64 && i < avail; i += 16) {
            std::memcpy(out + i, p + i, 16);
            const unsigned hits = line_feeds16(p + i);
            if (hits == 0) continue;
            std::size_t len = i + static_cast<std::size_t>(__builtin_ctz(hits)) + 1;
            if (len > avail) break;
            pos_ += len;
            // A CR directly before the line feed is dropped.
            if (len >= 2 && p[len - 2] == '\r') out[--len - 1] = '\n';
            out[len] = '\0';
            return static_cast<int>(len);
        }
    }
    std::size_t count = 0;
    const std::size_t limit = static_cast<std::size_t>(n - 1);
    while (count < limit) {
        if (pos_ == end_ && !fill()) break;
        const char* p = buf_ + pos_;
        std::size_t avail = end_ - pos_;
        std::size_t take = avail < limit - count ? avail : limit - count;
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', take));
        std::size_t len = lf ? static_cast<std::size_t>(lf - p) + 1 : take;
        std::memcpy(out + count, p, len);
        pos_ += len;
        count += len;
        // The bytes just copied are tested where they came from: a read of
        // the copy right after the copy waits for its store.
        if (lf) {
            // A CR directly before the line feed is dropped.
            if (len >= 2 && p[len - 2] == '\r') out[--count - 1] = '\n';
            break;
        }
        if (p[len - 1] == '\r') {
            // A line feed after the CR takes its place, also at the limit;
            // anything else is read as it comes.
            if (pos_ == end_ && !fill()) break;
            if (buf_[pos_] == '\n') {
                ++pos_;
                out[count - 1] = '\n';
                break;
            }
        }
    }
    out[count] = '\0';
    if (count == 0 && n > 1) return -1;
    return static_cast<int>(count);
}

}  // namespace dos
