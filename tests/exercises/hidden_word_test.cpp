// The hidden-word tab without a window: loading, keys played against the
// hangman count, the score at the end and at Leave, the history record.
#include "exercises/hidden_word.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/context.h"
#include "platform/afx/afx.h"
#include "platform/registry/registry.h"
#include "tests/exercises/archive_bytes.h"
#include "tests/exercises/support/tab_fixture.h"
#include "tracking/exercise_content.h"

namespace kestrova::test {
namespace {

class HiddenWordTab : public TabFixture {
protected:
    HiddenWordTab() : TabFixture("HiddenWord") {}
    // A test that opens several tabs gives each its own file name; the default serves those that
    // open one.
    std::unique_ptr<CType4> Open(const std::string& body, const char* name = "Type4.002") {
        return OpenTab<CType4>(name, body);
    }
};

TEST_F(HiddenWordTab, TheAccentedKeySolvesAndTheScoreIsKeptAtLeave) {
    auto view = Open("[Type4]\nTITLE=A drink\nTEXT=caf\xE9\nLETTERS=\xC9\n");
    // A tab just opened is in state 2; the first key played takes it to 3, and 5 or 6 ends it.
    EXPECT_EQ(view->GetState(), 2);
    EXPECT_EQ(std::string(view->GetHint().GetString()), "\"A drink\"");
    EXPECT_EQ(view->GetTimeAllowance(), 400u);
    for (char c : std::string("cfa")) EXPECT_TRUE(view->PlayKey(view->KeyForChar(c)));
    EXPECT_EQ(view->GetState(), 3);
    // e is not é: a wrong letter.
    EXPECT_TRUE(view->PlayKey(view->KeyForChar('E')));
    EXPECT_EQ(view->GetWrongLetters(), 1);
    // A key already played does nothing.
    EXPECT_FALSE(view->PlayKey(view->KeyForChar('e')));
    EXPECT_EQ(view->GetWrongLetters(), 1);
    EXPECT_TRUE(view->PlayKey(view->KeyForChar('\xE9')));
    EXPECT_EQ(view->GetState(), 6);
    // The wrong e costs nothing: a solved word scores the full 1.
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_EQ(view->Game().m_mask, CString("caf\xE9"));
    // Finished: keys are ignored.
    EXPECT_FALSE(view->PlayKey(view->KeyForChar('z')));

    std::unique_ptr<SuiviExo> content(view->CreateSuiviExo());
    auto* word = dynamic_cast<SuiviExo4*>(content.get());
    ASSERT_NE(word, nullptr);
    // The record holds the title as the file has it, while GetHint puts quotes round it.
    EXPECT_EQ(std::string(word->m_title.GetString()), "A drink");
    EXPECT_EQ(std::string(word->m_text.GetString()), "caf\xE9");
}

TEST_F(HiddenWordTab, SevenWrongLettersLoseAndFinishShowsTheWord) {
    auto view = Open("[Type4]\nTEXT=ab\n");
    // Six wrong letters leave the game open in state 3; the i played further down is the seventh
    // and ends it in state 5.
    for (char c : std::string("cdefgh")) view->PlayKey(view->KeyForChar(c));
    EXPECT_EQ(view->GetState(), 3);
    // A word completed after six wrong letters still scores 1.
    auto other = Open("[Type4]\nTEXT=ab\n", "Type4.005");
    for (char c : std::string("cdefghab")) other->PlayKey(other->KeyForChar(c));
    EXPECT_EQ(other->GetState(), 6);
    EXPECT_FLOAT_EQ(other->GetScore(), 1.0f);

    view->PlayKey(view->KeyForChar('i'));
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_EQ(view->GetWrongLetters(), 7);
    EXPECT_FLOAT_EQ(view->GetScore(), 0.0f);
    // Leaving a lost exercise does not change its score of 0.
    view->Leave();
    EXPECT_FLOAT_EQ(view->GetScore(), 0.0f);

    auto given = Open("[Type4]\nTEXT=ab\n", "Type4.006");
    given->PlayKey(given->KeyForChar('a'));
    // Finish on a word begun but not solved ends in state 5, like a loss, and counts no check.
    given->OnFinish();
    EXPECT_EQ(given->GetState(), 5);
    EXPECT_EQ(given->GetChecks(), 0);
}

TEST_F(HiddenWordTab, AMaskHidesOnlyWhatItHides) {
    auto view = Open("[Type4]\nTEXT=a return\nMASK=a r_t_rn\n");
    // The allowance goes by the places the mask hides, here the e and the u at 100 each, not by
    // the length of the text.
    EXPECT_EQ(view->GetTimeAllowance(), 200u);
    view->PlayKey(view->KeyForChar('e'));
    EXPECT_EQ(view->Game().m_mask, CString("a ret_rn"));
    // The u fills the last hidden place, so the word is solved without the letters that were
    // visible from the start.
    view->PlayKey(view->KeyForChar('u'));
    EXPECT_EQ(view->GetState(), 6);
}

TEST_F(HiddenWordTab, AFileWithoutTextIsRefused) {
    bool thrown = false;
    try {
        Open("[Type4]\nTITLE=x\n");
    } catch (CUserException* e) {
        // The exception is caught by pointer, so this handler has to release it.
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

TEST_F(HiddenWordTab, TheHistoryRecordRoundTripsAndIsBounded) {
    auto view = Open("[Type4]\nTITLE=t\nTEXT=ab\nLETTERS=\xC9\n");
    view->PlayKey(view->KeyForChar('a'));
    view->PlayKey(view->KeyForChar('z'));
    const std::string base = Archived([&](CArchive& ar) { view->CTypeBase::Serialize(ar); });
    const std::string bytes = Archived([&](CArchive& ar) { view->Serialize(ar); });
    // One byte for each key, 1 while it can still be played. Keys 0 and 25 are the a and z played
    // above; key 26 is the extra letter.
    std::string available(27, '\1');
    available[0] = 0;
    available[25] = 0;
    // After the base part come the key count in two bytes, low byte first, the availability bytes,
    // the answer, the mask, the quoted hint, the extra letters and the wrong count, which is 1 for
    // the z.
    EXPECT_EQ(bytes, base + Bytes({27, 0}) + available + Str("ab") + Str("a_") + Str("\"t\"") + Str("\xC9") + U32(1));

    CType4 back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.Game().m_mask, CString("a_"));
    EXPECT_EQ(back.GetWrongLetters(), 1);
    EXPECT_FALSE(back.Game().IsAvailable(0));
    // Key 26 exists only if the extra letter was read back along with the 26 others.
    EXPECT_TRUE(back.Game().IsAvailable(26));

    // Eight wrong letters, or keys that do not match the letters: refused.
    for (const std::string& tail :
         {Bytes({27, 0}) + available + Str("ab") + Str("a_") + Str("t") + Str("\xC9") + U32(8),
          Bytes({26, 0}) + available.substr(1) + Str("ab") + Str("a_") + Str("t") + Str("\xC9") + U32(1)}) {
        // Seven wrong letters end a game, so 8 cannot be a real count. The second tail is
        // consistent in itself, with 26 keys and 26 bytes, but one extra letter calls for 27.
        CType4 damaged;
        EXPECT_EQ(ArchiveCause([&] { LoadFrom(base + tail, [&](CArchive& ar) { damaged.Serialize(ar); }); }),
                  CArchiveException::badIndex);
    }
}

}  // namespace
}  // namespace kestrova::test
