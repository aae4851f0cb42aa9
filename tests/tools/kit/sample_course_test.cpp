// The sample course is what the screens and the recogniser are tested on:
// its dialogues, answers, texts and exercises keep the shape they rely on.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tools/kit/course_folder.h"

namespace kestrova::kit {
namespace {

// Loads one sample course and checks the properties its users depend on, then tests the word
// splitter and the source parser on small texts. The suite keeps two views of the course: the
// source as parsed, with dialogues, glossary and exercises, and the course file data made from it,
// with sentences and their end bytes. The dialogue test needs both, as only the source knows which
// dialogue a lesson belongs to and only the file data shows where an answer leads.
std::filesystem::path sample(const char* name) {
    return std::filesystem::path(KESTROVA_SOURCE_DIR) / "sample/courses" / name;
}

// Speech made by the build (or by an earlier run of the tests) is reused.
SpeechMaker& build_speech() {
    // Made at the first call and kept until the program ends, so the suite works with one speech
    // maker.
    static SpeechMaker speech(std::filesystem::path(KESTROVA_BINARY_DIR) / "kit-cache/speech");
    return speech;
}

// Both objects are made once for the suite and only read by its tests. The file data is made from
// the source, so the source has to be loaded first.
class SampleCourseTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        source = new CourseSourceFile(load_course_source(sample("ANG10001.json")));
        file = new CourseSource(course_file_source(*source, &build_speech()));
    }
    static void TearDownTestSuite() {
        delete file;
        delete source;
    }
    static CourseSourceFile* source;
    static CourseSource* file;
};
CourseSourceFile* SampleCourseTest::source = nullptr;
CourseSource* SampleCourseTest::file = nullptr;

// Follows the end bytes from each dialogue's first lesson: every answer
// leads to a lesson of the same dialogue, to the same lesson again, or ends.
TEST_F(SampleCourseTest, DialoguesAreChainsOfThreeToFiveQuestions) {
    // End bytes count lessons from 1 while this vector counts from 0, hence l + 1 when the members
    // are gathered and l - 1 when a lesson is looked up.
    const auto& lessons = file->lessons;
    ASSERT_GE(lessons.size(), 12u);
    ASSERT_GE(source->dialogues.size(), 4u);
    bool goes_on = false, ends = false;
    for (size_t d = 0; d < source->dialogues.size(); ++d) {
        std::set<size_t> members;
        for (size_t l = 0; l < source->lessons.size(); ++l)
            if (source->lessons[l].dialogue == static_cast<int>(d)) members.insert(l + 1);
        EXPECT_GE(members.size(), 3u);
        EXPECT_LE(members.size(), 5u);
        // The set is ordered, so its first member is the dialogue's lowest lesson. With lessons 1,
        // 2 and 3, where 1 leads to 2 and 2 leads to 3 or back to 1, reached grows from {1} to {1,
        // 2} to {1, 2, 3}.
        std::set<size_t> reached{*members.begin()}, todo{*members.begin()};
        while (!todo.empty()) {
            const size_t l = *todo.begin();
            todo.erase(todo.begin());
            for (const auto& s : lessons[l - 1].sentences) {
                // An end byte of 0 means the answer goes on with the next sentence, a value above
                // the lesson count ends the dialogue, and what lies between is the number of the
                // next lesson.
                if (s.end == 0) {
                    goes_on = true;
                } else if (s.end > lessons.size()) {
                    ends = true;
                } else {
                    EXPECT_TRUE(members.count(s.end)) << "lesson " << l << " leaves its dialogue";
                    // Only a lesson reached for the first time is queued, so an answer that leads
                    // back to its own or an earlier lesson can't keep the loop running.
                    if (reached.insert(s.end).second) todo.insert(s.end);
                }
            }
        }
        // Equality rules out both a lesson that no answer leads to and a step into another
        // dialogue.
        EXPECT_EQ(reached, members) << "dialogue " << source->dialogues[d].name;
    }
    EXPECT_TRUE(goes_on);
    EXPECT_TRUE(ends);
}

TEST_F(SampleCourseTest, LessonsStayWithinTheFormatAndTheSoundNames) {
    bool long_sentence = false, short_sentence = false;
    for (const auto& lesson : file->lessons) {
        EXPECT_LE(lesson.sentences.size(), 15u);
        int answers = 0;
        for (const auto& s : lesson.sentences) {
            // Just the last sentence of an answer has an end byte other than 0, so counting those
            // counts the answers.
            if (s.end) ++answers;
            EXPECT_LE(s.text.size(), 255u);
            EXPECT_EQ(s.words.size(), split_course_words(s.text).size());
            // The sample must hold a sentence on each side of 1000. A length of 0 counts for
            // neither side.
            long_sentence |= s.length_value >= 1000;
            short_sentence |= s.length_value > 0 && s.length_value < 1000;
        }
        EXPECT_LE(answers, 9) << "answer numbers are one digit in the sound names";
        // This has to stop the test, because back() on an empty vector is undefined.
        ASSERT_FALSE(lesson.sentences.empty());
        EXPECT_NE(lesson.sentences.back().end, 0) << "the last sentence closes the last answer";
    }
    EXPECT_TRUE(long_sentence);
    EXPECT_TRUE(short_sentence);
    EXPECT_EQ(file->recognition_kind, 3);
    EXPECT_TRUE(file->word_timing);
}

