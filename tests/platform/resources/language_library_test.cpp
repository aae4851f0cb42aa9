// The sample interface-language libraries, read by us and by pefile: every
// string-table entry must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/resources/resource.h"
#include "tests/platform/resources/fixtures.h"

namespace {

std::u16string from_hex_utf16le(const std::string& hex) {
    std::u16string text;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
        const unsigned lo = std::stoul(hex.substr(i, 2), nullptr, 16);
        const unsigned hi = std::stoul(hex.substr(i + 2, 2), nullptr, 16);
        text.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    return text;
}

// id -> text of every entry of every block, as pefile decodes them.
std::map<UINT, std::u16string> strings_by_pefile(const std::string& file) {
    const std::string command = "/usr/bin/python3 " + std::string(RESOURCE_TEST_SOURCES) + "/dump_strings.py '" + file + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::map<UINT, std::u16string> strings;
    if (!pipe) return strings;
    char line[8192];
    while (fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
        const size_t tab = s.find('\t');
        if (tab == std::string::npos) continue;
        strings[static_cast<UINT>(std::stoul(s.substr(0, tab)))] = from_hex_utf16le(s.substr(tab + 1));
    }
    return strings;
}

class LanguageLibrary : public ::testing::TestWithParam<const char*> {};

TEST_P(LanguageLibrary, EveryStringEqualsWhatPefileDecodes) {
    const std::string file = kestrova::test::bundle_path(GetParam());
    kestrova::test::Library library(file);
    ASSERT_NE(library.get(), nullptr) << kestrova::last_load_error();
    const auto expected = strings_by_pefile(file);
    ASSERT_GT(expected.size(), 100u) << "pefile read nothing (is python3-pefile installed?)";
    size_t texts = 0;
    for (const auto& [id, text] : expected) {
        SCOPED_TRACE(id);
        WCHAR buffer[1024];
        const int length = LoadStringW(library.get(), id, buffer, 1024);
        EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(length)), text);
        // The same text through the library's code page (1252 for both).
        const auto ansi = kestrova::load_string_cp(library.get(), id, 1252);
        ASSERT_TRUE(ansi.has_value());
        std::u16string back(ansi->size(), u'\0');
        const int n = MultiByteToWideChar(1252, 0, ansi->data(), static_cast<int>(ansi->size()), back.data(),
                                          static_cast<int>(back.size()));
        back.resize(n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_EQ(back, text);
        if (!text.empty()) ++texts;
    }
    EXPECT_GT(texts, 100u);
}

INSTANTIATE_TEST_SUITE_P(Samples, LanguageLibrary, ::testing::Values("ANG40.LAN", "FRA40.LAN"));

TEST(LanguageLibrary, MessagesTheProgramShowsArePresentInBoth) {
    kestrova::test::Library english(kestrova::test::bundle_path("ANG40.LAN"));
    kestrova::test::Library french(kestrova::test::bundle_path("FRA40.LAN"));
    ASSERT_NE(english.get(), nullptr);
    ASSERT_NE(french.get(), nullptr);
    for (UINT id : {4001u, 4013u, 4696u, 4701u, 4718u, 4719u, 4746u, 4748u, 4778u, 4780u, 4800u, 4802u, 4803u,
                    5008u, 5102u, 10524u, 11181u, 11182u}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(kestrova::load_string_cp(english.get(), id, 1252).has_value());
        EXPECT_TRUE(kestrova::load_string_cp(french.get(), id, 1252).has_value());
    }
    EXPECT_EQ(kestrova::load_string_cp(french.get(), 4001, 1252), "Fran\xe7" "ais");
}

// The interface strings a sample screen file names, at any depth of its
// storages: its text records' texts and its buttons' tooltips.
void collect_screen_strings(const nlohmann::json& part, std::vector<UINT>& ids) {
    if (!part.is_object()) return;
    if (const auto texts = part.find("texts"); texts != part.end())
        for (const auto& text : *texts)
            if (const UINT id = text.value("text", 0u)) ids.push_back(id);
    if (const auto buttons = part.find("buttons"); buttons != part.end())
        for (const auto& button : *buttons)
            if (const UINT id = button.value("tooltip", 0u)) ids.push_back(id);
    if (const auto storages = part.find("storages"); storages != part.end())
        for (const auto& sub : *storages) collect_screen_strings(sub, ids);
}

// A string missing from one language leaves that language's label or
// tooltip empty.
TEST(LanguageLibrary, EveryStringTheSampleScreensNameIsInBoth) {
    kestrova::test::Library english(kestrova::test::bundle_path("ANG40.LAN"));
    kestrova::test::Library french(kestrova::test::bundle_path("FRA40.LAN"));
    ASSERT_NE(english.get(), nullptr);
    ASSERT_NE(french.get(), nullptr);
    size_t named = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample" / "screens")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::vector<UINT> ids;
        collect_screen_strings(nlohmann::json::parse(in), ids);
        for (const UINT id : ids) {
            SCOPED_TRACE(entry.path().filename().string() + " " + std::to_string(id));
            EXPECT_TRUE(kestrova::load_string_cp(english.get(), id, 1252).has_value());
            EXPECT_TRUE(kestrova::load_string_cp(french.get(), id, 1252).has_value());
        }
        named += ids.size();
    }
    EXPECT_GT(named, 50u);
}

}  // namespace
