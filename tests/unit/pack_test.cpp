// The compressed pattern file: escape byte choice, the run-length stream in
// both directions, the "PW" header, and the round trip over many patterns.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pack.h"
#include "pcx.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

// The parentheses matter: braces would pick the vector's initializer-list constructor instead of
// making n copies of b.
Bytes repeat(std::size_t n, std::uint8_t b) { return Bytes(n, b); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The whole stream for `src`, however long.
Bytes stream_of(const Bytes& src, std::uint8_t escape) {
    // The longest streams need 2n + 1 bytes, as pairs of equal bytes followed by a lone 00 do, so
    // this room is enough and a negative length means a failure. It is also non-empty when src is.
    Bytes dst(2 * src.size() + 8);
    int len = pcx::pack_stream(dst.data(), dst.size(), src.data(), static_cast<int>(src.size()), escape);
    EXPECT_GE(len, 0);
    // EXPECT_GE does not stop the helper, so a negative length has to be turned into 0 before it
    // becomes a huge size_t.
    dst.resize(len < 0 ? 0 : static_cast<std::size_t>(len));
    return dst;
}

// Relies on unpack_stream returning the number of bytes expanded. The fixed room is well above the
// longest pattern used here, 10999 bytes in the round trip.
Bytes expand(const Bytes& stream, std::uint8_t escape) {
    Bytes dst(70000);
    int n = pcx::unpack_stream(dst.data(), dst.size(), stream.data(), static_cast<int>(stream.size()), escape);
    dst.resize(static_cast<std::size_t>(n));
    return dst;
}

// One row serves both directions: data must pack to exactly stream, and stream must expand back to
// data.
struct StreamCase {
    const char* what;
    Bytes data;
    std::uint8_t escape;
    Bytes stream;
};

}  // namespace

// A count after the escape is the run length including the byte already written, so count c adds c
// - 1 copies. Count 00 stands for one literal escape byte. A run normally closes with its last
// byte as a literal: 300 x 41 is 41 (1), 01 FF (254 more, 255), 41 (256), 01 2C (43 more, 299), 41
// (300).
TEST(PackStream, TableOfRuns) {
    // Zeros at the end of the data are the exception: the count covers them to the last one, with
    // no closing literal. Two zeros give 00 01 02, and even a single one gets a count of 1. For
    // 300 zeros the counts are FF and 2D, 255 + 45.
    const StreamCase cases[] = {
        {"two equal bytes and one other", {0x41, 0x41, 0x42}, 0x00, {0x41, 0x00, 0x01, 0x41, 0x42}},
        {"300 x 41 then 42", cat({repeat(300, 0x41), {0x42}}), 0x01,
         {0x41, 0x01, 0xFF, 0x41, 0x01, 0x2C, 0x41, 0x42}},
        {"zero run at the end", {0x05, 0x00, 0x00}, 0x01, {0x05, 0x00, 0x01, 0x02}},
        {"single zero at the end", {0x05, 0x00}, 0x01, {0x05, 0x00, 0x01, 0x01}},
        {"bytes equal to the escape", {0x07, 0x07, 0x07, 0x09}, 0x07, {0x07, 0x00, 0x07, 0x00, 0x07, 0x00, 0x09}},
        {"run of 256", cat({repeat(256, 0x41), {0x42}}), 0x00, {0x41, 0x00, 0xFF, 0x41, 0x42}},
        {"run of 257", cat({repeat(257, 0x41), {0x42}}), 0x00, {0x41, 0x00, 0xFF, 0x41, 0x00, 0x01, 0x41, 0x42}},
        {"run of 511: the last byte alone", cat({repeat(511, 0x41), {0x42}}), 0x00,
         {0x41, 0x00, 0xFF, 0x41, 0x00, 0xFF, 0x41, 0x42}},
        {"non-zero run at the end", {0x42, 0x41, 0x41}, 0x00, {0x42, 0x41, 0x00, 0x01, 0x41}},
        {"zero run inside", {0x00, 0x00, 0x41}, 0x01, {0x00, 0x01, 0x01, 0x00, 0x41}},
        {"300 zeros at the end", repeat(300, 0x00), 0x01, {0x00, 0x01, 0xFF, 0x00, 0x01, 0x2D}},
        {"510 zeros at the end", repeat(510, 0x00), 0x01, {0x00, 0x01, 0xFF, 0x00, 0x01, 0xFF}},
        {"a run of the escape byte", {0x03, 0x03}, 0x03, {0x03, 0x00, 0x03, 0x00}},
        {"no data", {}, 0x00, {}},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stream_of(c.data, c.escape), c.stream);
        EXPECT_EQ(expand(c.stream, c.escape), c.data);
    }
}

