// The hash takes the stream 8 bytes at a time (a multiply and a shift per
// word) in four independent lanes, so that checking an object file of many
// megabytes costs little beside writing it.
#include "digest.h"

#include <cstring>

namespace {

constexpr std::uint64_t MULTIPLIER = 0x9E3779B97F4A7C15u;

std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * MULTIPLIER;
    return hash ^ (hash >> 29);
}

// The 8 bytes at `p` as a word in the machine's byte order (the checks that
// are compared are made by one program), which is one load.
std::uint64_t word_at(const unsigned char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

}  // namespace

void Digest::mix(std::uint64_t word) {
    std::uint64_t& lane = lanes_[(length_ / 8 - 1) % 4];
    lane = mixed(lane, word);
}

void Digest::add(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    // Complete a word begun by an earlier piece.
    while (n > 0 && length_ % 8 != 0) {
        pending_[length_ % 8] = *b++;
        ++length_;
        --n;
        if (length_ % 8 == 0) mix(word_at(pending_));
    }
    // Single words up to the next lane 0.
    for (; n >= 8 && length_ % 32 != 0; n -= 8, b += 8) {
        length_ += 8;
        mix(word_at(b));
    }
    if (n >= 32) {
        // Whole blocks of four words, one to each lane, in registers.
        std::uint64_t l0 = lanes_[0], l1 = lanes_[1], l2 = lanes_[2], l3 = lanes_[3];
        for (; n >= 32; n -= 32, b += 32) {
            l0 = mixed(l0, word_at(b));
            l1 = mixed(l1, word_at(b + 8));
            l2 = mixed(l2, word_at(b + 16));
            l3 = mixed(l3, word_at(b + 24));
            length_ += 32;
        }
        lanes_[0] = l0;
        lanes_[1] = l1;
        lanes_[2] = l2;
        lanes_[3] = l3;
    }
    for (; n >= 8; n -= 8, b += 8) {
        length_ += 8;
        mix(word_at(b));
    }
    for (; n > 0; --n, ++length_)
        pending_[length_ % 8] = *b++;
}

std::uint64_t Digest::value() const {
    std::uint64_t hash = length_;
    for (std::uint64_t lane : lanes_)
        hash = mixed(hash, lane);
    // The bytes after the last whole word, the rest of it zero.
    unsigned char last[8] = {0};
    std::memcpy(last, pending_, length_ % 8);
    return mixed(hash, word_at(last));
}

bool Digest::operator==(const Digest& other) const {
    return length_ == other.length_ && value() == other.value();
}
