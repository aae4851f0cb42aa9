// The ordering and placing tabs without a window: what they read, voice
// answers, the completion rule, and their history records.
#include "exercises/ordering.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "platform/afx/afx.h"
#include "platform/base/clock.h"
#include "platform/base/crt_rand.h"
#include "platform/registry/registry.h"
#include "tests/exercises/archive_bytes.h"
#include "tests/exercises/support/tab_fixture.h"

namespace kestrova::test {
namespace {

class Tabs : public TabFixture {
protected:
    Tabs() : TabFixture("Tabs") {}
    void SetUp() override {
        TabFixture::SetUp();
        g_Parametres.RecoEnable = 0;
    }
    void TearDown() override {
        g_Parametres.RecoEnable = 1;
        TabFixture::TearDown();
    }
    template <class T>
    std::unique_ptr<T> Open(const std::string& name, const std::string& body) {
        return OpenTab<T>(name, body);
    }
};

const char kSentence[] = "[Type2]\nRECO=0\nPART1=A cup of tea,\nPART2=with milk,\nPART3=please.\n";

TEST_F(Tabs, SpokenPartsFillTheRowAndTheWholeSentenceSolves) {
    auto view = Open<CType2>("Type2.002", kSentence);
    EXPECT_EQ(view->GetState(), 2);
    EXPECT_EQ(view->GetTimeAllowance(), 750u);
    const std::vector<int> order = view->Order();

    EXPECT_FALSE(view->ApplySpokenParts("14"));  // no part 4: dropped
    EXPECT_TRUE(view->Zones().Selection().empty());

    // Parts 2 then 1: the row holds their zones in that order.
    EXPECT_TRUE(view->ApplySpokenParts("21"));
    EXPECT_EQ(view->Zones().Selection(), (std::vector<int>{order[1], order[0]}));
    // The third makes a full, wrong row: a check is counted.
    view->SetState(3);
    EXPECT_TRUE(view->ApplySpokenParts("3"));
    EXPECT_EQ(view->GetChecks(), 1);
    EXPECT_EQ(view->GetState(), 3);
    EXPECT_EQ(view->Zones().Zone(order[1]).m_nState, CRectTrackerTest::kWrong);
    // The whole sentence over the full row empties it first and solves.
    EXPECT_TRUE(view->ApplySpokenParts("123"));
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_EQ(view->GetChecks(), 1);  // solved by completion: no check
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
}

TEST_F(Tabs, TheOrderingsContextNamesTheHighlightedPart) {
    auto view = Open<CType2>("Type2.002", kSentence);
    const std::vector<int> order = view->Order();
    // Nothing highlighted: the exercise alone.
    std::unique_ptr<CContexte> plain(view->GetContext());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetExerciseType(), 2);
    EXPECT_EQ(plain->GetExerciseNumber(), 2);
    EXPECT_TRUE(plain->GetText().IsEmpty());
    // The zone of the file's second part under the mouse: item 2, word 1,
    // its text; column 0, recognition being off.
    view->Zones().SetHover(order[1]);
    ASSERT_EQ(view->Parts()[static_cast<size_t>(order[1])], CString("with milk,"));  // shown in its zone
    std::unique_ptr<CContexte> part(view->GetContext());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetExerciseType(), 2);
    EXPECT_EQ(part->GetExerciseNumber(), 2);
    EXPECT_EQ(part->GetColumn(), 0);
    EXPECT_EQ(part->GetSentence(), 2);  // the cell's line: the part's file position + 1
    EXPECT_EQ(part->GetWord(), 1);
    EXPECT_EQ(part->GetText(), CString("with milk,"));
}

TEST_F(Tabs, TheOrderingHistoryRecordLoadsBack) {
    auto view = Open<CType2>("Type2.002", kSentence);
    view->ApplySpokenParts("2");
    const std::string bytes = Archived([&](CArchive& ar) { view->Serialize(ar); });
    CType2 back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.Order(), view->Order());
    EXPECT_EQ(back.Parts().size(), 3u);
    EXPECT_EQ(back.Zones().Selection(), view->Zones().Selection());
    EXPECT_EQ(back.GetRechooseMode(), 0u);

    // The recognition setting switched on since, and the file has RECO=0:
    // another exercise is chosen.
    g_Parametres.RecoEnable = 1;
    CType2 switched;
    LoadFrom(bytes, [&](CArchive& ar) { switched.Serialize(ar); });
    EXPECT_EQ(switched.GetRechooseMode(), 2u);

    // The order's count follows the base's fields.
    std::string bad = bytes;
    const size_t orderAt = Archived([&](CArchive& ar) { view->CTypeBase::Serialize(ar); }).size();
    bad[orderAt] = 60;  // 60 entries: beyond any sentence
    CType2 damaged;
    EXPECT_EQ(ArchiveCause([&] { LoadFrom(bad, [&](CArchive& ar) { damaged.Serialize(ar); }); }),
              CArchiveException::badIndex);
}

