// A check of a stream of bytes: its length and a 64-bit hash of its bytes,
// the same however the stream is cut into pieces. The object writer keeps
// one of what it wrote, and the image is made only from an object file that
// reads back as the same.
#ifndef ASSEMBLER_DIGEST_H
#define ASSEMBLER_DIGEST_H

#include <cstddef>
#include <cstdint>

class Digest {
public:
    // Takes the next `n` bytes at `p` into the check.
    void add(const void* p, std::size_t n);
    // True when both have taken the same bytes (but for a hash collision).
    bool operator==(const Digest& other) const;
    bool operator!=(const Digest& other) const { return !(*this == other); }
    std::uint64_t length() const { return length_; }

private:
    // Mixes the word that ends at length_ into its lane.
    void mix(std::uint64_t word);
    // The hash with the bytes not yet mixed in, for comparison.
    std::uint64_t value() const;

    std::uint64_t length_ = 0;
    // Four lanes, word k of the stream going to lane k mod 4, so that the
    // processor works on four words at once.
    std::uint64_t lanes_[4] = {0x6A09E667F3BCC908u, 0xBB67AE8584CAA73Bu, 0x3C6EF372FE94F82Bu,
                               0xA54FF53A5F1D36F1u};
    unsigned char pending_[8] = {0};  // the bytes since the last whole word
};

#endif
