// The listing stream in held mode: what the file holds at each sync point,
// after a flush, after close and after the stream is destroyed, while its
// bytes go to disk in whole chunks; a write that fails; a piece longer than
// the stream's buffer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "outstream.h"
#include "test_support.h"

namespace {

// The stream buffer of a C stream on the file `fd`: its block size, at most
// BUFSIZ.
std::size_t stream_block(int fd) {
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || sb.st_blksize <= 0) return BUFSIZ;
    return static_cast<std::size_t>(sb.st_blksize) < BUFSIZ ? static_cast<std::size_t>(sb.st_blksize) : BUFSIZ;
}

off_t file_size(int fd) {
    struct stat sb;
    return ::fstat(fd, &sb) == 0 ? sb.st_size : -1;
}

// What a fully buffered stream with a buffer of `block` bytes has written
// once `total` bytes went in, `flushed` of them before its last flush: the
// bytes since the flush, less the last 1 to `block` of them, in whole
// buffers.
std::size_t buffered_stream_wrote(std::size_t total, std::size_t flushed, std::size_t block) {
    if (total == flushed) return flushed;
    return flushed + (total - flushed - 1) / block * block;
}

// A pseudo-random sequence, the same on every run.
struct Lcg {
    unsigned long long x = 12345;
    std::size_t next(std::size_t bound) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::size_t>(x >> 33) % bound;
    }
};

// Runs each test in a fresh temporary directory, whose files the stream
// holds (their stream buffer is at least 4096 bytes), or skips it.
class OutStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scratch_.ok());
        std::FILE* probe = std::fopen("probe", "w");
        ASSERT_TRUE(probe);
        block_ = stream_block(fileno(probe));
        std::fclose(probe);
        if (block_ < 4096) GTEST_SKIP() << "a stream buffer of " << block_ << " bytes is not held";
    }
    testsupport::ScratchDir scratch_{"outstream_test_"};
    std::size_t block_ = 0;  // the stream buffer of the directory's files
};

// Two listings of about 3 MB, one after the other through the same stream,
// written in pieces of 1 byte to just under a stream buffer by every way the
// stream takes them. Between sync points lie a byte, a stream buffer and
// one byte more or less, tens of kilobytes and megabytes (where the stream's
// buffer fills and goes to the file), and now and then a flush().
// After every piece the file holds no more than a fully buffered stream
// would have written, at each sync() exactly that, after a flush() and after
// close() everything.
TEST_F(OutStreamTest, TheFileHoldsWhatAFullyBufferedStreamWouldAtEachSyncPoint) {
    dos::OutStream out;
    Lcg random;
    std::size_t step = 0;  // in the table of gaps, on through both files
    for (const char* name : {"ONE.LST", "TWO.LST"}) {
        SCOPED_TRACE(name);
        std::FILE* f = std::fopen(name, "w");
        ASSERT_TRUE(f);
        int fd = fileno(f);
        // The bytes from one sync point to the next.
        const std::size_t gaps[] = {
            1, block_ - 1, block_, 1, 3 * block_ - 1, 50000, 170 * block_, 0, 7, 300 * block_ + 5, block_,
        };
        out.adopt(f, true);
        std::string all;  // every byte written
        std::size_t flushed = 0;
        std::size_t sync_at = 0;
        for (int piece = 0; all.size() < 3u * 1024 * 1024; ++piece) {
            if (all.size() == sync_at) {
                out.sync();
                std::size_t wrote = buffered_stream_wrote(all.size(), flushed, block_);
                ASSERT_EQ(testsupport::read_text(name), all.substr(0, wrote)) << "sync at " << all.size();
                if (step % 4 == 3) {
                    ASSERT_TRUE(out.flush());
                    flushed = all.size();
                    ASSERT_EQ(testsupport::read_text(name), all) << "flush at " << all.size();
                }
                sync_at += gaps[step++ % (sizeof gaps / sizeof gaps[0])];
                continue;
            }
            // Mostly lines of a listing's length, now and then a long piece,
            // none past the next sync point.
            std::size_t n = random.next(8) == 0 ? 1 + random.next(block_ - 1) : 1 + random.next(120);
            n = std::min(n, sync_at - all.size());
            std::string text(n, ' ');
            for (std::size_t i = 0; i < n; ++i)
                text[i] = static_cast<char>('0' + (all.size() + i) % 61);  // 61: no period of a block
            switch (piece % 5) {
            case 0:
                out.write(text.data(), n);
                break;
            case 1:
                out.puts(text.c_str());
                break;
            case 2:
                out.printf("%s", text.c_str());
                break;
            case 3:
                if (char* at = out.room(n)) {
                    std::memcpy(at, text.data(), n);
                    out.commit(n);
                } else {
                    out.write(text.data(), n);
                }
                break;
            default:
                for (char c : text)
                    out.putc(c);
            }
            all += text;
            ASSERT_LE(file_size(fd), static_cast<off_t>(buffered_stream_wrote(all.size(), flushed, block_)))
                << "after " << all.size() << " bytes";
        }
        EXPECT_TRUE(out.close());
        EXPECT_EQ(out.stream(), nullptr);
        EXPECT_EQ(testsupport::read_text(name), all);
    }
}

