// Bounded little-endian cursors over preset bytes.
//
// Every preset layout is read and written through these two cursors, so a
// layout is spelled out once per block (see the `Transfer` functions of the
// format code) and no read or write can leave its buffer: a cursor that would
// run past its end stops, reports failure and yields zeros from then on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class PresetReader {
public:
    PresetReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
    explicit PresetReader(std::span<const std::uint8_t> bytes) : PresetReader(bytes.data(), bytes.size()) {}

    std::size_t Position() const { return pos_; }
    std::size_t Remaining() const { return size_ - pos_; }
    // False once any read or skip wanted more bytes than were left.
    bool Ok() const { return ok_; }

    void Skip(std::size_t n) { Take(n); }

    void Raw(void* dst, std::size_t n)
    {
        if (const std::uint8_t* p = Take(n))
            std::memcpy(dst, p, n);
        else
            std::memset(dst, 0, n);
    }

    std::uint8_t U8() { return static_cast<std::uint8_t>(Le(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Le(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Le(4)); }
    std::uint64_t U64() { return Le(8); }
    float F32()
    {
        const std::uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

    // n UTF-16 code units into dst.
    void Units(char16_t* dst, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            dst[i] = static_cast<char16_t>(U16());
    }

    // The `Transfer` interface shared with PresetWriter: read into the field.
    void operator()(std::uint8_t& v) { v = U8(); }
    void operator()(std::uint16_t& v) { v = U16(); }
    void operator()(std::uint32_t& v) { v = U32(); }
    void operator()(std::int32_t& v) { v = static_cast<std::int32_t>(U32()); }
    void operator()(std::uint64_t& v) { v = U64(); }
    void operator()(float& v) { v = F32(); }
    template <std::size_t N>
    void operator()(std::array<std::uint8_t, N>& v)
    {
        Raw(v.data(), N);
    }
    template <std::size_t N>
    void operator()(std::array<char16_t, N>& v)
    {
        Units(v.data(), N);
    }
    template <class T, std::size_t N>
    void operator()(std::array<T, N>& v)
    {
        for (T& e : v)
            (*this)(e);
    }

private:
    const std::uint8_t* Take(std::size_t n)
    {
        if (!ok_ || n > size_ - pos_) {
            ok_ = false;
            pos_ = size_;
            return nullptr;
        }
        const std::uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    std::uint64_t Le(std::size_t n)
    {
        const std::uint8_t* p = Take(n);
        std::uint64_t v = 0;
        if (p)
            for (std::size_t i = 0; i < n; ++i)
                v |= std::uint64_t{p[i]} << (8 * i);
        return v;
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

class PresetWriter {
public:
    explicit PresetWriter(std::span<std::uint8_t> out) : out_(out) {}

    std::size_t Position() const { return pos_; }
    // False once any write wanted more room than was left.
    bool Ok() const { return ok_; }

    void Raw(const void* src, std::size_t n)
    {
        if (std::uint8_t* p = Take(n))
            std::memcpy(p, src, n);
    }
    void Zeros(std::size_t n)
    {
        if (std::uint8_t* p = Take(n))
            std::memset(p, 0, n);
    }
    void U8(std::uint8_t v) { Le(v, 1); }
    void U16(std::uint16_t v) { Le(v, 2); }
    void U32(std::uint32_t v) { Le(v, 4); }
    void U64(std::uint64_t v) { Le(v, 8); }
    void F32(float f)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        U32(bits);
    }
    void Units(const char16_t* src, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            U16(static_cast<std::uint16_t>(src[i]));
    }

    // The `Transfer` interface shared with PresetReader: write the field.
    void operator()(const std::uint8_t& v) { U8(v); }
    void operator()(const std::uint16_t& v) { U16(v); }
    void operator()(const std::uint32_t& v) { U32(v); }
    void operator()(const std::int32_t& v) { U32(static_cast<std::uint32_t>(v)); }
    void operator()(const std::uint64_t& v) { U64(v); }
    void operator()(const float& v) { F32(v); }
    template <std::size_t N>
    void operator()(const std::array<std::uint8_t, N>& v)
    {
        Raw(v.data(), N);
    }
    template <std::size_t N>
    void operator()(const std::array<char16_t, N>& v)
    {
        Units(v.data(), N);
    }
    template <class T, std::size_t N>
    void operator()(const std::array<T, N>& v)
    {
        for (const T& e : v)
            (*this)(e);
    }

private:
    std::uint8_t* Take(std::size_t n)
    {
        if (!ok_ || n > out_.size() - pos_) {
            ok_ = false;
            pos_ = out_.size();
            return nullptr;
        }
        std::uint8_t* p = out_.data() + pos_;
        pos_ += n;
        return p;
    }
    void Le(std::uint64_t v, std::size_t n)
    {
        if (std::uint8_t* p = Take(n))
            for (std::size_t i = 0; i < n; ++i)
                p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }

    std::span<std::uint8_t> out_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};
