// Damaged files: every corruption of a good library is refused as a bad
// executable with a reason, never read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/base/last_error.h"
#include "platform/resources/pe_image.h"
#include "platform/resources/resource.h"
#include "tests/platform/resources/fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A field outside the bytes throws (at() on its last byte).
void put_u32(Bytes& b, size_t at, DWORD v) { kestrova::store_le32(&b.at(at + 3) - 3, v); }
// The last byte is the one checked because the bytes before it are then inside too; stepping back
// from it gives the address to write at.
void put_u16(Bytes& b, size_t at, WORD v) { kestrova::store_le16(&b.at(at + 1) - 1, v); }
DWORD get_u32(const Bytes& b, size_t at) { return kestrova::load_le32(&b.at(at)); }

// Where the parts of the good file are, found with the reader itself.
struct Layout {
    size_t pe_offset;
    size_t section_table;
    // Offsets stored inside the resource tree count from here, not from the start of the file.
    size_t root;            // file offset of the root resource directory
    size_t first_type;      // the root's first entry
    // This is the entry, not the data: its second word leads to the data entry, which in turn
    // holds the address and size of the bytes.
    size_t first_data;      // the first type's first name's first language entry
};

// Walks down the first branch of the tree: root, first type, first name, first language. The bytes
// must parse, and the first type and first name must both be directories, since the results are
// used without a further check.
Layout layout_of(const Bytes& good) {
    std::string error;
    auto image = kestrova::pe::PeImage::parse(good, error);
    EXPECT_TRUE(image.has_value()) << error;
    Layout l{};
    l.pe_offset = get_u32(good, 0x3C);
    // The signature and file header take 4 + 20 bytes, and the word at +20 is the optional
    // header's size. With a 224-byte optional header the table starts at pe_offset + 248.
    l.section_table = l.pe_offset + 24 + kestrova::load_le16(&good.at(l.pe_offset + 20));
    l.root = *image->file_offset(image->resource_rva(), 16);
    // A directory header is 16 bytes long, and its 8-byte entries follow it.
    l.first_type = l.root + 16;
    // The top bit of an entry's second word marks a subdirectory and has to be masked off before
    // the rest can serve as an offset: 0x80000030 means root + 0x30.
    const size_t names = l.root + (get_u32(good, l.first_type + 4) & 0x7FFFFFFFu);
    const size_t languages = l.root + (get_u32(good, names + 16 + 4) & 0x7FFFFFFFu);
    l.first_data = languages + 16;
    return l;
}

struct Corruption {
    const char* name;
    // Gets the copy by reference, so it may shrink or clear it as well as patch it.
    std::function<void(Bytes&, const Layout&)> apply;
    const char* reason;  // a word the error must contain
};