TEST_F(SampleCourseTest, TranslationMatchesTheCourseSentenceForSentence) {
    // Made without a speech maker, unlike the course file; the last check of this test expects no
    // word timing in it.
    const CourseSource fr = translation_file_source(*source);
    ASSERT_EQ(fr.lessons.size(), file->lessons.size());
    for (size_t l = 0; l < fr.lessons.size(); ++l) {
        // Asserted, not just expected, because the loop below uses one index for both sentence
        // lists.
        ASSERT_EQ(fr.lessons[l].sentences.size(), file->lessons[l].sentences.size());
        EXPECT_NE(fr.lessons[l].title, file->lessons[l].title);
        for (size_t s = 0; s < fr.lessons[l].sentences.size(); ++s) {
            // The translation must branch like the course: a different end byte would send the
            // same answer to another lesson. Comments are compared by presence only, as their
            // texts may differ.
            EXPECT_EQ(fr.lessons[l].sentences[s].end, file->lessons[l].sentences[s].end);
            EXPECT_EQ(fr.lessons[l].sentences[s].comment.has_value(), file->lessons[l].sentences[s].comment.has_value());
        }
    }
    EXPECT_FALSE(fr.word_timing);
}

TEST_F(SampleCourseTest, GlossaryAndExercisesCoverWhatTheScreensNeed) {
    EXPECT_GE(source->glossary.size(), 40u);
    std::set<int> types;
    for (const auto& e : source->exercises) {
        types.insert(e.type);
        EXPECT_FALSE(e.steps.empty()) << "type " << e.type << " is tied to no lesson step";
        // Steps are lesson numbers counted from 1, so the lesson count itself is still allowed.
        for (int q : e.steps) EXPECT_LE(q, static_cast<int>(source->lessons.size()));
    }
    // An exact set: a sample exercise of another type, such as 6 or 8, fails here as much as a
    // missing one.
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 7, 9, 10}));
    EXPECT_TRUE(source->crossword.has_value());
    int short_words = 0;  // the crossword needs words of 3 to 5 letters
    for (const auto& g : source->glossary) short_words += g.word.size() >= 3 && g.word.size() <= 5;
    EXPECT_GE(short_words, 10);
}

TEST(SpokenWordsTest, CutsAtBlanksDigitsAndPunctuation) {
    struct Case {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {"I'd like a coffee, please.", {"I'd", "like", "a", "coffee", "please"}},
        {"Hi, (there).", {"Hi", "there"}},
        {"Room 12b", {"Room", "b"}},
        {"\xBFQu\xE9?", {"Qu\xE9"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(spoken_words(c.text), c.words) << c.text;
}

TEST(CourseSourceTest, RefusesBrokenSources) {
    // The head stops inside the lessons array. Each case adds its lessons, and the "]}]}" in the
    // loop closes the lessons, the dialogue, the dialogues and the course in turn, so the JSON
    // itself stays whole and only the content is at fault.
    const char* head = R"({"folder":"ANG10009","language":"ANG","level":1,"number":9,"title1":"T","created":0,
        "modified":0,"voices":{"course":"en","computer":"en"},"dialogues":[{"name":"d","lessons":[)";
    struct Case {
        const char* lessons;
        const char* why;
    } cases[] = {
        {R"({"id":"a","question":"Q?","answers":[{"parts":["P."],"next":"b"}]})", "unknown lesson"},
        {R"({"id":"a","question":"Q?","answers":[]})", "no answer"},
        {R"({"id":"a","question":"Q?","answers":[{"parts":[],"next":"end"}]})", "no part"},
        {R"({"id":"a","question":"Q?","answers":[{"parts":["P."],"next":"end"}]},
            {"id":"a","question":"Q?","answers":[{"parts":["P."],"next":"end"}]})", "two lessons"},
        {R"({"id":"a","question":7,"answers":[{"parts":["P."],"next":"end"}]})", "string"},
    };
    for (const auto& c : cases) {
        try {
            parse_course_source(std::string(head) + c.lessons + "]}]}", "test");
            ADD_FAILURE() << "accepted: " << c.lessons;
        } catch (const std::runtime_error& e) {
            // Looks for a piece of the message, so that a source refused for some other reason
            // does not pass. Rewording an error must keep these pieces.
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kestrova::kit
