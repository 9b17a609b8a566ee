#include "pack.h"

#include "pcx.h"

namespace pcx {

namespace {

const std::uint8_t header_bytes[PACK_HEADER_SIZE] = {0x50, 0x57, 0xAA, 0x55, 0x00, 0x50, 0x57};

}  // namespace

bool has_pack_header(const std::uint8_t* data, int size) {
    if (size < PACK_HEADER_SIZE) return false;
    for (int i = 0; i < PACK_HEADER_SIZE; i++)
        if (i != PACK_ESCAPE_OFFSET && data[i] != header_bytes[i]) return false;
    return true;
}

std::uint8_t choose_escape(const std::uint8_t* src, int n) {
    long count[256] = {0};
    for (int i = 0; i < n; i++)
        count[src[i]]++;
    int best = 0;
    for (int v = 1; v < 0xFF; v++)
        if (count[v] < count[best]) best = v;
    return static_cast<std::uint8_t>(best);
}

int pack_stream(std::uint8_t* dst, std::size_t cap, const std::uint8_t* src, int n, std::uint8_t escape) {
    std::size_t out = 0;
    // Every step of the loop writes at most three bytes; give up before the
    // first one that would not fit.
    auto put = [&](std::uint8_t b) {
        if (out >= cap) return false;
        dst[out++] = b;
        return true;
    };
    // The byte after p; the position after the last byte reads as 00.
    auto after = [&](int p) -> std::uint8_t { return p + 1 < n ? src[p + 1] : 0; };

    int p = 0;
    while (p < n) {
        std::uint8_t x = src[p];
        if (!put(x)) return -1;
        if (x == escape) {
            if (!put(0)) return -1;
            p++;
        } else if (after(p) == x) {
            if (!put(escape)) return -1;
            int i = 0;
            while (p < n && i < 255 && after(p) == src[p]) {
                i++;
                p++;
            }
            if (!put(static_cast<std::uint8_t>(i))) return -1;
            // The run's last counted byte stays at p: the next turn writes it
            // as an ordinary byte again (unless the data has ended).
        } else {
            p++;
        }
    }
    return static_cast<int>(out);
}

std::int16_t pack_runs(std::uint8_t* dst, const std::uint8_t* src, int n, std::uint8_t escape) {
    if (n <= PACK_HEADER_SIZE) return -1;  // even an empty stream would not be smaller
    int len = pack_stream(dst, static_cast<std::size_t>(n - PACK_HEADER_SIZE), src, n, escape);
    if (len < 0) return -1;
    return static_cast<std::int16_t>(len + PACK_HEADER_SIZE);
}

std::int16_t pack_pattern(const std::uint8_t* src, std::uint8_t* dst, int n) {
    if (n <= PACK_HEADER_SIZE) return -1;
    std::uint8_t escape = choose_escape(src, n);
    for (int i = 0; i < PACK_HEADER_SIZE; i++)
        dst[i] = header_bytes[i];
    dst[PACK_ESCAPE_OFFSET] = escape;
    return pack_runs(dst + PACK_HEADER_SIZE, src, n, escape);
}

int unpack_stream(std::uint8_t* dst, std::size_t cap, const std::uint8_t* data, int n, std::uint8_t escape) {
    std::size_t out = 0;
    std::uint8_t last = 0;
    auto emit = [&](std::uint8_t b) {
        if (out < cap) dst[out] = b;
        out++;
        last = b;
    };
    for (int i = 0; i < n; i++) {
        std::uint8_t c = data[i];
        if (c != escape) {
            emit(c);
            continue;
        }
        if (++i >= n) break;  // an escape byte without its count
        std::uint8_t k = data[i];
        if (k == 0) {
            emit(escape);
        } else {
            for (int j = 1; j < k; j++)
                emit(last);
        }
    }
    return static_cast<int>(out);
}

bool stream_is_cut(const std::uint8_t* data, int n, std::uint8_t escape) {
    for (int i = 0; i < n; i++)
        if (data[i] == escape && ++i >= n) return true;
    return false;
}

int unpack_runs(const std::uint8_t* data, int n, std::uint8_t escape) {
    return unpack_stream(verify_buffer, PCX_BUFFER_SIZE, data, n, escape);
}

int unpack_pattern(const std::uint8_t* data, int size) {
    if (!has_pack_header(data, size)) return -1;
    return unpack_runs(data + PACK_HEADER_SIZE, size - PACK_HEADER_SIZE, data[PACK_ESCAPE_OFFSET]);
}

}  // namespace pcx
