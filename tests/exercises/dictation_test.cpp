// The dictation tab without a window: the first listening, sentences closed
// by typing, Check and Finish counting tries, the score, the per-sentence
// result entries and the history record.
#include "exercises/dictation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "platform/afx/afx.h"
#include "platform/registry/registry.h"
#include "tests/exercises/archive_bytes.h"
#include "tests/exercises/support/tab_fixture.h"
#include "tracking/exercise_content.h"

namespace kestrova::test {
namespace {

// The student's typing stands in for the edit box.
class Dictation : public CType5 {
public:
    void Type(const char* text) {
        m_strTyped = text;
        OnEditUpdate();
    }
    void Set(const char* text) { m_strTyped = text; }
};

// Sounds the player refuses (not wave files): the sentences stay silent.
const char kTwo[] =
    "[Type5]\nPART1=one.wav\nPART2=two.wav\nLETTERS=\xE9\n"
    "[PART1]\nTEXT1=The train leaves.\n[PART2]\nTEXT1=A ticket, please.\nTEXT2=One ticket, please.\n";

class DictationTab : public TabFixture {
protected:
    DictationTab() : TabFixture("Dictation") {}
    void SetUp() override {
        TabFixture::SetUp();
        folder_.write("EXERCICE/WAV/one.wav", "not a wave");
        folder_.write("EXERCICE/WAV/two.wav", "not a wave");
    }
    std::unique_ptr<Dictation> Open(const std::string& body) {
        return OpenTab<Dictation>("EXERCICE/Type5.001", body);
    }
};

TEST_F(DictationTab, ListenTypeCheckAndFinishScoreEverySentence) {
    auto view = Open(kTwo);
    ASSERT_EQ(view->Sentences().size(), 2u);
    EXPECT_EQ(view->GetTimeAllowance(), 2000u + 75u * 17u + 75u * 17u);
    EXPECT_EQ(view->GetPhase(), CType5::kNotStarted);

    // The first listening: each sentence in turn, then all heard.
    view->Activate();
    view->OnListen();
    EXPECT_EQ(view->GetPlayAllIndex(), 0);
    view->OnTimer(1);
    EXPECT_EQ(view->GetPlayAllIndex(), 1);
    view->OnTimer(1);
    EXPECT_EQ(view->GetPhase(), CType5::kAllHeard);

    view->OnNextSentence();
    EXPECT_EQ(view->GetCurrentSentence(), 0);
    EXPECT_EQ(view->GetPhase(), CType5::kDictating);
    EXPECT_EQ(view->GetState(), 3);
    // Typing compares without counting; Check counts a wrong try.
    view->Type("the train");
    EXPECT_EQ(view->GetCurrentSentence(), 0);
    view->OnDictationCheck();
    EXPECT_EQ(view->Sentences()[0]->m_nWrongTries, 1);
    // The lenient comparison takes case; typed, the sentence still waits
    // for its final stop (Check would take it without).
    view->Type("the train leaves");
    EXPECT_EQ(view->GetCurrentSentence(), 0);
    view->Type("the train leaves.");
    EXPECT_EQ(view->GetCurrentSentence(), 1);
    EXPECT_TRUE(view->Sentences()[0]->m_bCorrect);

    // Finish gives the second sentence up, counting its try.
    view->Set("A ticket");
    view->OnDictationFinish();
    EXPECT_EQ(view->GetPhase(), CType5::kDone);
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_FALSE(view->Sentences()[1]->m_bCorrect);
    EXPECT_EQ(view->Sentences()[1]->m_nWrongTries, 1);
    EXPECT_FLOAT_EQ(view->GetScore(), 0.5f);
    EXPECT_EQ(view->GetChecks(), 2);
    EXPECT_TRUE(view->IsSolved());
    EXPECT_TRUE(view->IsSolutionShown());

    std::unique_ptr<SuiviExo> content(view->CreateSuiviExo());
    auto* dictation = dynamic_cast<SuiviExo5*>(content.get());
    ASSERT_NE(dictation, nullptr);
    ASSERT_EQ(dictation->m_sentences.size(), 2u);
    EXPECT_EQ(std::string(dictation->m_sentences[1].GetString()), "A ticket, please.");
}

TEST_F(DictationTab, EverySentenceRightSolves) {
    auto view = Open(kTwo);
    view->OnNextSentence();
    view->Type("The train leaves.");
    view->Type("one ticket please.");
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f);
    EXPECT_EQ(view->GetChecks(), 0);
    // The second accepted line is the one shown in the results.
    EXPECT_EQ(std::string(view->Sentences()[1]->GetAcceptedLine().GetString()), "One ticket, please.");
}

TEST_F(DictationTab, FinishAfterTheTimeRanOutClosesEverySentenceLeft) {
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", 1);
    auto view = Open("[Type5]\nPART1=one.wav\nPART2=two.wav\nPART3=one.wav\n"
                     "[PART1]\nTEXT1=a b\n[PART2]\nTEXT1=c d\n[PART3]\nTEXT1=e f\n");
    view->OnNextSentence();
    view->Type("a b");
    EXPECT_EQ(view->GetCurrentSentence(), 1);
    view->SetElapsed(view->GetLimit() + 1);
    ASSERT_TRUE(view->IsTimeOver());
    view->Set("c");
    view->OnDictationFinish();
    EXPECT_EQ(view->GetPhase(), CType5::kDone);
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_EQ(view->GetCorrectCount(), 1);
    EXPECT_EQ(view->GetFailedCount(), 2);
    EXPECT_FLOAT_EQ(view->GetScore(), 1.0f / 3.0f);
    // Only the sentence being typed counted a try.
    EXPECT_EQ(view->Sentences()[1]->m_nWrongTries, 1);
    EXPECT_EQ(view->Sentences()[2]->m_nWrongTries, 0);
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", 0);
}

TEST_F(DictationTab, SixSentencesAtMostAndAnEmptyPartEndsThem) {
    std::string seven = "[Type5]\n";
    for (int i = 1; i <= 7; ++i) seven += "PART" + std::to_string(i) + "=one.wav\n";
    EXPECT_EQ(Open(seven)->Sentences().size(), 6u);
    EXPECT_EQ(Open("[Type5]\nPART1=one.wav\nPART2=two.wav\nPART3=\nPART4=one.wav\n")->Sentences().size(), 2u);
    bool thrown = false;
    try {
        Open("[Type5]\nPART2=one.wav\n");
    } catch (CUserException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

TEST_F(DictationTab, TheHistoryRecordRoundTripsAndIsBounded) {
    auto view = Open(kTwo);
    view->OnNextSentence();
    view->Set("The tr");
    const std::string bytes = Archived([&](CArchive& ar) { view->Serialize(ar); });
    Dictation back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetCurrentSentence(), 0);
    EXPECT_EQ(back.GetPhase(), CType5::kDictating);
    EXPECT_EQ(std::string(back.TypedText().GetString()), "The tr");
    ASSERT_EQ(back.Sentences().size(), 2u);
    EXPECT_EQ(back.Sentences()[1]->m_lines.GetSize(), 2);

    // Seven sentences: refused.
    const std::string base = Archived([&](CArchive& ar) { view->CTypeBase::Serialize(ar); });
    Dictation damaged;
    EXPECT_EQ(ArchiveCause([&] { LoadFrom(base + U32(7), [&](CArchive& ar) { damaged.Serialize(ar); }); }),
              CArchiveException::badIndex);
}

}  // namespace
}  // namespace kestrova::test
