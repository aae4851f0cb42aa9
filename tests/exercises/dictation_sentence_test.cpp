#include "exercises/dictation_sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/message_box.h"
#include "tests/platform/media/audio_fixture.h"
#include "tests/support/temp_folder.h"

#include "tests/exercises/archive_bytes.h"

namespace {

using kestrova::test::Archived;
using kestrova::test::ArchiveCause;
using kestrova::test::LoadFrom;
using kestrova::test::Str;
using kestrova::test::U32;

// "Je suis allé à la gare." in code page 1252: 23 characters.
const char* const kGare = "Je suis all\xE9 \xE0 la gare.";

struct Judged {
    const char* name;
    const char* typed;
    int level;
    int result;
};

class OneLineTest : public ::testing::TestWithParam<Judged> {};

TEST_P(OneLineTest, JudgesTheTypedText) {
    CUneDictee sentence;
    sentence.AddAcceptedLine(kGare);
    const Judged& c = GetParam();
    EXPECT_EQ(sentence.CheckAnswer(c.typed, c.level, TRUE), c.result);
    EXPECT_EQ(sentence.m_bCorrect, c.result == -1);
    EXPECT_EQ(sentence.m_nWrongTries, c.result == -1 ? 0 : 1);
    EXPECT_EQ(sentence.m_strAnswer, CString(c.typed));
}

constexpr int S = CUneDictee::kStrict;
constexpr int L = CUneDictee::kLenient;

INSTANTIATE_TEST_SUITE_P(
    Sentences, OneLineTest,
    ::testing::Values(
        Judged{"StrictSame", "Je suis all\xE9 \xE0 la gare.", S, -1},
        Judged{"StrictCase", "je suis all\xE9 \xE0 la gare.", S, 0},
        Judged{"StrictNoStop", "Je suis all\xE9 \xE0 la gare", S, 22},
        Judged{"StrictDoubledBlank", "Je  suis all\xE9 \xE0 la gare.", S, 3},
        Judged{"StrictBlanksAroundTrimmed", "  Je suis all\xE9 \xE0 la gare. ", S, -1},
        Judged{"StrictLineBreakIsOneBlank", "Je suis\r\nall\xE9 \xE0 la gare.", S, -1},
        Judged{"LenientCase", "JE SUIS ALL\xC9 \xC0 LA GARE.", L, -1},
        Judged{"LenientNoStop", "Je suis all\xE9 \xE0 la gare", L, -1},
        Judged{"LenientDoubledBlank", "Je  suis all\xE9 \xE0 la gare.", L, -1},
        Judged{"LenientCommasAndHyphens", "Je, suis - all\xE9, \xE0 la -gare", L, -1},
        Judged{"LenientBlanksAround", "   je suis all\xE9 \xE0 la gare.\t", L, -1},
        Judged{"LenientLineBreak", "Je suis\r\nall\xE9 \xE0 la gare.", L, -1},
        Judged{"LenientAccentStillWrong", "Je suis alle \xE0 la gare.", L, 11},
        Judged{"LeadingBlanksCount", "   Je suis alle \xE0 la gare.", L, 14},
        Judged{"TypedStopsShort", "Je suis", L, 7},
        Judged{"TypedGoesOn", "Je suis all\xE9 \xE0 la gare maintenant", L, 23},
        Judged{"ShorterWord", "Je sui all\xE9", L, 6},
        Judged{"Empty", "", L, 0}),
    [](const ::testing::TestParamInfo<Judged>& info) { return std::string(info.param.name); });

TEST(DictationSentence, SeveralLinesKeepTheFurthestAndTheFirstThatReachedIt) {
    CUneDictee sentence;
    sentence.AddAcceptedLine(" Il pleut. ");
    sentence.AddAcceptedLine("Il pleut beaucoup.");
    sentence.AddAcceptedLine("Il pleut beaucoup!");
    EXPECT_EQ(sentence.GetAcceptedLine(), CString("Il pleut."));  // trimmed

    EXPECT_EQ(sentence.CheckAnswer("Il pleut beaucoup trop", L, TRUE), 18);
    EXPECT_EQ(sentence.m_nBestLine, 1);
    EXPECT_EQ(sentence.GetAcceptedLine(), CString("Il pleut beaucoup."));

    // Any one line accepting is enough; it becomes the best line.
    EXPECT_EQ(sentence.CheckAnswer("il pleut", L, TRUE), -1);
    EXPECT_EQ(sentence.m_nBestLine, 0);
    EXPECT_EQ(sentence.CheckAnswer("Il pleut beaucoup!", S, TRUE), -1);
    EXPECT_EQ(sentence.m_nBestLine, 2);
}

TEST(DictationSentence, WrongTriesGrowOnlyOnCountedFailures) {
    CUneDictee sentence;
    sentence.AddAcceptedLine("Bonjour.");
    sentence.CheckAnswer("Bon", L, FALSE);
    EXPECT_EQ(sentence.m_nWrongTries, 0);
    sentence.CheckAnswer("Bon", L, TRUE);
    EXPECT_EQ(sentence.m_nWrongTries, 1);
    sentence.CheckAnswer("bonjour", L, TRUE);
    EXPECT_EQ(sentence.m_nWrongTries, 1);
    EXPECT_TRUE(sentence.m_bCorrect);
    // The next comparison starts by clearing the flag.
    sentence.CheckAnswer("bonsoir", L, FALSE);
    EXPECT_FALSE(sentence.m_bCorrect);
    EXPECT_EQ(sentence.m_nWrongTries, 1);
}

TEST(DictationSentence, WithoutAcceptedLinesAnythingIsAccepted) {
    CUneDictee sentence;
    EXPECT_EQ(sentence.CheckAnswer("n'importe quoi", S, TRUE), -1);
    EXPECT_TRUE(sentence.m_bCorrect);
    EXPECT_EQ(sentence.m_nWrongTries, 0);
    EXPECT_EQ(sentence.GetAcceptedLine(), CString());
}

TEST(DictationSentence, NormalizeTextReportsTheLeadingBlanks) {
    CString text = " \t a\r\nb\rc \r\n";
    EXPECT_EQ(CUneDictee::NormalizeText(text), 3);
    EXPECT_EQ(text, CString("a b\rc"));
}

TEST(DictationSentence, DoubleByteCharactersAreNotSplitIntoWords) {
    // Katakana A is 0x83 0x41: its trail byte is an ASCII capital that must
    // neither be lowered nor end a word.
    CString text = "\x83\x41\x83\x41 x";
    EXPECT_EQ(CUneDictee::NextWord(text, 0, 932), 4);
    EXPECT_EQ(CUneDictee::CompareWords("\x83\x41 B", "\x83\x41 b", 932), -1);
    EXPECT_EQ(CUneDictee::CompareWords("\x83\x61", "\x83\x41", 932), 1);
}

TEST(DictationSentence, HistoryLayoutAndRoundTrip) {
    CUneDictee sentence;
    sentence.AddAcceptedLine("Oui.");
    sentence.AddAcceptedLine("Si.");
    sentence.m_strSoundPath = "C:\\C\\EXERCICE\\WAV\\A.WAV";
    sentence.CheckAnswer("Non", L, TRUE);
    const std::string bytes = Archived([&](CArchive& ar) { sentence.Serialize(ar); });
    EXPECT_EQ(bytes, std::string("\x02\x00", 2) + Str("Oui.") + Str("Si.") + U32(0) + Str("Non") + U32(1) + U32(0) +
                         Str("C:\\C\\EXERCICE\\WAV\\A.WAV"));

    CUneDictee back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.m_lines.GetSize(), 2);
    EXPECT_EQ(back.m_strAnswer, CString("Non"));
    EXPECT_EQ(back.m_nWrongTries, 1);
    EXPECT_EQ(back.m_strSoundPath, sentence.m_strSoundPath);

