/*
 * Exercises glossary loading, lookup by context, playback and recognition data against small files
 * built in memory. SetUp fills the in-memory files but writes nothing, so a test calls Write with
 * a course name and then Load before it queries the glossary. Words, forms and links refer to one
 * another by record index, and -1 stands for no match in the lookups. The deliberately incomplete
 * records made in SetUp drive the negative expectations in the tests.
 */
#include "core/course/glossary.h"

#include <gtest/gtest.h>

#include "core/config/context.h"
#include "tests/core/course/glossary_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::append16;
using kestrova::test::append32;
using kestrova::test::GlossaryFiles;

class GlossaryTest : public ::testing::Test {
protected:
    // The three words get indexes 0, 1 and 2 in the order added, and the letter table and
    // expectations depend on that order. The numbers after each text are the sound's start and end
    // and the size of the recognition data.
    void SetUp() override {
        maison = files.word("maison {f}", 100, 900, 4);
        chat = files.word("chat  ", 900, 900, 4);    // no sound
        // The literal is split because a hex escape takes in every hex digit after it, so the "a"
        // of "ami" would otherwise become part of the escape.
        tiny = files.word("l\x92" "ami", 0, 50, 0);  // no recognition data
        // The explicit length 5 keeps the NULs that separate the three forms; built from the plain
        // literal, the string would end after "a".
        form = files.form(std::string("a\0b\0c", 5), static_cast<WORD>(maison));
        files.link(0x00000200, static_cast<WORD>(maison), static_cast<WORD>(form));
        // 0xFFFF in the form field means that the word has no form, which the lookup reports as
        // -1.
        files.link(0x00000300, static_cast<WORD>(chat), 0xFFFF);
        files.link(0x00000400, 500, 700);  // indexes past the records
        files.letter('c', 1);  // no letter before word 1
        files.letter('m', 2);
    }
    // Copies the fixture's current bytes under the given name, so changes to the files count only
    // if made before this call. The sound and recognition files are named Tout whatever the
    // course.
    void Write(const std::string& name) {
        for (auto [ext, bytes] : {std::pair{".txt", &files.txt}, {".wrd", &files.wrd}, {".mot", &files.mot},
                                  {".sup", &files.sup}, {".idx", &files.idx}})
            folder.write("Glossary/" + name + ext, *bytes);
        folder.write("Glossary/Tout.wav", "RIFF");
        folder.write("Glossary/Tout.ctx", "ctx1ctx2");
    }
    CString Folder() const { return CString(folder.str().c_str()); }

    kestrova::test::TempFolder folder;
    GlossaryFiles files;
    CGlossaire glossary;
    int maison = 0, chat = 0, tiny = 0, form = 0;
};

// Load falls back from the course's own files to the Default set, and m_state tells which was
// found: 0 for none, 1 for Default, 2 for the named course.
TEST_F(GlossaryTest, NamedDefaultOrNone) {
    EXPECT_EQ(glossary.Load(Folder(), "FRA", 0), 0);
    EXPECT_EQ(glossary.m_state, 0u);
    Write("Default");
    EXPECT_EQ(glossary.Load(Folder(), "ANG", 0), 1);
    EXPECT_EQ(glossary.m_strName, "Default");
    EXPECT_EQ(glossary.m_state, 1u);
    Write("FRA");
    EXPECT_EQ(glossary.Load(Folder(), "FRA", 0), 1);
    EXPECT_EQ(glossary.m_state, 2u);
    // The same course again reads nothing: a changed file is not seen.
    folder.write("Glossary/FRA.mot", "");
    // The name differs only in case, so it counts as the loaded course: three words remain
    // although the .mot file is now empty.
    EXPECT_EQ(glossary.Load(Folder(), "fra", 0), 1);
    EXPECT_EQ(glossary.m_words.size(), 3u);
}

TEST_F(GlossaryTest, TextsLinksAndLetters) {
    Write("CHT");
    ASSERT_EQ(glossary.Load(Folder(), "CHT", 0), 1);
    // The stored text is "maison {f}"; the braced part and the space before it are dropped, just
    // as trailing spaces are for "chat".
    EXPECT_EQ(glossary.GetMotText(maison), "maison");
    EXPECT_EQ(glossary.GetMotText(chat), "chat");
    EXPECT_EQ(glossary.GetMotText(3), "");
    EXPECT_EQ(glossary.GetFormeNeutreText(form), "maison");
    EXPECT_EQ(glossary.GetFormeNeutreForms(form), "a\xA1\x41" "b\xA1\x41" "c");
    EXPECT_EQ(glossary.FindWordOfContext(0x200), maison);
    EXPECT_EQ(glossary.FindFormOfContext(0x200), form);
    EXPECT_EQ(glossary.FindFormOfContext(0x300), -1);
    EXPECT_EQ(glossary.FindWordOfContext(0x400), -1);  // a word index past the words is none
    EXPECT_EQ(glossary.FindFormOfContext(0x400), -1);
    EXPECT_EQ(glossary.FindWordOfContext(0x250), -1);
    EXPECT_EQ(glossary.GetLetterOfWord(0), -1);  // before the first letter's first word
    EXPECT_EQ(glossary.GetLetterOfWord(1), 0);
    EXPECT_EQ(glossary.GetLetterOfWord(2), 1);
    EXPECT_EQ(glossary.GetLetterOfWord(3), -1);
    // Texts must read the same whether or not the buffer is loaded.
    glossary.LoadTextBuffer();
    ASSERT_NE(glossary.m_textBuffer, nullptr);
    EXPECT_EQ(glossary.GetMotText(maison), "maison");
    glossary.ReleaseTextBuffer();
}

