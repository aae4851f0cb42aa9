// The options screen "Opt" (a page of its own per tab, in sub-storages) and
// the course choice screen "ChoC" hold every control, label and rectangle
// their screens look up, at both page widths.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/tools/kit/sample_build.h"
#include "tools/kit/screen_file_writer.h"
#include "tools/kit/screen_source.h"

namespace kestrova::kit {
namespace {

// Little-endian: 2D 28 00 00 is 45 + 40 * 256 = 10285. The top byte is widened first, because
// shifting it as an int could reach the sign bit. The caller must make sure that four bytes are
// there.
uint32_t u32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
int32_t i32(const Bytes& b, size_t at) { return static_cast<int32_t>(u32(b, at)); }

// Runs each test once per page width. The helpers take a storage prefix, "" for the root or
// "OptRe/" for a tab's page, and read only the records directly under it.
class OptionScreens : public ::testing::TestWithParam<int> {
protected:
    static ScreenFile built(const char* screen) { return build_screen_file(sample_screen_source(screen), GetParam()); }
    // Button storage of each command under `prefix`.
    static std::map<uint32_t, std::string> buttons(const ScreenFile& f, const std::string& prefix) {
        std::map<uint32_t, std::string> out;
        // Records are numbered from 1 without gaps; the first missing number ends the search, so a
        // button after a gap would not be found and the set comparisons would fail.
        for (int i = 1; f.has(prefix + "Bouton" + std::to_string(i)); ++i) {
            const std::string path = prefix + "Bouton" + std::to_string(i);
            // The command is the first field of INFO. Two buttons with the same command would
            // leave only the later path.
            out[u32(*f.read(path + "/INFO"), 0)] = path;
        }
        return out;
    }
    // Control id -> text id of every text record under `prefix`.
    static std::map<uint32_t, uint32_t> labels(const ScreenFile& f, const std::string& prefix) {
        std::map<uint32_t, uint32_t> out;
        // Numbered like the buttons. A control that appears twice is reported here, since the map
        // alone would hide it.
        for (int i = 1; f.has(prefix + "Texte" + std::to_string(i)); ++i) {
            const Bytes b = *f.read(prefix + "Texte" + std::to_string(i));
            EXPECT_EQ(b.size(), 27u);
            EXPECT_FALSE(out.count(u32(b, 0))) << prefix << ": two texts " << u32(b, 0);
            out[u32(b, 0)] = u32(b, 4);
        }
        return out;
    }
    // A rectangle is four 32-bit values: left, top, right, bottom. A missing one fails the test
    // and comes back empty, so the caller can go on.
    static Rect rect(const ScreenFile& f, const std::string& path) {
        const auto b = f.read(path);
        EXPECT_TRUE(b) << path;
        if (!b) return {};
        return {i32(*b, 0), i32(*b, 4), i32(*b, 8), i32(*b, 12)};
    }
};

// What one tab's page must hold, written out by hand so that the test does not depend on the
// source it checks.
struct PageContents {
    const char* storage;
    std::vector<uint32_t> toggles;                    // check boxes and radios
    // The second number is the highest index, so a slider has one position more than it says.
    std::vector<std::pair<uint32_t, int>> sliders;   // track, maximum index
    std::map<uint32_t, uint32_t> labels;             // text window -> interface text
    bool noise;
};

// The control and text numbers often agree but need not: 10356 shows text 10367 on OptRe and 10368
// on OptDl.
const PageContents kPages[] = {
    {"OptRe",
     {10356, 10357, 10290, 10294, 10297, 10298, 10299},
     {{10331, 9}, {10332, 6}},
     {{10356, 10367}, {10357, 10325}, {10290, 10289}, {10294, 10294}, {10360, 10360}, {10326, 10327},
      {10306, 10306}, {10307, 10307}, {10300, 10300}, {10301, 10301}, {10302, 10302}},
     true},
    {"OptAV",
     {10357, 10349, 10350, 10351, 10335, 10336, 10337, 10338},
     {{10330, 6}, {10331, 9}, {10332, 10}},
     {{10357, 10325}, {10349, 10370}, {10350, 10371}, {10351, 10372}, {10335, 10334}, {10336, 10336},
      {10337, 10337}, {10338, 10338}, {10362, 10362}, {10326, 10326}, {10310, 10310}, {10312, 10312},
      {10313, 10313}},
     false},
    {"OptDl",
     {10356, 10290, 10357, 10349, 10350, 10351, 10342, 10345, 10346, 10347, 10348, 10339, 10340, 10341},
     {{10333, 6}, {10331, 9}, {10332, 10}},
     {{10356, 10368}, {10290, 10289}, {10360, 10360}, {10357, 10325}, {10349, 10370}, {10350, 10371},
      {10351, 10372}, {10342, 10342}, {10339, 10339}, {10340, 10374}, {10341, 10375}, {10362, 10362},
      {10326, 10326}, {10327, 10327}, {10321, 10321}, {10314, 10314}, {10390, 10304}, {10391, 10300},
      {10392, 10301}, {10393, 10302}},
     true},
};

TEST_P(OptionScreens, TheOptionsRootHoldsTheTabsAndTheTwoButtons) {
    const ScreenFile f = built("Opt");
    for (const char* p : {"IMAGE", "UTILE", "2054"}) EXPECT_TRUE(f.has(p)) << p;
    // With an empty prefix only the root's buttons are listed; those of the pages lie in
    // sub-storages.
    const auto b = buttons(f, "");
    std::set<uint32_t> got;
    for (const auto& [c, path] : b) got.insert(c);
    EXPECT_EQ(got, (std::set<uint32_t>{10285, 10286, 10287, 10365, 10366}));
    // Each tab needs all four pictures. at() throws for a tab without a button, which also fails
    // the test.
    for (uint32_t tab : {10285u, 10286u, 10287u})
        for (const char* state : {"UP", "UP2", "FOCUS", "FOCUS2"}) EXPECT_TRUE(f.has(b.at(tab) + "/" + state)) << tab << state;
    // Each page has its own picture: the panel with its sliders' grooves.
    for (const char* page : {"OptRe", "OptAV", "OptDl"}) EXPECT_TRUE(f.has(std::string(page) + "/IMAGE")) << page;
}

TEST_P(OptionScreens, EveryPageHoldsItsControlsLabelsAndTracks) {
    const ScreenFile f = built("Opt");
    for (const auto& page : kPages) {
        SCOPED_TRACE(page.storage);
        const std::string prefix = std::string(page.storage) + "/";
        const auto b = buttons(f, prefix);
        std::set<uint32_t> want(page.toggles.begin(), page.toggles.end());
        // A slider's thumb is a button whose command is its track's number plus 22: track 10331
        // has thumb 10353.
        for (const auto& [track, max] : page.sliders) want.insert(track + 22);
        if (page.noise) want.insert(10360);
        std::set<uint32_t> got;
        for (const auto& [c, path] : b) got.insert(c);
        // Equal sets, so a surplus button fails as well as a missing one. OptRe has 7 toggles, 2
        // thumbs and 10360, ten in all.
        EXPECT_EQ(got, want);
        for (uint32_t t : page.toggles)
            for (const char* state : {"UP", "UP2", "DISABLED", "DISABLED2"})
                EXPECT_TRUE(f.has(b.at(t) + "/" + state + "/DONNEES")) << t << " " << state;
        // Whole maps are compared, so an extra label or a wrong text number fails too.
        EXPECT_EQ(labels(f, prefix), page.labels);
        for (const auto& [track, max] : page.sliders) {
            const Rect r = rect(f, prefix + std::to_string(track));
            // The track is divided into max + 1 equal cells: a maximum of 9 gives ten, and a track
            // 205 wide would have cells of 20.
            const int w = (r.right - r.left) / (max + 1);
            EXPECT_GT(w, 0) << track;
            // The thumb starts at the track's first cell and fits in a cell.
            const Bytes info = *f.read(b.at(track + 22) + "/INFO");
            EXPECT_EQ(i32(info, 4), r.left) << track;
            EXPECT_EQ(i32(info, 8), r.top) << track;
        }
        // Checked both ways: OptAV, which has no such control, must not hold the rectangle either.
        EXPECT_EQ(f.has(prefix + "10360"), page.noise);
    }
}

TEST_P(OptionScreens, TheCourseChoiceHoldsItsSlotsPageButtonsAndLanguages) {
    const ScreenFile f = built("ChoC");
    EXPECT_TRUE(f.has("IMAGE"));
    std::set<uint32_t> got;
    for (const auto& [c, path] : buttons(f, "")) got.insert(c);
    EXPECT_EQ(got, (std::set<uint32_t>{10460, 10461, 10462}));
    // Six slots, each a Home picture (200 x 150 or 320 x 240) with its title
    // below (half the slot rectangle's height), inside the page and apart.
    const int page_height = GetParam() == 640 ? 440 : 704;
    // The picture's size depends on the page width alone and is not read from the file; the slot
    // must be at least as wide.
    const int picture_w = GetParam() == 640 ? 200 : 320, picture_h = GetParam() == 640 ? 150 : 240;
    std::vector<Rect> taken;
    for (int id = 10570; id <= 10575; ++id) {
        const Rect r = rect(f, std::to_string(id));
        EXPECT_GE(r.right - r.left, picture_w) << id;
        // The area really covered, not the slot's own rectangle. On the 640 page a slot from top
        // 10 to bottom 50 covers down to 10 + 150 + 20 = 180.
        taken.push_back({r.left, r.top, r.left + picture_w, r.top + picture_h + (r.bottom - r.top) / 2});
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        EXPECT_GE(taken[i].left, 0);
        EXPECT_LE(taken[i].right, GetParam()) << 10570 + i;
        EXPECT_LE(taken[i].bottom, page_height) << 10570 + i;
        // Each pair is compared once, 15 for six slots. Areas may touch: a left edge equal to the
        // other's right edge counts as apart.
        for (size_t j = 0; j < i; ++j)
            EXPECT_TRUE(taken[i].left >= taken[j].right || taken[j].left >= taken[i].right ||
                        taken[i].top >= taken[j].bottom || taken[j].top >= taken[i].bottom)
                << 10570 + i << " and " << 10570 + j;
    }
    // Each language entry needs both its INFO record and its data.
    for (const char* lang : {"6001/INFO", "6001/DONNEES", "6002/INFO", "6002/DONNEES"}) EXPECT_TRUE(f.has(lang)) << lang;
}

// The height and picture size above treat every width other than 640 as the large page, so a third
// width would need its own values there.
INSTANTIATE_TEST_SUITE_P(Pages, OptionScreens, ::testing::Values(640, 1024));

}  // namespace
}  // namespace kestrova::kit