    // A best line past the lines is a damaged record.
    const std::string damaged = std::string("\x01\x00", 2) + Str("Oui.") + U32(1) + Str("") + U32(0) + U32(0) + Str("");
    EXPECT_EQ(ArchiveCause([&] { LoadFrom(damaged, [](CArchive& ar) { CUneDictee().Serialize(ar); }); }),
              CArchiveException::badIndex);
}

}  // namespace

namespace {

struct Code {
    const char* value;
    BOOL valid;
    char form;
    int lesson, answer, part;
};

TEST(DictationSentence, MediaCodesAndTheirFallbacks) {
    const Code codes[] = {
        {"012Q", TRUE, 'Q', 12, 0, 0},   {"012R3", TRUE, 'R', 12, 3, 0}, {"012R0", TRUE, 'Q', 12, 0, 0},
        {"012L34", TRUE, 'L', 12, 3, 4}, {"012L30", TRUE, 'R', 12, 3, 0}, {"012L00", TRUE, 'Q', 12, 0, 0},
        {"012X1", FALSE, 0, 0, 0, 0},    {"01Q", FALSE, 0, 0, 0, 0},      {"012L345", FALSE, 0, 0, 0, 0},
        {"012q", FALSE, 0, 0, 0, 0},     {"", FALSE, 0, 0, 0, 0},
    };
    for (const Code& c : codes) {
        CUneDictee::MediaCode code;
        ASSERT_EQ(CUneDictee::ParseMediaCode(c.value, code), c.valid) << c.value;
        if (!c.valid) continue;
        EXPECT_EQ(code.form, c.form) << c.value;
        EXPECT_EQ(code.lesson, c.lesson) << c.value;
        EXPECT_EQ(code.answer, c.answer) << c.value;
        EXPECT_EQ(code.part, c.part) << c.value;
    }
}

class DictationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = kestrova::set_message_box_hook([this](const kestrova::MessageBoxRequest& r) {
            messages_.push_back(r.text_id);
            return IDOK;
        });
    }
    void TearDown() override { kestrova::set_message_box_hook(previous_); }

    kestrova::test::TempFolder folder_;
    kestrova::MessageBoxHook previous_;
    std::vector<UINT> messages_;
};

