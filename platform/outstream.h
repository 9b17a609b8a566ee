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
// Once the first 2 MiB of a file are written, the held bytes reach the file
// on a writer thread of the stream's own, so that the kernel's copying of
// them into the file overlaps with the program's work on another
// processor. When the buffer (128 KiB: each
// hand-off wakes the thread, so that smaller ones cost more wake-ups, and
// larger ones cost fresh memory in a short run and crowd the processor's
// cache in a long one) is full, the
// bytes the C stream would have written by then are handed to the thread in
// the buffer that holds them, one of a pool of three; the few held bytes
// past them, less than one stream buffer, move to a free one. The thread
// writes the buffers in the order they came. sync(), flush(), close(),
// attach() and adopt() (which leave held mode) and the destructor first
// wait until the thread has written every buffer handed to it; sync() and
// flush() then write what is due themselves, on the calling thread. So
// wherever the run itself can see the file (it syncs before it opens one)
// and once the stream is closed, the file holds exactly the bytes described
// above. A failed write of the thread loses its bytes, as the C stream's
// would be lost, and makes the next flush() or close() return false.
//
// The thread starts with the first hand-off, with every signal blocked, so
// that the process's signals are handled on the program's own thread (a
// handler that ends the process leaves the file as far as it was written),
// and it is joined when the stream leaves held mode. The standard output
// and files written through the C stream have no thread.
#ifndef PLATFORM_OUTSTREAM_H
#define PLATFORM_OUTSTREAM_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>

namespace dos {

class OutStream {
public:
    // The writer thread takes the writes once `thread_from` bytes of a file
    // have been written: below that, starting and waking it costs more than
    // the kernel's copying that it would take over.
    static constexpr unsigned long long THREAD_FROM = 2u << 20;
    constexpr explicit OutStream(unsigned long long thread_from = THREAD_FROM) : thread_from_(thread_from) {}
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
            std::memcpy(buf_ + held_, p, n);
            held_ += n;
            total_ += n;
            return;
        }
        write_slow(p, n);
    }
    // Room for up to `n` bytes made in place and then counted by commit();
    // nullptr when there is none now (write() them instead).
    char* room(std::size_t n) { return own_ && held_ + n <= CAPACITY ? buf_ + held_ : nullptr; }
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

private:
    static constexpr std::size_t CAPACITY = 128 * 1024;

    // The writer thread and the pool of buffers (outstream.cpp), deleted
    // there, so that the stream stays constant-initialized.
    class Writer;
    struct WriterDelete {
        void operator()(Writer* w) const;
    };

    void write_slow(const char* p, std::size_t n);
    // The bytes the C stream would have written by now.
    unsigned long long stream_written() const;
    // Hands the held bytes up to the file position `upto` to the writer
    // thread.
    void write_out(unsigned long long upto);
    // Writes the held bytes up to `upto` here, once the thread has written
    // all handed to it.
    void write_now(unsigned long long upto);
    // Writes the first `n` held bytes on this thread.
    void write_here(std::size_t n);
    // Ends the writer thread, once it has written what it has.
    void release();

    std::FILE* f_ = nullptr;
    bool own_ = false;                              // the file held in buf_
    bool failed_ = false;                           // a write of held bytes failed
    std::unique_ptr<Writer, WriterDelete> writer_;  // made when a file is first held
    char* buf_ = nullptr;                           // the bytes from written_ to total_
    std::size_t held_ = 0;                          // total_ - written_
    std::size_t block_ = 0;                         // the C stream's buffer size
    unsigned long long total_ = 0;                  // bytes written to the stream
    unsigned long long written_ = 0;                // bytes written or handed off
    unsigned long long flushed_at_ = 0;             // total_ at the last flush()
    unsigned long long thread_from_;                // written_ from which the thread writes
};

}  // namespace dos

#endif
