// The recognition database the kit writes: the dialogue vocabulary names
// every answer part as the course names it, exercises answered by voice get
// their own vocabularies, and the engine's own readers find all of it.
#include <gtest/gtest.h>

#include "core/course/course_file.h"
#include "core/storage/packed_folder.h"
#include "platform/fs/windows_path.h"
#include "platform/speech/asr_database.h"
#include "tests/support/temp_folder.h"
#include "tools/kit/course_folder.h"
#include "tests/tools/kit/sample_build.h"
#include "tools/kit/kit_build.h"
#include "tools/kit/output_files.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;
using Phrases = std::vector<std::pair<std::string, std::string>>;

// Checks the recognition vocabularies at two levels. The first test makes them straight from a
// small course text and compares names and transcripts, which this helper turns into plain pairs
// in their order. The suite after it builds the whole sample once into a shared folder, unpacks
// the course's engine folder and reads it with the engine's readers, then holds the dialogue
// phrases against the course file, part by part.
Phrases pairs(const std::vector<speech::Phrase>& phrases) {
    Phrases out;
    for (const auto& p : phrases) out.push_back({p.name, p.transcript});
    return out;
}

TEST(RecognitionVocabulariesTest, DialogPartsAndExercisesAnsweredByVoice) {
    const auto source = parse_course_source(R"({
      "folder": "ANG10003", "language": "ANG", "level": 1, "number": 3, "title1": "T", "created": 0, "modified": 0,
      "voices": { "course": "en-gb", "computer": "en-us" },
      "dialogues": [ { "name": "d", "lessons": [
        { "id": "a", "question": "Tea?", "answers": [
            { "parts": ["Tea,", "please."], "next": "b" },
            { "parts": ["No, thanks."], "next": "end" } ] },
        { "id": "b", "question": "Milk?", "answers": [ { "parts": ["Yes, café au lait."], "next": "end" } ] } ] } ],
      "exercises": {
        "2": [ { "steps": [1], "keys": [["RECO", "1"], ["PART1", "shown"], ["RECOPART1", "A cup"],
                                        ["RECOPART2", "of tea"], ["RECOPART3", "please"]] } ],
        "7": [ { "steps": [1], "keys": [["RECO", "0"], ["TEXT", "A _ tea"], ["PART1", "hot"], ["PART2", "cold"]] },
               { "steps": [2], "keys": [["RECO", "1"], ["TEXT", "A _ day"], ["PART1", "nice"], ["PART2", "bad"]] } ],
        "9": [ { "steps": [2], "keys": [["RECO", "2"], ["SRC", "x"], ["DEST1", "train"], ["DEST2", "bag"]] } ]
      } })",
                                            "test");
    const auto vocabularies = recognition_vocabularies(source);
    // DIALOG, the type 2 exercise, the second type 7 exercise and the type 9 exercise. The first
    // type 7 exercise has RECO 0 and gets no vocabulary.
    ASSERT_EQ(vocabularies.size(), 4u);
    EXPECT_EQ(vocabularies[0].name, "DIALOG");
    // A phrase name is three digits of lesson, one of answer and one of part: "00112" is lesson 1,
    // answer 1, part 2. The transcript holds the accented letter as the single byte E9, not as
    // UTF-8.
    EXPECT_EQ(pairs(vocabularies[0].phrases), (Phrases{{"00111", "Tea,"},
                                                            {"00112", "please."},
                                                            {"00121", "No, thanks."},
                                                            {"00211", "Yes, caf\xE9 au lait."}}));
    EXPECT_EQ(vocabularies[1].name, "type2.001");
    EXPECT_EQ(pairs(vocabularies[1].phrases),
              (Phrases{{"1", "A cup"}, {"2", "of tea"}, {"3", "please"}, {"123", "A cup of tea please"}}))
        << "the voice parts, not the shown ones, and the whole sentence in order";
    EXPECT_EQ(vocabularies[2].name, "type7.002") << "numbered among all exercises of the type";
    EXPECT_EQ(pairs(vocabularies[2].phrases), (Phrases{{"1", "nice"}, {"2", "bad"}}));
    // The number is the exercise's place within its type, not its lesson step: this one belongs to
    // step 2 and is still 001. RECO 2 asks for a vocabulary just as 1 does, and SRC gives no
    // phrase.
    EXPECT_EQ(vocabularies[3].name, "type9.001");
    EXPECT_EQ(pairs(vocabularies[3].phrases), (Phrases{{"1", "train"}, {"2", "bag"}}));
}