TEST_F(DictationFiles, AWavSentenceReadsItsWordingsUpToTheFirstEmptyOne) {
    folder_.write("EXERCICE/WAV/PHRASE1.WAV", "RIFF");
    const std::string exo =
        folder_.write("Type5.001", "[Type5]\r\nPART1=PHRASE1.WAV\r\n[PART1]\r\nTEXT1=  Il pleut. \r\nTEXT2=Il pleut !\r\n"
                                   "TEXT4=never read\r\n")
            .string();
    CUneDictee sentence;
    ASSERT_TRUE(sentence.Load("PHRASE1.WAV", exo.c_str(), "PART1", folder_.str().c_str(), nullptr));
    ASSERT_EQ(sentence.m_lines.GetSize(), 2);
    EXPECT_EQ(sentence.m_lines[0], CString("Il pleut."));
    EXPECT_EQ(sentence.m_lines[1], CString("Il pleut !"));
    EXPECT_EQ(sentence.m_strSoundPath, CString((folder_.str() + "EXERCICE\\WAV\\PHRASE1.WAV").c_str()));
    EXPECT_TRUE(messages_.empty());
}

TEST_F(DictationFiles, AMissingWavIsReportedAndTheSentenceKeepsNothing) {
    const std::string exo = folder_.write("Type5.001", "[PART1]\r\nTEXT1=Il pleut.\r\n").string();
    CUneDictee sentence;
    EXPECT_FALSE(sentence.Load("absent.wav", exo.c_str(), "PART1", folder_.str().c_str(), nullptr));
    EXPECT_EQ(messages_, std::vector<UINT>{4718});
    EXPECT_TRUE(sentence.m_strSoundPath.IsEmpty());
    EXPECT_EQ(sentence.m_lines.GetSize(), 0);
    // Kept as the file format has it: such a sentence is right at once.
    EXPECT_EQ(sentence.CheckAnswer("anything", CUneDictee::kLenient, TRUE), -1);
}

TEST_F(DictationFiles, ABadReferenceFailsWithoutAMessage) {
    const std::string exo = folder_.write("Type5.001", "[PART1]\r\nTEXT1=Il pleut.\r\n").string();
    for (const char* value : {"", "012", "012X", "PHRASE.MP3"}) {
        CUneDictee sentence;
        EXPECT_FALSE(sentence.Load(value, exo.c_str(), "PART1", folder_.str().c_str(), nullptr)) << value;
        EXPECT_EQ(sentence.m_lines.GetSize(), 0) << value;
    }
    EXPECT_TRUE(messages_.empty());
}

}  // namespace

namespace kestrova::test {
namespace {

using DictationSound = AudioTest;

TEST_F(DictationSound, PlaysItsWholeSoundAndASoundThePlayerRefusesStaysSilent) {
    const std::vector<int16_t> samples = ramp(2000);
    const std::string good = wave_bytes(samples, 11025);
    folder.write("EXERCICE/WAV/GOOD.WAV", good);
    // The same wave declared 8-bit stereo: the player takes mono 16-bit only.
    std::string bad = good;
    bad[22] = 2;
    bad[34] = 8;
    folder.write("EXERCICE/WAV/BAD.WAV", bad);

    CUneDictee sentence;
    sentence.Play();  // no sound yet: nothing
    ASSERT_TRUE(sentence.SetSound("GOOD.WAV", folder.str().c_str(), nullptr));
    sentence.Play();
    EXPECT_EQ(output(), samples);

    CUneDictee refused;
    ASSERT_TRUE(refused.SetSound("BAD.WAV", folder.str().c_str(), nullptr));
    EXPECT_NO_THROW(refused.Play());
    EXPECT_NO_THROW(refused.Play());
    EXPECT_EQ(output(), samples);
}

}  // namespace
}  // namespace kestrova::test