TEST_F(Tabs, PlacingKeepsSurplusLabelsAsDistractors) {
    auto view = Open<CType3>("Type3.002", "[Type3]\nTEXT1=A _ticket to _London.\\\nPART1=ticket\nPART2=London\nPART3=bus\n");
    EXPECT_EQ(view->Labels().size(), 3u);
    EXPECT_EQ(view->PlaceOrder().size(), 2u);
    EXPECT_EQ(std::string(view->Text().GetString()), "A _ticket to _London.\n");
    view->Zones().SetPlaces({CPoint(100, 100), CPoint(200, 100)}, CSize(40, 20));
    // Placing the two right labels solves without a check.
    const std::vector<int> order = view->PlaceOrder();
    view->Zones().ToggleByIndex(order[0]);
    view->Zones().ToggleByIndex(order[1]);
    view->ApplyCompletionRule();
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_EQ(view->GetChecks(), 0);

    // Three gaps and two labels: refused.
    auto refused = std::make_unique<CType3>();
    refused->SetScreenLink(&link_);
    CContexteExercice context;
    context.m_strExercisePath =
        folder_.write("Type3.003", "[Type3]\nTEXT1=_a _b _c\nPART1=a\nPART2=b\n").string().c_str();
    bool thrown = false;
    try {
        refused->SetContext(&context);
    } catch (CUserException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

TEST(PlacingText, AWordsLineAndNumberInItComeFromTheSeparators) {
    struct Case {
        const char* text;
        int word;
        std::pair<int, int> place;
    } cases[] = {
        {"A _ticket to _London.\n", 1, {1, 1}},
        {"A _ticket to _London.\n", 4, {1, 4}},    // the gap marks separate: "London"
        {"One two.\nThree, four\nfive", 3, {2, 1}},  // each newline starts a line
        {"One two.\nThree, four\nfive", 5, {3, 1}},
        {"Costs 12$ (about) x", 3, {1, 3}},          // digits and signs separate
        {"\xABOui\xBB dit-il", 2, {1, 2}},           // Latin-1 quotes separate; '-' does not:
        {"\xABOui\xBB dit-il", 3, {0, 0}},           // "dit-il" is the last word
        {"only two", 3, {0, 0}},                      // past the last word
    };
    for (const Case& c : cases) EXPECT_EQ(exo::PlaceOfTextWord(c.text, c.word), c.place) << c.text << " " << c.word;
}

TEST_F(Tabs, ThePlacingsContextNamesTheHighlightedLabel) {
    auto view = Open<CType3>("Type3.002", "[Type3]\nTEXT1=A _ticket to _London.\\\nPART1=ticket\nPART2=London\nPART3=bus\n");
    std::unique_ptr<CContexte> plain(view->GetContext());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetExerciseType(), 3);
    EXPECT_EQ(plain->GetExerciseNumber(), 2);
    EXPECT_TRUE(plain->GetText().IsEmpty());
    // The file's second label ("London") highlighted: column 1, item 2.
    const std::vector<int> order = view->PlaceOrder();
    ASSERT_GE(order.size(), 2u);
    view->Zones().SetHover(order[1]);
    ASSERT_EQ(view->Labels()[static_cast<size_t>(order[1])], CString("London"));
    std::unique_ptr<CContexte> label(view->GetContext());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetColumn(), 1);
    EXPECT_EQ(label->GetSentence(), 2);
    EXPECT_EQ(label->GetWord(), 1);
    EXPECT_EQ(label->GetText(), CString("London"));
}

TEST_F(Tabs, OnePartLoadsAndSolvesAtOnce) {
    auto view = Open<CType2>("Type2.009", "[Type2]\nPART1=alone\n");
    EXPECT_TRUE(view->ApplySpokenParts("1"));
    EXPECT_EQ(view->GetState(), 6);
}

}  // namespace
}  // namespace kestrova::test