// The tests of this suite share one built sample, since a build covers all courses and the program
// folder. They add files to the folder, such as the unpacked "asr", so a new test must not reuse
// that name for something else.
class SampleRecognitionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        out = new test::TempFolder;
        build_sample(sample_paths_in(*out));
    }
    static void TearDownTestSuite() { delete out; }
    // The name is written in full because fs here stands for std::filesystem, not for the
    // program's own fs namespace.
    static std::string windows(const fs::path& p) { return kestrova::fs::to_windows_path(p.string()); }
    static test::TempFolder* out;
};
test::TempFolder* SampleRecognitionTest::out = nullptr;

// The engine folder is filled the way the player fills it, then read with
// the engine's own readers; every answer part of the course file has its
// phrase, under the name the course gives it.
TEST_F(SampleRecognitionTest, EngineFindsEveryAnswerPartOfTheCourse) {
    const fs::path course = out->path() / "courses/ANG10001";
    CPackedFolder packed;
    // Extract answers 0 when it succeeds; without the unpacked folder the readers below have
    // nothing to open.
    ASSERT_EQ(packed.Extract(windows(course / "ASR32.RES").c_str(), windows(out->path() / "asr").c_str()), 0);
    // The readers get the folder with its closing backslash.
    const std::string engine = windows(out->path() / "asr") + "\\";
    const auto dialog = speech::read_vocabulary(engine, "DIALOG");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(speech::database_language(engine), "en-GB");
    EXPECT_TRUE(speech::language_recognised(speech::database_language(engine)));
    // Found at 0 means that the file starts with this section, not merely that it holds it
    // somewhere.
    EXPECT_EQ(out->read("asr/Asr.ini").find("[User]\r\nName=ANG10001\r\n"), 0u);

    CBaseCours file(9);
    file.SetPath(CString(windows(course / "cours.qv").c_str()));
    ASSERT_NE(file.Load(), 0u);
    // One running index over all lessons, answers and parts, raised only in the innermost loop. It
    // ties the order of the DIALOG phrases to the order of the course file, whose lessons, answers
    // and parts all count from 1.
    size_t parts = 0;
    for (WORD l = 1; l <= file.GetLessonCount(); ++l)
        for (WORD a = 1; a <= file.GetAnswerCount(l); ++a)
            for (WORD p = 1; p <= file.GetPartCount(l, a); ++p, ++parts) {
                // Checked before the phrase is read, since a vocabulary that is too short would
                // otherwise be indexed past its end.
                ASSERT_LT(parts, dialog->size());
                EXPECT_EQ((*dialog)[parts].name, std::string(file.GetVocabularyPath(l, a, p, 0)));
                EXPECT_EQ((*dialog)[parts].transcript, std::string(file.GetPartText(l, a, p)));
            }
    // The loop proves that every part has its phrase; this proves that no phrase is left over.
    EXPECT_EQ(parts, dialog->size());
    // The sample's ordering and picture exercises are answered by voice.
    for (const char* name : {"type2.001", "type9.001"}) {
        const auto v = speech::read_vocabulary(engine, name);
        ASSERT_TRUE(v) << name;
        EXPECT_FALSE(v->empty()) << name;
    }
    EXPECT_FALSE(speech::read_vocabulary(engine, "type7.001")) << "its RECO is 0";
}

TEST_F(SampleRecognitionTest, ProgramFolderRegistersTheDefaultEngineFolder) {
    EXPECT_EQ(speech::resolve_database_folder(windows(out->path() / "bundle"), "QV"), "K:\\ASR\\");
    // A name that is not registered answers an empty string, so the first result really comes from
    // the "QV" entry.
    EXPECT_EQ(speech::resolve_database_folder(windows(out->path() / "bundle"), "OTHER"), "");
}

}  // namespace
}  // namespace kestrova::kit
