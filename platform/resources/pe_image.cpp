/*
 * Reads the headers of a PE file held in memory and maps its virtual addresses to file offsets.
 * Parsing goes from the MZ header to the PE signature, the optional header, the resource directory
 * entry and the section table, and checks each range before reading it. The first failed check
 * ends it with a reason in the error text. The finished image owns the bytes, and the address
 * lookups rely on the section ranges checked here.
 */
#include "platform/resources/pe_image.h"

namespace kestrova::pe {
namespace {

constexpr size_t kDosHeaderSize = 64;
constexpr size_t kLfanewOffset = 0x3C;
constexpr size_t kFileHeaderSize = 20;
constexpr size_t kSectionHeaderSize = 40;
constexpr WORD kPe32Magic = 0x10B;
constexpr WORD kPe32PlusMagic = 0x20B;
constexpr DWORD kResourceDirectoryIndex = 2;
// Windows itself refuses more than 96 sections.
constexpr WORD kMaxSections = 96;

// Subtracts instead of adding, so a huge offset or size cannot wrap round. With a total of 100,
// offset 90 and size 20 fail because 20 exceeds the 10 bytes left.
bool fits(size_t offset, size_t size, size_t total) { return offset <= total && size <= total - offset; }

}  // namespace

std::optional<PeImage> PeImage::parse(std::vector<uint8_t> bytes, std::string& error) {
    const size_t n = bytes.size();
    const uint8_t* b = bytes.data();
    if (n < kDosHeaderSize || b[0] != 'M' || b[1] != 'Z') {
        error = "not a Windows executable (no MZ header)";
        return std::nullopt;
    }
    const DWORD pe_offset = load_le32(b + kLfanewOffset);
    if (!fits(pe_offset, 4 + kFileHeaderSize, n) || b[pe_offset] != 'P' || b[pe_offset + 1] != 'E' ||
        b[pe_offset + 2] != 0 || b[pe_offset + 3] != 0) {
        error = "the PE header offset points outside the file or at no PE signature";
        return std::nullopt;
    }
    const uint8_t* file_header = b + pe_offset + 4;
    const WORD section_count = load_le16(file_header + 2);
    const WORD optional_size = load_le16(file_header + 16);
    const size_t optional_offset = pe_offset + 4 + kFileHeaderSize;
    // At least two bytes are needed for the magic number read below.
    if (!fits(optional_offset, optional_size, n) || optional_size < 2) {
        error = "the optional header runs past the end of the file";
        return std::nullopt;
    }
    if (section_count > kMaxSections) {
        error = "too many sections (" + std::to_string(section_count) + ")";
        return std::nullopt;
    }

    PeImage image;
    const uint8_t* optional = b + optional_offset;
    const WORD magic = load_le16(optional);
    size_t directory_count_offset = 0;
    if (magic == kPe32Magic) {
        directory_count_offset = 92;
    } else if (magic == kPe32PlusMagic) {
        directory_count_offset = 108;
        image.pe32_plus_ = true;
    } else {
        error = "unknown optional header kind";
        return std::nullopt;
    }
    if (optional_size < directory_count_offset + 4) {
        error = "the optional header is too short";
        return std::nullopt;
    }
    const DWORD directory_count = load_le32(optional + directory_count_offset);
    const size_t directories_offset = directory_count_offset + 4;
    // A file with two directories or fewer has no resource entry, which is no error: address and
    // size stay 0.
    if (directory_count > kResourceDirectoryIndex) {
        // For PE32 the entry starts at 96 + 8 * 2 = 112, so the optional header must hold at least
        // 120 bytes.
        const size_t entry = directories_offset + 8 * kResourceDirectoryIndex;
        if (entry + 8 > optional_size) {
            error = "the data directories run past the optional header";
            return std::nullopt;
        }
        image.resource_rva_ = load_le32(optional + entry);
        image.resource_size_ = load_le32(optional + entry + 4);
    }

    const size_t table_offset = optional_offset + optional_size;
    if (!fits(table_offset, size_t{section_count} * kSectionHeaderSize, n)) {
        error = "the section table runs past the end of the file";
        return std::nullopt;
    }
    for (WORD i = 0; i < section_count; ++i) {
        const uint8_t* s = b + table_offset + size_t{i} * kSectionHeaderSize;
        Section section;
        // A name that fills all 8 bytes has no terminator, hence the bound.
        for (int c = 0; c < 8 && s[c] != 0; ++c) section.name.push_back(static_cast<char>(s[c]));
        section.virtual_size = load_le32(s + 8);
        section.virtual_address = load_le32(s + 12);
        section.raw_size = load_le32(s + 16);
        section.raw_offset = load_le32(s + 20);
        // A section without file data may carry any offset, as nothing is read from it.
        if (section.raw_size != 0 && !fits(section.raw_offset, section.raw_size, n)) {
            error = "section " + section.name + " lies past the end of the file";
            return std::nullopt;
        }
        image.sections_.push_back(section);
    }
    image.bytes_ = std::move(bytes);
    return image;
}

std::optional<size_t> PeImage::file_offset(DWORD rva, DWORD size) const {
    for (const Section& s : sections_) {
        if (rva < s.virtual_address) continue;
        const size_t delta = rva - s.virtual_address;
        // Measured against the raw size, since memory beyond it has no bytes in the file. For a
        // section at 0x1000 with 0x200 raw bytes at offset 0x400, address 0x1010 with size 0x20
        // gives 0x410, while size 0x1F1 is refused.
        if (delta < s.raw_size && size <= s.raw_size - delta) return s.raw_offset + delta;
    }
    return std::nullopt;
}

size_t PeImage::bytes_after(DWORD rva) const {
    for (const Section& s : sections_) {
        if (rva < s.virtual_address) continue;
        const size_t delta = rva - s.virtual_address;
        // The count includes the byte at the address itself: 0x10 into a section of 0x200 raw
        // bytes leaves 0x1F0.
        if (delta < s.raw_size) return s.raw_size - delta;
    }
    return 0;
}

}  // namespace kestrova::pe