TEST_F(GlossaryTest, FormsJoinWithCommas) {
    Write("FRA");
    ASSERT_EQ(glossary.Load(Folder(), "FRA", 0), 1);
    EXPECT_EQ(glossary.GetFormeNeutreForms(form), "a, b, c");
}

TEST_F(GlossaryTest, AvailabilityOfWordsAndForms) {
    Write("FRA");
    ASSERT_EQ(glossary.Load(Folder(), "FRA", 0), 1);
    // Starts at -2, which is neither an index nor the -1 for no match, so a call that leaves it
    // untouched shows up.
    int word = -2;
    CContexte linked(0x200u);
    EXPECT_TRUE(glossary.IsWordAvailable(&linked, &word));
    EXPECT_EQ(word, maison);
    CContexte silent(0x300u);
    // A word needs both a sound and recognition data to be available. The index is still reported
    // when one is missing, here the sound and further down, for tiny, the data.
    EXPECT_FALSE(glossary.IsWordAvailable(&silent, &word));
    EXPECT_EQ(word, chat);
    CContexte byText;
    byText.SetText("MAISON");
    EXPECT_TRUE(glossary.IsWordAvailable(&byText, &word));
    EXPECT_EQ(word, maison);
    // Course charset 0: the typographic apostrophe matches the plain one.
    CContexte apostrophe(0x200u);
    apostrophe.SetText("maison");
    EXPECT_TRUE(glossary.IsWordAvailable(&apostrophe, &word));
    CContexte noData;
    noData.SetText("L\x92" "AMI");
    EXPECT_FALSE(glossary.IsWordAvailable(&noData, &word));
    EXPECT_EQ(word, tiny);
    CContexte outOfRange;
    outOfRange.SetGlossaryIndex(99);
    EXPECT_FALSE(glossary.IsWordAvailable(&outOfRange, &word));

    int f = -2;
    EXPECT_TRUE(glossary.IsFormAvailable(&linked, &f));
    EXPECT_EQ(f, form);
    EXPECT_FALSE(glossary.IsFormAvailable(&silent, &f));  // a linked word without a form
    CContexte head;
    // No link is involved here: the form is found through its head word, maison.
    head.SetGlossaryIndex(maison);
    EXPECT_TRUE(glossary.IsFormAvailable(&head, &f));
    CContexte bad(0x400u);
    EXPECT_FALSE(glossary.IsFormAvailable(&bad, &f));
}

TEST_F(GlossaryTest, SoundsAndRecognitionData) {
    Write("FRA");
    ASSERT_EQ(glossary.Load(Folder(), "FRA", 0), 1);
    EXPECT_EQ(glossary.PlayWord(chat), 0);  // start equals end
    struct PlayedRanges : kestrova::GlossarySoundHost {
        void PlayRange(const CString&, DWORD start, DWORD length, int) override { played.emplace_back(start, length); }
        std::vector<std::pair<DWORD, DWORD>> played;
    } ranges;
    kestrova::SetGlossarySoundHost(&ranges);
    EXPECT_EQ(glossary.PlayWord(maison), 1);
    // The host is a local object, so it is uninstalled before any ASSERT can leave the test early.
    kestrova::SetGlossarySoundHost(nullptr);
    const auto& played = ranges.played;
    ASSERT_EQ(played.size(), 1u);
    // The range is passed as start and length: 900 - 100 = 800.
    EXPECT_EQ(played[0], std::make_pair(DWORD{100}, DWORD{800}));
    EXPECT_EQ(glossary.CreateWordSound(maison), nullptr);  // no sound class installed

    // A null buffer asks for the size needed, 4 bytes of data plus a terminator; the second call
    // returns the 4 bytes copied.
    EXPECT_EQ(glossary.ReadContextText(maison, nullptr), 5);
    char data[5];
    EXPECT_EQ(glossary.ReadContextText(maison, data), 4);
    EXPECT_STREQ(data, "ctx1");
}

TEST_F(GlossaryTest, TextRangesPastTheFileAreClipped) {
    GlossaryFiles bad;
    bad.word("ok", 0, 10, 1);
    append32(bad.mot, 1000000);  // a second word whose text lies past the file
    append16(bad.mot, 60000);
    // Offset, length and these 22 zeros make a 28-byte record (4 + 2 + 22), so the three bytes
    // added next cannot form a third word.
    bad.mot += std::string(22, '\0');
    bad.mot += "xyz";  // a remainder shorter than a record is ignored
    files = bad;
    Write("FRA");
    ASSERT_EQ(glossary.Load(Folder(), "FRA", 0), 1);
    EXPECT_EQ(glossary.m_words.size(), 2u);
    EXPECT_EQ(glossary.GetMotText(1), "");
    glossary.LoadTextBuffer();
    EXPECT_EQ(glossary.GetMotText(1), "");
    EXPECT_EQ(glossary.GetMotText(0), "ok");
}

}  // namespace
