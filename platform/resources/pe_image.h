#pragma once
// The parts of a PE file (32-bit, or PE32+) a resource library needs: the
// section table and where the resource directory lies. Nothing in the file
// is trusted: every header, offset and size is checked against the bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_types.h"

namespace kestrova::pe {

struct Section {
    std::string name;
    DWORD virtual_address = 0;
    DWORD virtual_size = 0;
    DWORD raw_offset = 0;  // file offset of the section's bytes
    DWORD raw_size = 0;    // bytes present in the file, clipped to its end
};

class PeImage {
public:
    // Takes the whole file. On a damaged file returns nullopt and says why
    // in `error`.
    static std::optional<PeImage> parse(std::vector<uint8_t> bytes, std::string& error);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    const std::vector<Section>& sections() const { return sections_; }
    bool is_pe32_plus() const { return pe32_plus_; }
    // RVA and size of the resource directory; size 0 when the file has none.
    DWORD resource_rva() const { return resource_rva_; }
    DWORD resource_size() const { return resource_size_; }

    // The file offset of the `size` bytes at `rva`, when all of them lie in
    // the file data of one section.
    std::optional<size_t> file_offset(DWORD rva, DWORD size) const;
    // How many file bytes of the section holding `rva` follow it (0 when no
    // section holds it).
    size_t bytes_after(DWORD rva) const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<Section> sections_;
    bool pe32_plus_ = false;
    DWORD resource_rva_ = 0;
    DWORD resource_size_ = 0;
};

}  // namespace kestrova::pe
