// The course database as the kit writes it, unpacked as the wrapper does,
// read back as the engine does; and vocabulary files that are not.
#include "platform/speech/asr_database.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/storage/packed_folder.h"
#include "platform/speech/asr_database_writer.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

using namespace kestrova::speech;

// Takes the database the whole way round: packed in memory, written to a file, extracted to a
// folder and read from there.
TEST(AsrDatabase, WrittenDatabaseUnpacksAndReadsBack) {
    TempFolder dir;
    std::vector<CourseVocabulary> vocs = {
        {"DIALOG", {{"00111", "I would like a cup of tea"}, {"00121", "A glass of water, please"}}},
        {"type2.005", {{"1", "one"}, {"2", "two"}}}};
    auto bytes = packed_course_database("ANG10001", "en-US", vocs, {{"kestrova", "K EH S T R OW V AH"}});
    ASSERT_FALSE(bytes.empty());
    std::string packed(bytes.begin(), bytes.end());
    dir.write("ASR32.RES", packed);
    CPackedFolder folder;
    ASSERT_EQ(folder.Extract((dir.str() + "ASR32.RES").c_str(), (dir.str() + "asr").c_str()), 0);
    std::string db = dir.str() + "asr/";
    // Written as DIALOG and asked for in small letters; TYPE2.005 below goes the other way, so
    // names match whatever their case.
    auto dialog = read_vocabulary(db, "dialog");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->size(), 2u);
    // Index 1 also shows that the phrases keep the order they were written in.
    EXPECT_EQ((*dialog)[1].name, "00121");
    EXPECT_EQ((*dialog)[1].transcript, "A glass of water, please");
    ASSERT_TRUE(read_vocabulary(db, "TYPE2.005"));
    EXPECT_EQ(database_language(db), "en-US");
    // Throws if no word was read, rather than reading past an empty list.
    EXPECT_EQ(read_extra_words(db).at(0).first, "kestrova");
}

// Refusal is an empty result. The three texts are a tab in a phrase name, where the tab separates
// name from text; a path in a vocabulary name; and a line break in the first argument.
TEST(AsrDatabase, WriterRefusesTextsThatWouldBreakALine) {
    EXPECT_TRUE(packed_course_database("ANG10001", "en-US", {{"DIALOG", {{"0\t1", "x"}}}}).empty());
    EXPECT_TRUE(packed_course_database("ANG10001", "en-US", {{"..\\x", {{"1", "x"}}}}).empty());
    EXPECT_TRUE(packed_course_database("ANG\r\n", "en-US", {}).empty());
}

TEST(AsrDatabase, VocabularyParsing) {
    struct Case {
        const char* text;
        // Kept apart from 0, since an empty file is a valid vocabulary without phrases.
        int phrases;  // -1: refused
    } cases[] = {
        {"00111\tone two\r\n00121\tthree\r\n", 2},
        {"; comment\r\n\r\n00111\tone\n", 1},
        {"00111 one\r\n", -1},
        {"\tone\r\n", -1},
        {"00111\t \r\n", -1},
        {"", 0},
    };
    // Comments, blank lines and bare line feeds are accepted, but one line with no tab, no name or
    // a blank text refuses the whole vocabulary.
    for (const auto& c : cases) {
        auto v = parse_vocabulary(c.text);
        EXPECT_EQ(v ? static_cast<int>(v->size()) : -1, c.phrases) << c.text;
    }
    EXPECT_FALSE(parse_vocabulary(std::string(2u << 20, 'a')));
}

// Letter case does not matter, but a well-formed tag is not enough: French is turned down too.
TEST(AsrDatabase, LanguagesThatRecognise) {
    EXPECT_TRUE(language_recognised("en-US"));
    EXPECT_TRUE(language_recognised("EN-gb"));
    EXPECT_FALSE(language_recognised("fr-FR"));
    EXPECT_FALSE(language_recognised("eng"));
}

}  // namespace
}  // namespace kestrova::test
