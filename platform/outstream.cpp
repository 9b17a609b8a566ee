#include "outstream.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdarg>
#include <string>

#include "dosfs.h"

namespace dos {

OutStream::~OutStream() = default;

void OutStream::attach(std::FILE* f) {
    if (own_) flush();
    f_ = f;
    own_ = false;
}

void OutStream::adopt(std::FILE* f, bool hold) {
    attach(f);
    if (!hold) return;
    struct stat sb;
    struct rlimit limit;
    if (::fstat(fileno(f), &sb) != 0 || !S_ISREG(sb.st_mode)) return;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur != RLIM_INFINITY) return;
    std::size_t block = BUFSIZ;
    if (sb.st_blksize > 0 && static_cast<std::size_t>(sb.st_blksize) < BUFSIZ)
        block = static_cast<std::size_t>(sb.st_blksize);
    if (block < 4096) return;
    if (!buf_) buf_.reset(new char[CAPACITY]);
    own_ = true;
    failed_ = false;
    block_ = block;
    held_ = 0;
    total_ = written_ = flushed_at_ = 0;
}

void OutStream::write_slow(const char* p, std::size_t n) {
    if (!own_) {
        fwrite_unlocked(p, 1, n, f_);
        return;
    }
    // What the stream would have written once these bytes are in: no more
    // of the held bytes than that goes out now.
    total_ += n;
    unsigned long long upto = stream_written();
    total_ -= n;
    if (upto > total_) upto = total_;
    // Up to the last multiple of a chunk within that, where what stays held
    // and the new bytes then fit (see CAPACITY); else all of it.
    const unsigned long long whole = upto / CHUNK * CHUNK;
    if (whole > written_ && total_ - whole + n <= CAPACITY) upto = whole;
    write_out(upto);
    if (held_ + n > CAPACITY) {
        // A piece longer than the buffer (none of the program's is): written
        // at once after the held bytes, as a C stream writes it.
        write_out(total_);
        if (!write_all(fileno(f_), p, n)) failed_ = true;
        total_ += n;
        written_ = total_;
        return;
    }
    // What stays held is at most a stream buffer, or what fits beside the
    // new bytes after a whole chunk.
    std::memcpy(buf_.get() + held_, p, n);
    held_ += n;
    total_ += n;
}

void OutStream::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    if (!own_) {
        std::vfprintf(f_, format, args);
        va_end(args);
        return;
    }
    char text[512];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof text) {
        write(text, static_cast<std::size_t>(n));
    } else if (n >= 0) {
        std::string longer(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(&longer[0], longer.size(), format, again);
        write(longer.data(), static_cast<std::size_t>(n));
    }
    va_end(again);
    va_end(args);
}

unsigned long long OutStream::stream_written() const {
    unsigned long long since = total_ - flushed_at_;
    if (since == 0) return flushed_at_;
    return flushed_at_ + (since - 1) / block_ * block_;
}

void OutStream::write_out(unsigned long long upto) {
    if (upto <= written_) return;
    std::size_t n = static_cast<std::size_t>(upto - written_);
    // A failed write loses its bytes, as the stream's buffer loses them.
    if (!write_all(fileno(f_), buf_.get(), n)) failed_ = true;
    std::memmove(buf_.get(), buf_.get() + n, held_ - n);
    held_ -= n;
    written_ = upto;
}

void OutStream::sync() {
    if (own_) write_out(stream_written());
}

bool OutStream::flush() {
    if (!own_) return std::fflush(f_) == 0 && !std::ferror(f_);
    write_out(total_);
    flushed_at_ = total_;
    return !failed_;
}

bool OutStream::close() {
    bool ok = flush();
    if (std::fclose(f_) != 0) ok = false;
    f_ = nullptr;
    own_ = false;
    return ok;
}

}  // namespace dos
