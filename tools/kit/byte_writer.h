#pragma once
// The kit's binary writers: an owning buffer with the little-endian fields of
// kestrova::ByteWriter, and a few text helpers.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/base/byte_order.h"

namespace kestrova::kit {

namespace detail {
// Comes first among the bases, so the buffer exists before the writer is bound to it.
struct OwnedBytes {
    std::vector<uint8_t> bytes_;
};
}  // namespace detail

class ByteWriter : private detail::OwnedBytes, public kestrova::ByteWriter {
public:
    ByteWriter() : kestrova::ByteWriter(bytes_) {}
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    // Fields wider than the value are cut to their width.
    void u8(uint32_t v) { kestrova::ByteWriter::u8(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) { kestrova::ByteWriter::u16(static_cast<uint16_t>(v)); }
    void text(std::string_view s) { kestrova::ByteWriter::bytes(s.data(), s.size()); }
    void append(const std::vector<uint8_t>& b) { kestrova::ByteWriter::bytes(b.data(), b.size()); }
    void put_u32_at(size_t offset, uint32_t v) { patch32(offset, v); }
    std::vector<uint8_t>& bytes() { return bytes_; }
};

}  // namespace kestrova::kit
