// The sample interface-language libraries, read by us and by pefile: every
// string-table entry must agree.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <string>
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
                    5008u, 5010u, 5013u, 5102u, 10524u, 11181u, 11182u}) {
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

// A sample button's name: the string of a text record just right of it or
// just below it, which the button's look names, so that the button's
// pictures span it and the name is part of the press area (the kit draws
// no text into pictures, and a picture would serve one interface language
// only: the record's text shows through the pictures).
UINT label_beside(const nlohmann::json& button, const nlohmann::json& part) {
    const int x = button["at"][0], y = button["at"][1];
    const int w = button["look"]["size"][0], h = button["look"]["size"][1];
    const UINT named = button["look"].value("name", 0u);
    for (const auto& text : part.value("texts", nlohmann::json::array())) {
        const UINT id = text.value("text", 0u);
        const int l = text["rect"][0], t = text["rect"][1], r = text["rect"][2], b = text["rect"][3];
        if (!id || text.value("id", 0u) != named) continue;
        if (l - (x + w) >= 0 && l - (x + w) <= 12 && t < y + h && b > y) return id;
        if (t - (y + h) >= 0 && t - (y + h) <= 8 && l < x + w && r > x) return id;
    }
    return 0;
}

// A button on which its screen writes its name itself, into a layout
// rectangle of the screen file lying on the button: the reference screen's
// tabs, named in its label font from rectangles 2113, 2115 and 2114.
bool label_on(const nlohmann::json& button, const nlohmann::json& part, const std::string& where) {
    static const std::map<std::pair<std::string, UINT>, std::string> places = {
        {{"GraDi", 2100}, "2113"}, {{"GraDi", 2101}, "2115"}, {{"GraDi", 2102}, "2114"}};
    const auto place = places.find({where, button.value("command", 0u)});
    if (place == places.end()) return false;
    const auto rects = part.value("rects", nlohmann::json::object());
    if (!rects.contains(place->second)) return false;
    const auto& r = rects[place->second];
    const int x = button["at"][0], y = button["at"][1];
    const int w = button["look"]["size"][0], h = button["look"]["size"][1];
    return r[0] >= x && r[1] >= y && r[2] <= x + w && r[3] <= y + h;
}

// A slider's thumb (the options pages' 10352 to 10355) lies on its track, a
// layout rectangle of the page, and is named by the slider's label: a text
// record just above the track (at most 8 px), overlapping it horizontally.
// The thumb moves along the track, so no text can stand beside it.
UINT slider_label(const nlohmann::json& button, const nlohmann::json& part, const std::string& where) {
    const UINT command = button.value("command", 0u);
    if (where.rfind("Opt/", 0) != 0 || command < 10352 || command > 10355) return 0;
    const int x = button["at"][0], y = button["at"][1];
    const auto tracks = part.value("rects", nlohmann::json::object());
    for (const auto& [name, track] : tracks.items()) {
        const int tl = track[0], tt = track[1], tr = track[2], tb = track[3];
        if (x < tl || x >= tr || y < tt || y >= tb) continue;
        for (const auto& text : part.value("texts", nlohmann::json::array())) {
            const UINT id = text.value("text", 0u);
            const int l = text["rect"][0], r = text["rect"][2], b = text["rect"][3];
            if (id && tt - b >= 0 && tt - b <= 8 && l < tr && r > tl) return id;
        }
    }
    return 0;
}

// Buttons named by a choice their screen writes beside them. The gap-filling
// and picture-and-word tabs remove their marker 3101 and copy it beside each
// choice they write; the video questions place the first answer's button
// 1831 beside text window 1820, where each question writes its first answer
// (its record has no text of its own).
bool named_by_its_choice(const nlohmann::json& button, const nlohmann::json& part, const std::string& where) {
    const UINT command = button.value("command", 0u);
    if ((where == "Exo/Type7" || where == "Exo/Type9") && command == 3101) return true;
    if (where != "VidEx" || command != 1831) return false;
    const int x = button["at"][0], y = button["at"][1];
    const int w = button["look"]["size"][0], h = button["look"]["size"][1];
    for (const auto& text : part.value("texts", nlohmann::json::array())) {
        const int l = text["rect"][0], t = text["rect"][1], b = text["rect"][3];
        if (text.value("id", 0u) == 1820 && l - (x + w) >= 0 && l - (x + w) <= 12 && t < y + h && b > y) return true;
    }
    return false;
}

// The task bar writes each button's name, its tooltip's text, into the band
// of the button's pictures that rectangle 3780 of the "Barre" file gives
// (button coordinates, below the icons).
bool named_in_band(const nlohmann::json& button, const nlohmann::json& root, const std::string& where) {
    if (where.rfind("Barre", 0) != 0) return false;
    const auto rects = root.value("rects", nlohmann::json::object());
    if (!rects.contains("3780")) return false;
    const auto& r = rects["3780"];
    const int w = button["look"]["size"][0], h = button["look"]["size"][1];
    return r[0] >= 0 && r[1] >= 0 && r[2] <= w && r[3] <= h && int(r[3]) - int(r[1]) >= 12;
}

// Buttons their screen may remove while it stays up, named by their
// tooltips alone: a text record beside one would be left without it. The
// course choice removes its page buttons when one page holds every course,
// the crossword its repeat button in text mode, the ordering and the
// picture-and-word tabs their Check when answered by voice.
bool named_by_its_tooltip_alone(const nlohmann::json& button, const std::string& where) {
    static const std::set<std::pair<std::string, UINT>> buttons = {
        {"ChoC", 10460}, {"ChoC", 10461}, {"Exo/Type11", 3058}, {"Exo/Type2", 1291}, {"Exo/Type9", 1291}};
    return buttons.count({where, button.value("command", 0u)}) > 0;
}

// "screen[/storage...] command" of every button lacking a name or a tooltip.
void collect_unnamed_buttons(const nlohmann::json& part, const nlohmann::json& root, const std::string& where,
                             std::set<std::string>& unnamed) {
    if (!part.is_object()) return;
    for (const auto& button : part.value("buttons", nlohmann::json::array()))
        if (!button.value("tooltip", 0u) ||
            !(label_beside(button, part) || label_on(button, part, where) || slider_label(button, part, where) ||
              named_by_its_choice(button, part, where) || named_in_band(button, root, where) ||
              named_by_its_tooltip_alone(button, where)))
            unnamed.insert(where + " " + std::to_string(button.value("command", 0u)));
    if (const auto storages = part.find("storages"); storages != part.end())
        for (const auto& [name, sub] : storages->items()) collect_unnamed_buttons(sub, root, where + "/" + name, unnamed);
}

// Every button of the sample's screens shows its name beside it, as part of
// its pictures (or has it written on it), unless its screen removes it, and
// has a tooltip (their strings are checked by the test above).
TEST(LanguageLibrary, EverySampleButtonHasANameAndATooltip) {
    std::set<std::string> unnamed;
    size_t buttons = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample" / "screens")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const auto screen = nlohmann::json::parse(in);
        collect_unnamed_buttons(screen, screen, entry.path().stem().string(), unnamed);
        buttons += screen.value("buttons", nlohmann::json::array()).size();
    }
    EXPECT_GT(buttons, 50u);
    for (const auto& button : unnamed) ADD_FAILURE() << button << " has no name or no tooltip";
}

}  // namespace
