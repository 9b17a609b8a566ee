#include "outstream.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstdarg>
#include <mutex>
#include <string>

#include "dosfs.h"

namespace dos {

// The writer thread and the buffers it shares with the stream. Each buffer
// is in one of three places: the stream's own (buf_), handed off (in the
// queue, in the order of the file; the first is the one being written), or
// free. Three buffers let the stream fill one while the thread writes
// another and a third waits; the thread writes a buffer in a fraction of
// the time the program takes to fill one, so the stream seldom waits for a
// free one. The queue, the free list and the flags belong to the mutex.
class OutStream::Writer {
public:
    Writer() {
        for (std::size_t i = 0; i < BUFFERS; ++i)
            buffers_[i].reset(new char[CAPACITY]);
        for (std::size_t i = 1; i < BUFFERS; ++i)
            free_[free_count_++] = buffers_[i].get();
    }
    ~Writer() { stop(); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // The buffer the stream holds its bytes in first.
    char* first_buffer() { return buffers_[0].get(); }

    // Hands the first `n` bytes of `p` over, to be written to `fd` after
    // those handed over before, and returns a free buffer in its place;
    // nullptr when there is no thread and none can be started (the caller
    // writes them itself).
    char* hand_off(int fd, char* p, std::size_t n) {
        if (!running_ && !start(fd)) return nullptr;
        std::unique_lock<std::mutex> lock(mutex_);
        queue_[(first_ + queued_) % BUFFERS] = Block{p, n};
        ++queued_;
        if (free_count_ == 0) {
            work_.notify_one();
            written_.wait(lock, [this] { return free_count_ > 0; });
        }
        char* fresh = free_[--free_count_];
        lock.unlock();
        // Woken after the mutex is let go, so that it does not wait for it.
        work_.notify_one();
        return fresh;
    }

    // Waits until every buffer handed off is written; false when a write
    // of one of them failed since the last wait().
    bool wait() {
        if (!running_) return true;
        std::unique_lock<std::mutex> lock(mutex_);
        written_.wait(lock, [this] { return queued_ == 0; });
        bool ok = !failed_;
        failed_ = false;
        return ok;
    }

    // Lets the thread write what it has and end, and joins it.
    void stop() {
        if (!running_) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        pthread_join(thread_, nullptr);
        running_ = false;
        stopping_ = false;
    }

private:
    static constexpr std::size_t BUFFERS = 3;

    struct Block {
        char* p;
        std::size_t n;
    };

    // Starts the thread for the file `fd`. It is made with every signal
    // blocked, so that the process's signals are handled on the program's
    // own thread, whose handlers may end the process; the caller's mask is
    // restored after. False when no thread can be had (the stream then
    // writes on its own thread).
    //
    // A POSIX thread rather than a std::thread: a std::thread frees its
    // start state on the new thread as it ends, and the C library then sets
    // up a memory arena for that thread (reserving and trimming 128 MiB of
    // address space) just to free it, which cost a short run more than the
    // thread saved. This thread allocates nothing.
    bool start(int fd) {
        fd_ = fd;
        failed_ = false;
        sigset_t all, old;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &old);
        pthread_attr_t attr;
        running_ = pthread_attr_init(&attr) == 0;
        if (running_) {
            pthread_attr_setstacksize(&attr, STACK);
            running_ = pthread_create(&thread_, &attr, &Writer::thread_main, this) == 0;
            pthread_attr_destroy(&attr);
        }
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return running_;
    }

    static void* thread_main(void* writer) {
        static_cast<Writer*>(writer)->run();
        return nullptr;
    }

    // The thread: writes the queue's buffers in order until stop() and the
    // queue is empty. A failed write loses its bytes, as the C stream's
    // buffer loses them, and is remembered for wait().
    void run() {
        pthread_setname_np(pthread_self(), "listing-writer");  // as ps -L and perf show it
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return queued_ > 0 || stopping_; });
            if (queued_ == 0) return;
            Block block = queue_[first_];
            lock.unlock();
            bool ok = write_all(fd_, block.p, block.n);
            lock.lock();
            if (!ok) failed_ = true;
            first_ = (first_ + 1) % BUFFERS;
            --queued_;
            free_[free_count_++] = block.p;
            written_.notify_one();
        }
    }

    // The thread's stack: it calls write(2) and waits, and needs little.
    static constexpr std::size_t STACK = 256 * 1024;

    std::unique_ptr<char[]> buffers_[BUFFERS];
    pthread_t thread_{};    // valid while running_
    bool running_ = false;  // the thread runs
    int fd_ = -1;           // the file it writes; set before it starts

    std::mutex mutex_;
    std::condition_variable work_;     // a buffer handed off, or stopping_
    std::condition_variable written_;  // a buffer written and free again
    Block queue_[BUFFERS] = {};        // from first_, queued_ of them
    std::size_t first_ = 0;
    std::size_t queued_ = 0;
    char* free_[BUFFERS] = {};
    std::size_t free_count_ = 0;
    bool failed_ = false;    // a write failed since the last wait()
    bool stopping_ = false;  // stop() was called
};

void OutStream::WriterDelete::operator()(Writer* w) const { delete w; }

OutStream::~OutStream() = default;

void OutStream::attach(std::FILE* f) {
    if (own_) {
        flush();
        release();
    }
    f_ = f;
    own_ = false;
}

void OutStream::release() {
    if (writer_) writer_->stop();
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
    if (!writer_) {
        writer_.reset(new Writer);
        buf_ = writer_->first_buffer();
    }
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
    write_out(upto);
    // The stream holds at most a buffer after the write, so what is held
    // now and the new bytes fit.
    std::memcpy(buf_ + held_, p, n);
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
    char* fresh = written_ < thread_from_ ? nullptr : writer_->hand_off(fileno(f_), buf_, n);
    if (!fresh) {
        write_here(n);
    } else {
        std::memcpy(fresh, buf_ + n, held_ - n);
        buf_ = fresh;
        held_ -= n;
    }
    written_ = upto;
}

void OutStream::write_now(unsigned long long upto) {
    if (!writer_->wait()) failed_ = true;
    if (upto <= written_) return;
    write_here(static_cast<std::size_t>(upto - written_));
    written_ = upto;
}

void OutStream::write_here(std::size_t n) {
    // A failed write loses its bytes, as the stream's buffer loses them.
    if (!write_all(fileno(f_), buf_, n)) failed_ = true;
    std::memmove(buf_, buf_ + n, held_ - n);
    held_ -= n;
}

void OutStream::sync() {
    if (own_) write_now(stream_written());
}

bool OutStream::flush() {
    if (!own_) return std::fflush(f_) == 0 && !std::ferror(f_);
    write_now(total_);
    flushed_at_ = total_;
    return !failed_;
}

bool OutStream::close() {
    bool ok = flush();
    release();
    if (std::fclose(f_) != 0) ok = false;
    f_ = nullptr;
    own_ = false;
    return ok;
}

}  // namespace dos
