// The picture-and-word tab without a window: the mode from the settings,
// what a selection does in each mode, the colours of the result, and the
// history record.
#include "exercises/picture_word.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "platform/afx/afx.h"
#include "platform/base/exceptions.h"
#include "platform/base/message_box.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "platform/registry/app_profile.h"
#include "platform/registry/registry.h"
#include "tests/exercises/support/tab_fixture.h"

namespace kestrova::test {
namespace {

// The first word, train, is the right answer. Ticket has an empty comment and bag has difficulty
// 0, which covers the blank before a word and the recognition filter.
const char kFile[] =
    "[Type9]\nSRC=station\nDEST1=train\nCOMMENT1=a\nDIFFICULT1=1\nDEST2=ticket\nCOMMENT2=\nDIFFICULT2=1\n"
    "DEST3=bag\nDIFFICULT3=0\n";

// Opens the tab on kFile under chosen settings. The settings live in the global g_Parametres, so
// they outlast a single view.
class PictureWordTab : public TabFixture {
protected:
    PictureWordTab() : TabFixture("PictureWord") {}
    void TearDown() override {
        // Open changes this global switch, so it is set back to 1 before the base class cleans up;
        // otherwise a later test would inherit the value.
        g_Parametres.RecoEnable = 1;
        TabFixture::TearDown();
    }
    // The three settings must be written before the tab is opened, because the mode and the shown
    // words are settled on opening. Recognition off gives mode 0 even with wordMode 1; with it on,
    // wordMode 1 gives mode 1 and wordMode 0 gives mode 2.
    std::unique_ptr<CType9> Open(BYTE reco, int wordMode, int shown) {
        g_Parametres.RecoEnable = reco;
        g_Parametres.WriteProfileInt("EXERCISES", "ImageWordMode", wordMode);
        g_Parametres.WriteProfileInt("EXERCISES", "ImageWordNbActif", shown);
        return OpenTab<CType9>("EXERCICE/Type9.001", kFile);
    }
    // The words are shown in a drawn order, so a test finds one by its number in the file, 1 being
    // the right answer. The result is -1 when the word was not drawn.
    static int IndexOf(CType9& v, int number) {
        for (size_t i = 0; i < v.Shown().size(); ++i)
            if (v.Shown()[i].number == number) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(PictureWordTab, TheModeAndTheShownWordsComeFromTheSettings) {
    const struct {
        BYTE reco;
        int wordMode, shown, mode, count;
    } cases[] = {
        {0, 1, 4, 0, 3},  // every word a candidate without recognition
        {0, 1, 0, 0, 2},  // 0 counts as 2
        {1, 1, 4, 1, 2},  // DIFFICULT3 = 0: bag is never shown with recognition
        {1, 0, 4, 2, 2},
    };
    for (const auto& c : cases) {
        auto v = Open(c.reco, c.wordMode, c.shown);
        EXPECT_EQ(v->GetMode(), c.mode) << int(c.reco) << c.wordMode;
        EXPECT_EQ(static_cast<int>(v->Shown().size()), c.count) << int(c.reco) << c.wordMode << c.shown;
        EXPECT_EQ(v->GetState(), 2);
        const int right = IndexOf(*v, 1);
        // The right word has to be among those shown however few are drawn, or the exercise could
        // not be solved.
        ASSERT_GE(right, 0);
        // The comment only in mode 0 while playing; no blank before a word without one.
        EXPECT_EQ(v->WordText(right), c.mode == 0 ? "a train" : "train");
        const int ticket = IndexOf(*v, 2);
        // With two of three words shown and no recognition, bag may have been drawn instead of
        // ticket, so ticket can be absent.
        if (ticket >= 0) {
            EXPECT_EQ(v->WordText(ticket), "ticket");
        }
    }
}

TEST_F(PictureWordTab, ModeZeroJudgesEveryClickAndModeOneOnlyTheRightWord) {
    auto v = Open(0, 1, 2);
    // Exactly two words are shown, at 0 and 1, so 1 - right is the index of the other one, whether
    // that is ticket or bag.
    const int right = IndexOf(*v, 1), wrong = 1 - right;
    v->SelectItem(wrong);
    EXPECT_EQ(v->GetChecks(), 1);
    EXPECT_EQ(v->GetState(), 3);
    EXPECT_EQ(v->WordColour(wrong), CType9::kWrong);
    EXPECT_EQ(v->WordColour(right), RGB(0, 0, 0));
    // The same word again is judged again.
    v->SelectItem(wrong);
    EXPECT_EQ(v->GetChecks(), 2);
    v->SelectItem(right);
    EXPECT_EQ(v->GetState(), 6);
    // The two wrong checks before it do not lower the score: solving still gives 1.0.
    EXPECT_FLOAT_EQ(v->GetScore(), 1.0f);
    EXPECT_EQ(v->GetPhase(), 2);
    // Once the exercise is solved a further click changes nothing, and the selection stays on the
    // right word.
    v->SelectItem(wrong);
    EXPECT_EQ(v->GetSelected(), right);

    auto spoken = Open(1, 1, 2);
    const int r1 = IndexOf(*spoken, 1);
    // In mode 1 a wrong word is only marked as selected: no check is counted and it does not turn
    // to the wrong colour. The right word then counts as the first check and solves at once.
    spoken->SelectItem(1 - r1);
    EXPECT_EQ(spoken->GetChecks(), 0);
    EXPECT_EQ(spoken->WordColour(1 - r1), CType9::kSelected);
    spoken->SelectItem(r1);
    EXPECT_EQ(spoken->GetChecks(), 1);
    EXPECT_EQ(spoken->GetState(), 6);
}

TEST_F(PictureWordTab, FinishShowsTheRightWordGreenOrRedAndScoresTheSelection) {
    // Mode 2: a wrong word shown, then Finish.
    auto v = Open(1, 0, 2);
    const int right = IndexOf(*v, 1), wrong = 1 - right;
    // Mode 2 leaves the judging to Finish: the selection alone adds no check, and the exercise
    // ends in state 5, unsolved, with score 0.
    v->SelectItem(wrong);
    EXPECT_EQ(v->GetChecks(), 0);
    v->OnFinish();
    EXPECT_EQ(v->GetState(), 5);
    EXPECT_EQ(v->GetScore(), 0.0f);
    EXPECT_EQ(v->WordColour(wrong), CType9::kWrong);
    // Green here because a selection had been made; further down, with nothing selected, the same
    // word turns red.
    EXPECT_EQ(v->WordColour(right), CType9::kRight);
    // Finished, the comment shows.
    EXPECT_EQ(v->WordText(right), "a train");

    // Nothing selected: the right word is red.
    auto none = Open(0, 1, 2);
    none->OnFinish();
    EXPECT_EQ(none->GetState(), 5);
    EXPECT_EQ(none->WordColour(IndexOf(*none, 1)), CType9::kWrong);

    // The right word selected in mode 2, then Finish: solved.
    auto said = Open(1, 0, 2);
    said->SelectItem(IndexOf(*said, 1));
    // Even the right word only brings state 3 in this mode; it is Finish that turns it into 6.
    EXPECT_EQ(said->GetState(), 3);
    said->OnFinish();
    EXPECT_EQ(said->GetState(), 6);
    EXPECT_FLOAT_EQ(said->GetScore(), 1.0f);
}

// One word cannot make the exercise: refused with 4752 naming DEST2, or
// DIFFICULT1 when recognition left only one.
TEST_F(PictureWordTab, FewerThanTwoWordsAreRefused) {
    std::vector<std::string> texts;
    // Answers IDOK in place of a real box and collects the text. The lambda holds texts by
    // reference, so it must not stay installed longer than texts lives.
    const MessageBoxHook previous = set_message_box_hook([&](const MessageBoxRequest& r) {
        texts.push_back(r.text);
        return IDOK;
    });
    // The second body has two words, but bag has no DIFFICULT2, so recognition leaves only train.
    const struct {
        BYTE reco;
        const char* body;
        const char* key;
    } cases[] = {
        {0, "[Type9]\nSRC=station\nDEST1=train\n", "DEST2"},
        {1, "[Type9]\nSRC=station\nDEST1=train\nDIFFICULT1=1\nDEST2=bag\n", "DIFFICULT1"},
    };
    for (const auto& c : cases) {
        texts.clear();
        g_Parametres.RecoEnable = c.reco;
        // The view is set up by hand instead of through Open, so that the exception from
        // SetContext can be caught here.
        CType9 view;
        view.SetScreenLink(&link_);
        CContexteExercice context;
        context.m_strExercisePath = folder_.write("EXERCICE/Type9.002", c.body).string().c_str();
        bool refused = false;
        try {
            view.SetContext(&context);
        } catch (CUserException* e) {
            // The exception is thrown as a pointer, so the handler that ends it also has to free
            // it.
            e->Delete();
            refused = true;
        }
        EXPECT_TRUE(refused) << c.key;
        ASSERT_EQ(texts.size(), 1u) << c.key;
        EXPECT_NE(texts[0].find(c.key), std::string::npos) << texts[0];
    }
    set_message_box_hook(previous);
}

TEST_F(PictureWordTab, TheHistoryRecordKeepsTheWordsAndRefusesTooMany) {
    auto v = Open(0, 1, 4);
    v->SelectItem(IndexOf(*v, 2));
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        v->Serialize(out);
    }
    const ULONGLONG length = file.GetLength();
    // Storing left the file position at the end, so loading has to start from a rewind.
    file.SeekToBegin();
    // A fresh view with no context or screen link: what it holds afterwards came from the record
    // alone.
    CType9 back;
    {
        CArchive in(&file, CArchive::load);
        back.Serialize(in);
    }
    ASSERT_EQ(back.Shown().size(), v->Shown().size());
    for (size_t i = 0; i < back.Shown().size(); ++i) {
        EXPECT_EQ(back.Shown()[i].word, v->Shown()[i].word);
        EXPECT_EQ(back.Shown()[i].comment, v->Shown()[i].comment);
        EXPECT_EQ(back.Shown()[i].number, v->Shown()[i].number);
    }
    EXPECT_EQ(back.GetSelected(), v->GetSelected());
    EXPECT_EQ(back.GetExercisePath(), v->GetExercisePath());
    EXPECT_EQ(back.GetRechooseMode(), 0u);

    // The word count is the u32 after the selected word and judged; 52 is refused.
    std::string bytes(static_cast<size_t>(length), '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(length));
    // All three words of kFile are shown, so the count is 3, stored low byte first as 03 00 00 00.
    // The search runs from the end of the record.
    const std::string count("\x03\0\0\0", 4);
    const size_t at = bytes.rfind(count);
    ASSERT_NE(at, std::string::npos);
    // Changing the low byte alone turns the count from 3 into 52 and leaves the record's length as
    // it was.
    bytes[at] = 52;
    CMemFile damaged;
    damaged.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    damaged.SeekToBegin();
    CArchive in(&damaged, CArchive::load);
    CType9 refused;
    bool thrown = false;
    try {
        refused.Serialize(in);
    } catch (CArchiveException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace kestrova::test
