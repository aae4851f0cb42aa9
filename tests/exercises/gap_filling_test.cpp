// The gap-filling tab without a window: the shown order from the clock's
// second, selection judged at once, Finish, voice settings and the history.
#include "exercises/gap_filling.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "platform/afx/afx.h"
#include "platform/base/clock.h"
#include "platform/registry/registry.h"
#include "tests/exercises/archive_bytes.h"
#include "tests/exercises/support/tab_fixture.h"
#include "tracking/exercise_content.h"

namespace kestrova::test {
namespace {

// PART1 is the right answer, the other PART lines are wrong proposals. The tab shuffles them, so
// the tests find a choice by its text.
const char kSize[] = "[Type7]\nRECO=0\nTEXT=What _ are you?\nPART1=size\nPART2=name\nPART3=card\n";

class GapFillingTab : public TabFixture {
protected:
    GapFillingTab() : TabFixture("GapFilling") {}
    void SetUp() override {
        TabFixture::SetUp();
        // The shown order comes from the clock's second, so the time has to be fixed before a tab
        // is opened, or the expected order would change from run to run.
        clock::use_manual(1'000'000);  // seed 1
        // The tests overwrite this global, so its value is kept here for TearDown to put back;
        // otherwise one test's setting would leak into the next.
        reco_ = g_Parametres.RecoEnable;
    }
    void TearDown() override {
        g_Parametres.RecoEnable = reco_;
        clock::use_real();
        TabFixture::TearDown();
    }
    std::unique_ptr<CType7> Open(const std::string& body) {
        return OpenTab<CType7>("Type7.001", body);
    }
    std::vector<std::string> Shown(const CType7& view) {
        std::vector<std::string> out;
        for (const auto& c : view.Choices()) out.emplace_back(c.text.GetString());
        return out;
    }
    // Gives the place in the shown order, not the PART number: with seed 1 "card" is PART3 at
    // index 2. A text that is not shown gives -1, which the tests pass on unchecked.
    int IndexOf(const CType7& view, const char* text) {
        for (size_t i = 0; i < view.Choices().size(); ++i)
            if (view.Choices()[i].text == text) return static_cast<int>(i);
        return -1;
    }
    BYTE reco_ = 1;
};

TEST_F(GapFillingTab, SeedOneShowsNameSizeCardAndAWrongThenRightChoice) {
    g_Parametres.RecoEnable = 0;
    auto view = Open(kSize);
    EXPECT_EQ(Shown(*view), (std::vector<std::string>{"name", "size", "card"}));
    // The start event's order: the PART numbers as shown.
    std::vector<int> numbers;
    for (const auto& c : view->Choices()) numbers.push_back(c.number);
    EXPECT_EQ(numbers, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(std::string(view->GapText().GetString()), "____");  // as long as the longest proposal
    EXPECT_EQ(view->GetTimeAllowance(), 2000u);

    view->SelectChoice(IndexOf(*view, "card"));
    EXPECT_EQ(view->GetState(), 3);
    EXPECT_EQ(view->GetChecks(), 1);
    // A wrong choice is magenta while another can still be made; after Finish it is red, as the
    // next test shows.
    EXPECT_EQ(view->ChoiceColour(IndexOf(*view, "card")), RGB(255, 0, 255));
    // The same choice again: no further check.
    view->SelectChoice(IndexOf(*view, "card"));
    EXPECT_EQ(view->GetChecks(), 1);

    // The button's handler judges at once, as SelectChoice does, so the checks go to 2. The
    // earlier wrong choice takes nothing off the score.
    view->OnChoiceButton(IndexOf(*view, "size"));
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_EQ(view->GetChecks(), 2);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_EQ(view->ChoiceColour(IndexOf(*view, "size")), RGB(0, 128, 0));
    EXPECT_EQ(std::string(view->GapText().GetString()), "size");
    // Finished: nothing changes.
    view->SelectChoice(IndexOf(*view, "name"));
    EXPECT_EQ(view->GetSelected(), IndexOf(*view, "size"));

    std::unique_ptr<SuiviExo> content(view->CreateSuiviExo());
    auto* gap = dynamic_cast<SuiviExo7*>(content.get());
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(std::string(gap->m_text.GetString()), "What _ are you?");
    ASSERT_EQ(gap->m_parts.size(), 3u);
    // The record keeps the file's order: "size" comes first here as PART1, though the tab shows it
    // second.
    EXPECT_EQ(std::string(gap->m_parts[0].GetString()), "size");
}

TEST_F(GapFillingTab, FinishWithAWrongChoiceShowsTheAnswerAndScoresNothing) {
    g_Parametres.RecoEnable = 0;
    auto view = Open(kSize);
    view->SelectChoice(IndexOf(*view, "name"));
    view->OnFinish();
    // State 5 is an end without the right answer, against 6 when it was chosen.
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_FLOAT_EQ(view->GetScore(), 0.0f);
    EXPECT_EQ(view->ChoiceColour(IndexOf(*view, "name")), RGB(255, 0, 0));
    EXPECT_EQ(std::string(view->GapText().GetString()), "size");
}

TEST_F(GapFillingTab, VoiceIsUsedOnlyWhenAskedAndAvailable) {
    const struct {
        const char* reco;
        BYTE enabled;
        BOOL voice;
    } cases[] = {{"1", 1, TRUE}, {"1", 0, FALSE}, {"0", 1, FALSE}, {"-1", 1, TRUE}};
    for (const auto& c : cases) {
        g_Parametres.RecoEnable = c.enabled;
        auto view = Open(std::string("[Type7]\nRECO=") + c.reco + "\nTEXT=_ x\nPART1=a\nPART2=b\n");
        EXPECT_EQ(view->IsAnsweredByVoice(), c.voice) << c.reco << " " << int(c.enabled);
    }
}

TEST_F(GapFillingTab, NoProposalIsRefused) {
    bool thrown = false;
    try {
        Open("[Type7]\nTEXT=What _ ?\n");
    } catch (CUserException* e) {
        // MFC throws its exceptions by pointer, and the handler that ends one has to release it
        // with Delete().
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

TEST_F(GapFillingTab, TheHistoryRecordRoundTripsAndIsBounded) {
    g_Parametres.RecoEnable = 0;
    auto view = Open("[Type7]\nTEXT=A _ b\nPART1=x\n");
    view->SelectChoice(0);
    // The qualified call writes the base class's part alone, so the comparison below pins down
    // only the fields this tab adds.
    const std::string base = Archived([&](CArchive& ar) { view->CTypeBase::Serialize(ar); });
    const std::string bytes = Archived([&](CArchive& ar) { view->Serialize(ar); });
    EXPECT_EQ(bytes, base + Str("A ") + Str("x") + Str(" b") + U32(0) + Str("x") + U32(1) + Str("x") + U32(1) + U32(0));
    CType7 back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetSelected(), 0);
    EXPECT_EQ(back.GetRechooseMode(), 0u);
    // Stored with recognition on, read with it off: choose again.
    CType7 changed;
    // The last four bytes hold the recognition setting, so replacing them gives a record stored
    // with it on.
    LoadFrom(bytes.substr(0, bytes.size() - 4) + U32(1), [&](CArchive& ar) { changed.Serialize(ar); });
    EXPECT_EQ(changed.GetRechooseMode(), 1u);
    // The first tail has 52 where the intact record has a count of 1, the second has 3 where it
    // has 0. No proposals follow the 52, so badIndex, not an end of file, shows that the count is
    // refused before any are read.
    for (const std::string& tail : {U32(0) + Str("x") + U32(52), U32(3) + Str("x") + U32(1) + Str("x") + U32(1)}) {
        CType7 damaged;
        EXPECT_EQ(ArchiveCause([&] {
                      LoadFrom(base + Str("A ") + Str("x") + Str(" b") + tail + U32(0),
                               [&](CArchive& ar) { damaged.Serialize(ar); });
                  }),
                  CArchiveException::badIndex);
    }
}

}  // namespace
}  // namespace kestrova::test