// A count reaches at most 255, so 9600 zeros take 37 full groups (37 * 255 = 9435) and one of 165,
// which is A5. That is 38 groups of 3 bytes, 114 in all, and 121 with the header.
TEST(PackStream, NineThousandSixHundredZeros) {
    Bytes stream;
    for (int i = 0; i < 37; i++) stream.insert(stream.end(), {0x00, 0x01, 0xFF});
    stream.insert(stream.end(), {0x00, 0x01, 0xA5});
    ASSERT_EQ(stream.size(), 114u);
    EXPECT_EQ(stream_of(repeat(9600, 0x00), 0x01), stream);

    Bytes pattern = repeat(9600, 0x00);
    Bytes file(9600);
    EXPECT_EQ(pcx::pack_pattern(pattern.data(), file.data(), 9600), 121);
    Bytes head(file.begin(), file.begin() + 7);
    // The escape is stored at index 4, between the fixed bytes, so the reader can take it from the
    // file.
    EXPECT_EQ(head, (Bytes{0x50, 0x57, 0xAA, 0x55, 0x01, 0x50, 0x57}));
    EXPECT_EQ(Bytes(file.begin() + 7, file.begin() + 121), stream);
}

TEST(PackStream, GivesUpWhenItWouldOutgrowTheRawPattern) {
    // Stream and file of 11 x 41 and 20 different bytes: 4 + 20 stream bytes,
    // 31 with the header: exactly the raw size, so still packed.
    Bytes data = repeat(11, 0x41);
    for (int i = 1; i <= 20; i++) data.push_back(static_cast<std::uint8_t>(i));
    Bytes file(data.size());
    EXPECT_EQ(pcx::pack_pattern(data.data(), file.data(), static_cast<int>(data.size())), 31);
    EXPECT_EQ(file[4], 0x00);

    // One equal byte less saves one byte less: 31 bytes for 30.
    data.erase(data.begin());
    EXPECT_EQ(pcx::pack_pattern(data.data(), file.data(), static_cast<int>(data.size())), -1);

    // No two equal neighbours, last byte not 00: n + 7 bytes, never written.
    Bytes plain;
    // The values run from 1 to 200 and start again, so 00 is unused and becomes the escape, and no
    // byte needs escaping.
    for (int i = 0; i < 1000; i++) plain.push_back(static_cast<std::uint8_t>(i % 200 + 1));
    Bytes out(plain.size());
    EXPECT_EQ(pcx::pack_pattern(plain.data(), out.data(), 1000), -1);

    // A pattern of pairs ending in a lone 00 would double; the stream is cut
    // at the room given, never written past it.
    Bytes pairs;
    for (int i = 0; i < 100; i++) {
        std::uint8_t b = i % 2 ? 0x42 : 0x41;
        pairs.insert(pairs.end(), {b, b});
    }
    pairs.push_back(0x00);
    Bytes room(pairs.size() + 16, 0xEE);
    // pack_runs takes no room argument: its limit follows from the pattern length, n - 7 stream
    // bytes, which leaves space for the header.
    EXPECT_EQ(pcx::pack_runs(room.data(), pairs.data(), static_cast<int>(pairs.size()), 0x01), -1);
    // With 201 pattern bytes the limit is 194, so everything from index 194 on must still hold the
    // fill value.
    for (std::size_t i = pairs.size() - 7; i < room.size(); i++) EXPECT_EQ(room[i], 0xEE) << i;
    // Given enough room, each of the 100 pairs takes 4 bytes and the final 00 takes 3, so the
    // stream is 403 bytes for 201.
    EXPECT_EQ(stream_of(pairs, 0x01).size(), 2 * pairs.size() + 1);

    // Tiny patterns never pay for the 7-byte header.
    for (int n = 0; n <= 7; n++) {
        // Both buffers are larger than n, so the pointers stay valid for n = 0 as well.
        Bytes z(8, 0x00), f(16);
        EXPECT_EQ(pcx::pack_pattern(z.data(), f.data(), n), -1) << n;
    }
}