// Writes pieces of 64 bytes, in place while there is room, up to the one
// that does not fit in the stream's buffer, which sends the first chunk of
// the file to it, and returns them.
std::string fill_until_written(dos::OutStream& out) {
    std::string all;
    for (;;) {
        std::string text(64, static_cast<char>('a' + all.size() / 64 % 26));
        all += text;
        if (char* at = out.room(text.size())) {
            std::memcpy(at, text.data(), text.size());
            out.commit(text.size());
        } else {
            out.write(text.data(), text.size());
            return all;
        }
    }
}

// A chunk that the stream cannot write (a file size limit, lowered after
// the file was adopted, stops it after 4096 bytes): its bytes are lost and
// every flush() and close() after says so, although the stream's writes
// after the limit is lifted succeed.
TEST_F(OutStreamTest, AFailedWriteFailsEveryFlushAndTheClose) {
    std::FILE* f = std::fopen("FULL.LST", "w");
    ASSERT_TRUE(f);
    dos::OutStream out;
    out.adopt(f, true);
    std::string all;
    {
        testsupport::FileSizeLimit limit(4096);
        all = fill_until_written(out);
        out.sync();
    }
    EXPECT_FALSE(out.flush());
    EXPECT_FALSE(out.flush());
    EXPECT_FALSE(out.close());
    EXPECT_EQ(testsupport::read_text("FULL.LST").substr(0, 4096), all.substr(0, 4096));
}

// The bytes go to the file in whole chunks at multiples of a chunk: once
// the buffer is full, the first chunk and nothing more (which is less than
// a stream would have written by then). A stream destroyed while held
// writes nothing more: the bytes it held are dropped.
TEST_F(OutStreamTest, WholeChunksGoOutAndTheDestructorWritesNothing) {
    std::FILE* f = std::fopen("LEFT.LST", "w");
    ASSERT_TRUE(f);
    std::string all;
    {
        dos::OutStream out;
        out.adopt(f, true);
        all = fill_until_written(out);
        EXPECT_EQ(testsupport::read_text("LEFT.LST"), all.substr(0, dos::OutStream::CHUNK));
        EXPECT_LE(dos::OutStream::CHUNK, buffered_stream_wrote(all.size(), 0, block_));
    }
    EXPECT_EQ(testsupport::read_text("LEFT.LST"), all.substr(0, dos::OutStream::CHUNK));
    std::fclose(f);
}

// A piece longer than the stream's buffer (the program writes none) goes to
// the file at once after the bytes held before it; nothing is lost or
// written out of order.
TEST_F(OutStreamTest, APieceLongerThanTheBufferIsWrittenInOrder) {
    std::FILE* f = std::fopen("LONG.LST", "w");
    ASSERT_TRUE(f);
    dos::OutStream out;
    out.adopt(f, true);
    const std::string head(1000, 'h'), longer(3 * dos::OutStream::CHUNK, 'L'), tail(10, 't');
    out.write(head.data(), head.size());
    out.write(longer.data(), longer.size());
    EXPECT_EQ(testsupport::read_text("LONG.LST"), head + longer);
    out.write(tail.data(), tail.size());
    EXPECT_TRUE(out.close());
    EXPECT_EQ(testsupport::read_text("LONG.LST"), head + longer + tail);
}

}  // namespace
