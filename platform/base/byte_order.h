// Little-endian fields of the file formats, read and written in one way.
//
// ByteReader is a cursor over a byte span: every read that would run past the
// end returns 0 (or leaves the output untouched), marks the reader failed and
// stays failed, so a decoder reads a whole record and checks ok() once.
// ByteWriter appends to a vector. The free functions read or write one field
// at a known offset of a buffer the caller has already checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace kestrova {

inline uint16_t load_le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t load_le64(const uint8_t* p) { return uint64_t(load_le32(p)) | (uint64_t(load_le32(p + 4)) << 32); }
// Some formats keep a few fields high byte first.
inline uint16_t load_be16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline void store_le16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void store_le32(uint8_t* p, uint32_t v) {
    store_le16(p, uint16_t(v));
    store_le16(p + 2, uint16_t(v >> 16));
}
inline void store_le64(uint8_t* p, uint64_t v) {
    store_le32(p, uint32_t(v));
    store_le32(p + 4, uint32_t(v >> 32));
}

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(size) {}
    explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}

    bool ok() const { return !m_failed; }
    size_t position() const { return m_pos; }
    size_t size() const { return m_size; }
    size_t remaining() const { return m_size - m_pos; }
    const uint8_t* current() const { return m_data + m_pos; }

    // Moves to an absolute offset; past the end fails.
    bool seek(size_t pos) {
        if (pos > m_size) return fail();
        m_pos = pos;
        return true;
    }
    bool skip(size_t n) {
        if (n > remaining()) return fail();
        m_pos += n;
        return true;
    }

    uint8_t u8() { return has(1) ? m_data[m_pos++] : 0; }
    uint16_t u16() { return take<uint16_t>(2, load_le16); }
    uint32_t u32() { return take<uint32_t>(4, load_le32); }
    uint64_t u64() { return take<uint64_t>(8, load_le64); }
    uint16_t u16be() { return take<uint16_t>(2, load_be16); }
    int8_t i8() { return int8_t(u8()); }
    int16_t i16() { return int16_t(u16()); }
    int32_t i32() { return int32_t(u32()); }
    int64_t i64() { return int64_t(u64()); }

    // Copies n bytes; on running short nothing is copied.
    bool bytes(void* out, size_t n) {
        if (!has(n)) return false;
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }
    // A view of the next n bytes (empty when short).
    std::span<const uint8_t> view(size_t n) {
        if (!has(n)) return {};
        std::span<const uint8_t> s(m_data + m_pos, n);
        m_pos += n;
        return s;
    }
    // A sub-reader over the next n bytes, advancing this one past them.
    ByteReader sub(size_t n) {
        if (!has(n)) { ByteReader r; r.m_failed = true; return r; }
        ByteReader r(m_data + m_pos, n);
        m_pos += n;
        return r;
    }

private:
    bool fail() { m_failed = true; return false; }
    bool has(size_t n) {
        if (m_failed) return false;
        if (n > remaining()) return fail();
        return true;
    }
    template <class T, class F> T take(size_t n, F load) {
        if (!has(n)) return 0;
        T v = load(m_data + m_pos);
        m_pos += n;
        return v;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_failed = false;
};

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}
    void u8(uint8_t v) { m_out.push_back(v); }
    void u16(uint16_t v) { uint8_t b[2]; store_le16(b, v); append(b, 2); }
    void u32(uint32_t v) { uint8_t b[4]; store_le32(b, v); append(b, 4); }
    void u64(uint64_t v) { uint8_t b[8]; store_le64(b, v); append(b, 8); }
    void i16(int16_t v) { u16(uint16_t(v)); }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void bytes(const void* p, size_t n) { append(static_cast<const uint8_t*>(p), n); }
    void zeros(size_t n) { m_out.insert(m_out.end(), n, 0); }
    // Overwrites a field already written (sizes known only at the end).
    void patch32(size_t at, uint32_t v) { store_le32(m_out.data() + at, v); }
    size_t size() const { return m_out.size(); }

private:
    void append(const uint8_t* p, size_t n) { m_out.insert(m_out.end(), p, p + n); }
    std::vector<uint8_t>& m_out;
};

}  // namespace kestrova