TEST(PackEscape, LeastUsedLowestNeverFF) {
    EXPECT_EQ(pcx::choose_escape(repeat(9600, 0x00).data(), 9600), 0x01);

    Bytes every;
    for (int round = 0; round < 3; round++)
        for (int v = 0; v <= 0xFE; v++) every.push_back(static_cast<std::uint8_t>(v));
    // All candidates occur three times, so the tie goes to the lowest value.
    EXPECT_EQ(pcx::choose_escape(every.data(), static_cast<int>(every.size())), 0x00);

    every.erase(every.begin() + 0x80);  // 0x80 now occurs twice, the others three times
    EXPECT_EQ(pcx::choose_escape(every.data(), static_cast<int>(every.size())), 0x80);

    Bytes no_zero = {0x05, 0x05, 0xFF, 0x01};
    EXPECT_EQ(pcx::choose_escape(no_zero.data(), 4), 0x00);

    // FF occurs least (never) but is never the escape.
    Bytes only_ff_missing;
    for (int v = 0; v <= 0xFE; v++) only_ff_missing.push_back(static_cast<std::uint8_t>(v));
    only_ff_missing.push_back(0x00);
    EXPECT_EQ(pcx::choose_escape(only_ff_missing.data(), static_cast<int>(only_ff_missing.size())), 0x01);
    EXPECT_EQ(pcx::choose_escape(nullptr, 0), 0x00);
}

// The decoder keeps the last byte it put out, starting from 00, and a count repeats that byte. An
// escape with no count after it adds nothing.
TEST(PackUnpack, OddStreams) {
    struct Case {
        const char* what;
        Bytes stream;
        std::uint8_t escape;
        Bytes data;
    } cases[] = {
        {"escape as the last byte", {0x41, 0x01}, 0x01, {0x41}},
        {"repeat before any data byte", {0x01, 0x03, 0x41}, 0x01, {0x00, 0x00, 0x41}},
        {"count 1 adds nothing", {0x41, 0x01, 0x01, 0x42}, 0x01, {0x41, 0x42}},
        {"escape 00 repeats the escape", {0x01, 0x00, 0x01, 0x03}, 0x01, {0x01, 0x01, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expand(c.stream, c.escape), c.data);
    }

    // Expansion past the room is counted, not stored.
    Bytes stream;
    // Each group expands to 1 + 254 = 255 bytes, so 100 groups make 25500.
    for (int i = 0; i < 100; i++) stream.insert(stream.end(), {0x41, 0x00, 0xFF});
    Bytes small(300, 0xEE);
    EXPECT_EQ(pcx::unpack_stream(small.data(), 256, stream.data(), static_cast<int>(stream.size()), 0x00), 25500);
    // Index 255 is the last one inside the room of 256, and the fill value at 256 shows that
    // storing stopped there.
    EXPECT_EQ(small[255], 0x41);
    EXPECT_EQ(small[256], 0xEE);
    EXPECT_EQ(pcx::unpack_runs(stream.data(), static_cast<int>(stream.size()), 0x00), 25500);
}

TEST(PackUnpack, HeaderIsChecked) {
    Bytes file = {0x50, 0x57, 0xAA, 0x55, 0x07, 0x50, 0x57, 0x41, 0x07, 0x03};
    EXPECT_EQ(pcx::unpack_pattern(file.data(), static_cast<int>(file.size())), 3);
    EXPECT_EQ(Bytes(pcx::verify_buffer, pcx::verify_buffer + 3), (Bytes{0x41, 0x41, 0x41}));

    // Index 4 is left out because it holds the escape, which may vary from file to file and cannot
    // be checked against a fixed value.
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u}) {
        Bytes bad = file;
        bad[i] ^= 0x20;
        EXPECT_EQ(pcx::unpack_pattern(bad.data(), static_cast<int>(bad.size())), -1) << i;
    }
    EXPECT_EQ(pcx::unpack_pattern(file.data(), 6), -1);
    // A header with no stream after it is a valid empty pattern, so callers must tell 0 from the
    // -1 of a bad header.
    EXPECT_EQ(pcx::unpack_pattern(file.data(), 7), 0);
}

