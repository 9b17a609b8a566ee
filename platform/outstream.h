// A text output stream: the standard output or a listing file.
//
// Attached to a C stream, it writes through that stream. Given a regular
// file, it keeps the file's bytes in a large buffer of its own and writes
// them in large blocks, but never more than a fully buffered C stream with
// the file's stream buffer (the file's block size up to BUFSIZ, as glibc
// chooses it) would have written by then; sync() writes exactly that much.
// So whoever opens the file after a sync() finds the bytes such a stream
// would have left there.
//
// That holds while every piece written is shorter than the stream buffer:
// then such a stream holds, after each write, the bytes since its last
// flush beyond the last whole buffer, 1 to a whole buffer of them, and has
// written the rest. Files whose stream buffer is smaller than 4096 bytes,
// and any file while the process has a file size limit (a write past it
// fails, or ends the process, at a moment that is seen), are written
// through the C stream instead.
//
// The held bytes go to the file in whole chunks of 128 KiB that begin at a
// multiple of 128 KiB of the file, where the bytes a C stream would have
// written allow it (the kernel then keeps the file's pages in large folios,
// which costs it less than writes that start and end anywhere), else all
// that such a stream would have written. The writes are made on the calling
// thread: a thread of their own, tried, cost the program more in moving the
// bytes between processors than it saved.
#ifndef PLATFORM_OUTSTREAM_H
#define PLATFORM_OUTSTREAM_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dos {

class OutStream {
public:
    constexpr OutStream() = default;
    ~OutStream();
    OutStream(const OutStream&) = delete;
    OutStream& operator=(const OutStream&) = delete;

    // Writes through the C stream `f` (which stays the caller's).
    void attach(std::FILE* f);
    // Writes the file that `f` opened for writing, and closes `f` in
    // close(); held in the buffer when `hold` and the file can be held as
    // described above, else written through `f`.
    void adopt(std::FILE* f, bool hold);
    // The C stream attached or adopted.
    std::FILE* stream() const { return f_; }

    void write(const char* p, std::size_t n) {
        if (own_ && held_ + n <= CAPACITY) {
            std::memcpy(buf_.get() + held_, p, n);
            held_ += n;
            total_ += n;
            return;
        }
        write_slow(p, n);
    }
    // Room for up to `n` bytes made in place and then counted by commit();
    // nullptr when there is none now (write() them instead).
    char* room(std::size_t n) { return own_ && held_ + n <= CAPACITY ? buf_.get() + held_ : nullptr; }
    void commit(std::size_t n) {
        held_ += n;
        total_ += n;
    }
    void puts(const char* s) { write(s, std::strlen(s)); }
    void putc(char c) { write(&c, 1); }
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // The file as the C stream would have left it by now.
    void sync();
    // fflush(): everything written goes to the file. False when a write of
    // the stream has failed, now or before.
    bool flush();
    // flush(), then the adopted stream closed; false when either failed.
    // The stream is then attached to nothing.
    bool close();

    // The chunks written to the file while it is held.
    static constexpr std::size_t CHUNK = 128 * 1024;

private:
    // A chunk and room past it for a stream buffer (at most BUFSIZ) and a
    // write shorter than one: when a write does not fit, the bytes a C
    // stream would have written by then reach past the next multiple of
    // CHUNK, so that a whole chunk goes out and few bytes stay behind.
    static constexpr std::size_t CAPACITY = CHUNK + 2 * BUFSIZ;

    void write_slow(const char* p, std::size_t n);
    // The bytes the C stream would have written by now.
    unsigned long long stream_written() const;
    // Writes the held bytes up to the file position `upto`.
    void write_out(unsigned long long upto);

    std::FILE* f_ = nullptr;
    bool own_ = false;                   // the file held in buf_
    bool failed_ = false;                // a write of held bytes failed
    std::unique_ptr<char[]> buf_;        // the bytes from written_ to total_; made when a file is first held
    std::size_t held_ = 0;               // total_ - written_
    std::size_t block_ = 0;              // the C stream's buffer size
    unsigned long long total_ = 0;       // bytes written to the stream
    unsigned long long written_ = 0;     // bytes written to the file
    unsigned long long flushed_at_ = 0;  // total_ at the last flush()
};

}  // namespace dos

#endif
