// A growing array of plain elements (bytes, records of integers) kept with
// malloc and realloc.
//
// The symbol table and the name indexes grow an element at a time to
// megabytes. A std::vector moves to a new block at every doubling, copying
// everything into fresh pages that must be faulted in, and frees the old
// block; realloc of a large block lets the C library move its pages instead
// (glibc remaps them), so only the pages that are new are touched.
#ifndef ASSEMBLER_FLATBUFFER_H
#define ASSEMBLER_FLATBUFFER_H

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

template <class T>
class FlatBuffer {
    static_assert(std::is_trivially_copyable<T>::value, "a FlatBuffer holds plain elements only");

public:
    FlatBuffer() = default;
    FlatBuffer(const FlatBuffer& other) { append(other.data_, other.size_); }
    FlatBuffer& operator=(const FlatBuffer& other) {
        if (this != &other) {
            size_ = 0;
            append(other.data_, other.size_);
        }
        return *this;
    }
    FlatBuffer(FlatBuffer&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }
    FlatBuffer& operator=(FlatBuffer&& other) noexcept {
        if (this != &other) {
            std::free(data_);
            data_ = other.data_;
            size_ = other.size_;
            capacity_ = other.capacity_;
            other.data_ = nullptr;
            other.size_ = other.capacity_ = 0;
        }
        return *this;
    }
    ~FlatBuffer() { std::free(data_); }

    T* data() { return data_; }
    const T* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](std::size_t i) { return data_[i]; }
    const T& operator[](std::size_t i) const { return data_[i]; }

    void push_back(const T& value) {
        if (size_ == capacity_) reserve(size_ + 1);
        data_[size_++] = value;
    }
    void append(const T* values, std::size_t n) {
        if (n == 0) return;
        reserve(size_ + n);
        std::memcpy(data_ + size_, values, n * sizeof(T));
        size_ += n;
    }
    // Grows or shrinks to `n` elements; new ones are zero bytes.
    void resize(std::size_t n) {
        reserve(n);
        if (n > size_) std::memset(static_cast<void*>(data_ + size_), 0, (n - size_) * sizeof(T));
        size_ = n;
    }
    // Room for `n` elements in all (at least twice the room there was when it
    // has to grow, so that appends cost a constant time each).
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        std::size_t room = capacity_ ? capacity_ * 2 : 16;
        if (room < n) room = n;
        if (room > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void* grown = std::realloc(data_, room * sizeof(T));
        if (!grown) throw std::bad_alloc();
        data_ = static_cast<T*>(grown);
        capacity_ = room;
    }
    // No elements; the room stays.
    void clear() { size_ = 0; }

private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

#endif