// Every pattern that packs expands back to itself, the packed file is never
// larger than the pattern, and giving up early agrees with the rule "stream
// + 7 > n means -1".
TEST(PackRoundTrip, ManyGeneratedPatterns) {
    // The fixed seed, and plain remainders instead of library distributions, give the same
    // patterns with every standard library, so a reported trial number can be reproduced.
    std::mt19937 rng(20240517);
    for (int trial = 0; trial < 3000; trial++) {
        int n = static_cast<int>(rng() % 2000) + (trial % 7 == 0 ? 9000 : 0);
        int alphabet = 1 + static_cast<int>(rng() % 6);
        std::uint8_t symbols[6];
        // About a quarter of the symbols are 00, 01 or 02, the values that choose_escape tries
        // first, so escapes other than 00 come up too.
        for (auto& s : symbols) s = static_cast<std::uint8_t>(rng() % 4 == 0 ? rng() % 3 : rng());
        if (trial % 5 == 0) symbols[0] = 0xFF;
        Bytes data;
        while (static_cast<int>(data.size()) < n) {
            // A third of the runs may be up to 600 long and so cross the 255 limit once or twice.
            // The others, of 1 to 3 bytes, test the short forms.
            int run = rng() % 3 == 0 ? 1 + static_cast<int>(rng() % 600) : 1 + static_cast<int>(rng() % 3);
            // With at most six symbols some value is always unused and the escape never occurs in
            // the data. Only these trials with free bytes can make the packer write literal
            // escapes.
            std::uint8_t b = trial % 11 == 0 ? static_cast<std::uint8_t>(rng()) : symbols[rng() % alphabet];
            data.insert(data.end(), static_cast<std::size_t>(run), b);
        }
        data.resize(static_cast<std::size_t>(n));
        // Forces the special form for zeros at the end, which random data would seldom reach.
        if (trial % 3 == 0 && n > 0) data.back() = 0x00;

        std::uint8_t e = pcx::choose_escape(data.data(), n);
        Bytes stream = stream_of(data, e);
        ASSERT_EQ(expand(stream, e), data) << "trial " << trial;

        Bytes file(static_cast<std::size_t>(n) + 1);
        int len = pcx::pack_pattern(data.data(), file.data(), n);
        // stream_of has room for any stream, so its length tells independently whether
        // pack_pattern should have succeeded.
        if (static_cast<int>(stream.size()) + 7 <= n) {
            ASSERT_EQ(len, static_cast<int>(stream.size()) + 7) << "trial " << trial;
            ASSERT_EQ(pcx::unpack_pattern(file.data(), len), n);
            // unpack_pattern returns only a count and leaves the bytes in the shared
            // verify_buffer, so they must be compared before the next call.
            ASSERT_TRUE(std::equal(data.begin(), data.end(), pcx::verify_buffer)) << "trial " << trial;
        } else {
            ASSERT_EQ(len, -1) << "trial " << trial;
        }
    }
}
