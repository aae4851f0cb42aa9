/*
 * Asks the version calls about the running program and about library files, and checks the numbers
 * and texts that come back. A block is fetched in two steps, size first and then contents, and
 * paths are then looked up in it. The values found point into the block, so it has to stay alive
 * while they are read. The last two tests call the size function directly, for files that give no
 * block and for a buffer declared too short.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/resources/resource.h"
#include "tests/platform/resources/fixtures.h"

namespace {

// Returns an empty vector when the size is 0, so callers assert that it is not empty before they
// query it.
std::vector<uint8_t> version_block(const std::string& file) {
    // Starts at 1 so that the check for 0 proves the call wrote to it.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    if (size == 0) return {};
    std::vector<uint8_t> block(size);
    EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
    return block;
}

std::string text_value(const std::vector<uint8_t>& block, const char* path) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), path, &value, &length)) return "<none>";
    EXPECT_EQ(length, std::strlen(static_cast<const char*>(value)) + 1);  // counts the NUL
    return static_cast<const char*>(value);
}

TEST(VersionInfo, ProgramExecutableAnswersWithTheBuiltInVersion) {
    const auto exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    for (const std::string& name : {exe, exe + ".EXE"}) {
        SCOPED_TRACE(name);
        const auto block = version_block(name);
        ASSERT_FALSE(block.empty());
        LPVOID value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        VS_FIXEDFILEINFO fixed;
        // Copied out because a byte buffer promises no alignment for the structure.
        std::memcpy(&fixed, value, sizeof fixed);
        EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
        // Product version 4.01, build 49: "4.01" and "4.01.49 LH".
        EXPECT_EQ(fixed.dwProductVersionMS, 4u);
        // The high word is 1 and the low word 0x31, which is 49; with the 4 above, that is 4.01
        // build 49.
        EXPECT_EQ(fixed.dwProductVersionLS, 0x00010031u);
        EXPECT_EQ(text_value(block, "\\StringFileInfo\\040904E4\\CompanyName"), "Kestrova");
        // The same table and a key in other letter case: lookups ignore case.
        EXPECT_EQ(text_value(block, "\\StringFileInfo\\040904e4\\productname"), "Kestrova");
    }
}

TEST(VersionInfo, QueriesOfALibraryFile) {
    const auto block = version_block(kestrova::test::fixture_path("fixture.dll"));
    ASSERT_FALSE(block.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    WORD translation[2];
    std::memcpy(translation, value, 4);
    EXPECT_EQ(translation[0], 0x040C);
    // Language, then code page. In hexadecimal 1252 is 04E4, so the pair spells the table name
    // 040C04E4 used below.
    EXPECT_EQ(translation[1], 1252);

    VS_FIXEDFILEINFO fixed;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    std::memcpy(&fixed, value, sizeof fixed);
    EXPECT_EQ(fixed.dwFileVersionMS, 0x00010002u);
    // Two 16-bit parts in each word: together they read 1.2.3.4.
    EXPECT_EQ(fixed.dwFileVersionLS, 0x00030004u);
    // Texts come in the ANSI code page.
    EXPECT_EQ(text_value(block, "\\StringFileInfo\\040C04E4\\FileDescription"), "Biblioth\xe8que d'essai");
    // The three misses fail at different depths: the key, the language table, the top block.
    EXPECT_EQ(text_value(block, "\\StringFileInfo\\040C04E4\\Missing"), "<none>");
    EXPECT_EQ(text_value(block, "\\StringFileInfo\\040904E4\\CompanyName"), "<none>");
    EXPECT_EQ(text_value(block, "\\NoSuchBlock"), "<none>");
}

TEST(VersionInfo, FileWithoutVersionOrMissingGivesSizeZero) {
    DWORD handle = 0;
    EXPECT_EQ(GetFileVersionInfoSizeA(kestrova::test::fixture_path("fixture_932.dll").c_str(), &handle), 0u);
    EXPECT_EQ(GetFileVersionInfoSizeA(kestrova::test::fixture_path("missing.dll").c_str(), &handle), 0u);
}

TEST(VersionInfo, SmallBufferIsRefused) {
    const std::string file = kestrova::test::fixture_path("fixture.dll");
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size);
    // The buffer really has the full size; the refusal comes from the length passed, one byte
    // short.
    EXPECT_FALSE(GetFileVersionInfoA(file.c_str(), 0, size - 1, block.data()));
}

}  // namespace
