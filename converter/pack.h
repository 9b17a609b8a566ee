// Compressed pattern files: the "PW" header and the run-length stream whose
// escape byte is chosen anew for every file as the least used byte value.
//
// File layout: 50 57 AA 55 E 50 57, then the stream. In the stream a byte
// other than E is a data byte; E 00 is one data byte of value E; E k (k from
// 1 to 255) is k - 1 more copies of the data byte written just before it.
#ifndef CONVERTER_PACK_H
#define CONVERTER_PACK_H

#include <cstddef>
#include <cstdint>

namespace pcx {

// Bytes of the header in front of the stream, and the place of the escape
// byte in it.
constexpr int PACK_HEADER_SIZE = 7;
constexpr int PACK_ESCAPE_OFFSET = 4;

// True when the `size` bytes at data begin with the header: bytes 0-3 and 5-6
// as above (byte 4, the escape byte, may be any value).
bool has_pack_header(const std::uint8_t* data, int size);

// The escape byte for the n bytes at src: the value from 0x00 to 0xFE that
// occurs least often, the lowest of equal counts; never 0xFF.
std::uint8_t choose_escape(const std::uint8_t* src, int n);

// Writes the stream for the n bytes at src to dst, at most `cap` bytes of it.
// Returns the stream's length, or -1 as soon as it would need more than `cap`
// bytes (dst then holds a partial stream).
int pack_stream(std::uint8_t* dst, std::size_t cap, const std::uint8_t* src, int n, std::uint8_t escape);

// Writes the stream for the n bytes at src to dst. Returns the length of the
// whole file, header included (stream + 7), when that is at most n, else -1;
// it gives up as soon as the file would outgrow n, so dst needs room for
// n - 7 bytes only.
std::int16_t pack_runs(std::uint8_t* dst, const std::uint8_t* src, int n, std::uint8_t escape);

// Packs the n-byte raw pattern at src into a compressed file at dst (header
// and stream; dst needs room for n bytes). Returns the file's length when it
// is at most n, else -1 (the raw pattern is then the smaller file).
std::int16_t pack_pattern(const std::uint8_t* src, std::uint8_t* dst, int n);

// Expands the n stream bytes at data with `escape` into dst, storing at most
// `cap` bytes. Returns the number of bytes the stream expands to (also those
// beyond `cap`, which are counted but not stored). E as the last byte of the
// stream, with no count after it, expands to nothing. A repeat before any data
// byte repeats the byte 00.
int unpack_stream(std::uint8_t* dst, std::size_t cap, const std::uint8_t* data, int n, std::uint8_t escape);

// True when the n stream bytes at data end in an escape byte that has no
// count after it (the stream is cut short).
bool stream_is_cut(const std::uint8_t* data, int n, std::uint8_t escape);

// Expands n stream bytes into verify_buffer; returns the number of bytes the
// stream expands to (at most the buffer's size is stored).
int unpack_runs(const std::uint8_t* data, int n, std::uint8_t escape);

// When the `size` bytes at data begin with the header (bytes 0-3 and 5-6;
// byte 4 is the escape byte), expands the rest into verify_buffer and returns
// the number of bytes it expands to; otherwise does nothing and returns -1.
int unpack_pattern(const std::uint8_t* data, int size);

}  // namespace pcx

#endif