// Damages one thing at a time, writes the result to disk and loads it by path, so the refusal is
// seen as a program would see it: a null module, the error code and the text of the last load
// error.
TEST(DamagedLibrary, EveryCorruptionIsRefusedWithAReason) {
    const Bytes good = kestrova::test::read_bytes(kestrova::test::fixture_path("fixture.dll"));
    ASSERT_GT(good.size(), 1024u);
    const Layout at = layout_of(good);
    // Some rows depend on the tree's encoding. A second word of 0x80000000 is a subdirectory at
    // offset 0, the root itself; 0x10 without the top bit is a data entry, met too early at the
    // type level. The resource directory row uses the 32-bit layout, where the directories start
    // 96 bytes into the optional header and the resource one is third, at 96 + 2 * 8.
    const Corruption corruptions[] = {
        {"empty", [](Bytes& b, const Layout&) { b.clear(); }, "MZ"},
        {"truncated in the headers", [](Bytes& b, const Layout&) { b.resize(100); }, "PE"},
        {"truncated in the sections", [](Bytes& b, const Layout&) { b.resize(b.size() / 2); }, "past the end"},
        {"no MZ", [](Bytes& b, const Layout&) { b[0] = 'Z'; }, "MZ"},
        {"e_lfanew past the file", [](Bytes& b, const Layout&) { put_u32(b, 0x3C, 0x7FFFFFF0u); }, "PE header"},
        {"e_lfanew at no PE signature", [](Bytes& b, const Layout&) { put_u32(b, 0x3C, 0x40); }, "PE"},
        {"optional header too long",
         [](Bytes& b, const Layout& l) { put_u16(b, l.pe_offset + 20, 0xFFFF); }, "optional header"},
        {"unknown optional header", [](Bytes& b, const Layout& l) { put_u16(b, l.pe_offset + 24, 0x1234); }, "optional"},
        {"too many sections", [](Bytes& b, const Layout& l) { put_u16(b, l.pe_offset + 6, 0xFFFF); }, "sections"},
        {"section past the file",
         [](Bytes& b, const Layout& l) {
             // Field +20 of a 40-byte section header is the file offset of its raw data. Headers
             // are recognised by a name starting with a dot, so the walk ends at the first one
             // without it, or where a whole header no longer fits.
             for (size_t s = l.section_table; s + 40 <= b.size() && b[s] == '.'; s += 40) put_u32(b, s + 20, 0x7FFFFF00u);
         },
         "past the end"},
        {"resource directory outside every section",
         [](Bytes& b, const Layout& l) { put_u32(b, l.pe_offset + 24 + 96 + 16, 0x7FFF0000u); }, "outside"},
        {"type entry loops to the root",
         [](Bytes& b, const Layout& l) { put_u32(b, l.first_type + 4, 0x80000000u); }, "loops"},
        {"language entry is a directory",
         [](Bytes& b, const Layout& l) { put_u32(b, l.first_data + 4, 0x80000000u | 0x10u); }, "three levels"},
        {"type entry is data", [](Bytes& b, const Layout& l) { put_u32(b, l.first_type + 4, 0x10u); }, "three levels"},
        {"root entry count too large", [](Bytes& b, const Layout& l) { put_u16(b, l.root + 14, 0xFFFF); }, "entries"},
        {"subdirectory past the section",
         [](Bytes& b, const Layout& l) { put_u32(b, l.first_type + 4, 0xFFFFFFF0u); }, "outside"},
        {"name past the section",
         [](Bytes& b, const Layout& l) { put_u32(b, l.first_type, 0xFFFFFFF0u); }, "name"},
        {"data entry past the section",
         [](Bytes& b, const Layout& l) { put_u32(b, l.first_data + 4, 0x7FFFFFF0u); }, "data entry"},
        {"data past the file",
         [](Bytes& b, const Layout& l) {
             // A language entry has no top bit set, so its second word can be added to the root
             // without masking.
             const size_t entry = l.root + get_u32(b, l.first_data + 4);
             // Only the size, the second word, is damaged. The address before it stays good, so
             // the data starts inside the file and runs out of it.
             put_u32(b, entry + 4, 0x7FFFFFF0u);
         },
         "data"},
    };
    kestrova::test::TempFolder folder;
    for (const Corruption& c : corruptions) {
        SCOPED_TRACE(c.name);
        // A fresh copy each round keeps the corruptions from adding up, and keeps the offsets in
        // the layout true.
        Bytes bad = good;
        c.apply(bad, at);
        const auto path = folder.write("BAD40.LAN", std::string(bad.begin(), bad.end()));
        // Clears the code left by the round before, which is the same one expected here and would
        // otherwise hide a load that sets none.
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
        const std::string why = kestrova::last_load_error();
        EXPECT_NE(why.find("BAD40.LAN: "), std::string::npos) << why;
        // Ties the refusal to the intended check; a file turned down for some other reason fails
        // here.
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

// A PE32+ file around the same resource section reads the same.
TEST(Pe32Plus, ResourceSectionOfA64BitImageIsRead) {
    const Bytes good = kestrova::test::read_bytes(kestrova::test::fixture_path("fixture.dll"));
    std::string error;
    const auto image = kestrova::pe::PeImage::parse(good, error);
    ASSERT_TRUE(image.has_value()) << error;
    const kestrova::pe::Section* rsrc = nullptr;
    for (const auto& section : image->sections())
        if (section.name == ".rsrc") rsrc = &section;
    // Stops before the section's sizes and offsets are used below.
    ASSERT_NE(rsrc, nullptr);

    // With these sizes the optional header starts at 0x58 and the section table at 0x148; its
    // single 40-byte header ends at 0x170, clear of the raw data at 0x200. The 240 bytes are 112
    // of fixed fields and 16 directories of 8.
    constexpr size_t kPe = 0x40, kOptional = kPe + 24, kOptionalSize = 240, kTable = kOptional + kOptionalSize;
    constexpr size_t kRaw = 0x200;
    // Zero filling matters: header fields not set below, and the rest of the 8-byte section name,
    // read as 0.
    Bytes plus(kRaw + rsrc->raw_size, 0);
    plus[0] = 'M';
    plus[1] = 'Z';
    put_u32(plus, 0x3C, kPe);
    plus[kPe] = 'P';
    plus[kPe + 1] = 'E';
    put_u16(plus, kPe + 4, 0x8664);  // machine
    put_u16(plus, kPe + 6, 1);       // one section
    put_u16(plus, kPe + 20, kOptionalSize);
    // This magic selects the 64-bit layout, in which the directory count is at 108 and the
    // directories at 112, instead of 92 and 96.
    put_u16(plus, kOptional, 0x20B);
    put_u32(plus, kOptional + 108, 16);  // data directories
    put_u32(plus, kOptional + 112 + 2 * 8, image->resource_rva());
    put_u32(plus, kOptional + 112 + 2 * 8 + 4, image->resource_size());
    std::memcpy(&plus[kTable], ".rsrc", 5);
    put_u32(plus, kTable + 8, rsrc->virtual_size);
    // The virtual address must stay that of the fixture, because the data entries copied below
    // hold addresses relative to the image, not to the section. Only the raw offset changes.
    put_u32(plus, kTable + 12, rsrc->virtual_address);
    put_u32(plus, kTable + 16, rsrc->raw_size);
    put_u32(plus, kTable + 20, kRaw);
    std::memcpy(&plus[kRaw], &good[rsrc->raw_offset], rsrc->raw_size);

    kestrova::test::TempFolder folder;
    const auto path = folder.write("WIDE40.LAN", std::string(plus.begin(), plus.end()));
    kestrova::test::Library library(path.string());
    ASSERT_NE(library.get(), nullptr) << kestrova::last_load_error();
    char text[32];
    // Strings are stored in blocks of 16 numbered from 1: 4039 / 16 + 1 is block 253, and 4039 %
    // 16 is entry 7. The length of 20 leaves out the NUL.
    EXPECT_EQ(LoadStringA(library.get(), 4039, text, sizeof text), 20);
    EXPECT_STREQ(text, "entry 7 of block 253");
}

// The control for the corruptions: the same bytes, written and loaded the same way but undamaged,
// must load, so the refusals come from the damage and not from the copying.
TEST(DamagedLibrary, UntouchedCopyStillLoads) {
    const Bytes good = kestrova::test::read_bytes(kestrova::test::fixture_path("fixture.dll"));
    kestrova::test::TempFolder folder;
    const auto path = folder.write("GOOD40.LAN", std::string(good.begin(), good.end()));
    kestrova::test::Library library(path.string());
    EXPECT_NE(library.get(), nullptr) << kestrova::last_load_error();
}

TEST(DamagedLibrary, NamedEntryWithUnalignedDataIsCopiedAligned) {
    Bytes good = kestrova::test::read_bytes(kestrova::test::fixture_path("fixture.dll"));
    const Layout at = layout_of(good);
    // Move the first resource's data one byte on; its bytes are then read
    // from an aligned copy.
    const size_t entry = at.root + get_u32(good, at.first_data + 4);
    put_u32(good, entry, get_u32(good, entry) + 1);
    // One byte less keeps the end of the data where it was, so the moved range still lies within
    // the old one.
    put_u32(good, entry + 4, get_u32(good, entry + 4) - 1);
    kestrova::test::TempFolder folder;
    const auto path = folder.write("ODD40.LAN", std::string(good.begin(), good.end()));
    kestrova::test::Library library(path.string());
    ASSERT_NE(library.get(), nullptr) << kestrova::last_load_error();
    // This lookup has to reach the entry patched above, the first language of the first name of
    // the first type.
    HRSRC found = FindResourceA(library.get(), "GREETING", "TEXTS");
    ASSERT_NE(found, nullptr);
    const void* data = LockResource(LoadResource(library.get(), found));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 4, 0u);
    // The length comes from the resource size, since the data need not end in a NUL; the first
    // letter is gone because of the move.
    EXPECT_EQ(std::string(static_cast<const char*>(data), SizeofResource(library.get(), found)), "ello by name");
}

}  // namespace
