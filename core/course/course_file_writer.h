#pragma once
// Writing a course file (format version 9, with or without word timing)
// from a description of the course. The authoring kit makes the sample
// course's "cours.qv" and language course files with it; tests make their
// fixtures with it. What the reader keeps but does not interpret (the
// attributes, lesson flag G) is written as given; every field the format
// leaves uninterpreted is 0.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace kestrova {

// One word of a sentence, as the pronunciation screen places it.
struct CourseWordTiming {
    WORD start = 0;     // where the word starts, 0-65535 = 0-1 of the sentence
    BYTE duration = 0;  // time of one character, in thousandths of the sentence
};

struct CourseSentence {
    std::string text;  // ANSI bytes, at most 255
    // 0: the answer goes on with the next sentence; else this sentence ends
    // its answer and the value is the lesson that follows the answer.
    BYTE end = 0;
    BYTE attribute = 0;     // attribute B, 4 bits
    WORD length_value = 0;  // read by the recogniser for its length bonus
    // The optional string (comment) of the sentence; comments are numbered
    // in sentence order.
    std::optional<std::string> comment;
    BYTE comment_attribute = 0;  // attribute C, 4 bits
    // One entry per blank-separated word of the text, when the course has
    // word timing.
    std::vector<CourseWordTiming> words;
};

// A lesson is one question: its sentences are the parts of its answers.
struct CourseLesson {
    std::string title;  // at most 32767 bytes
    BYTE attribute_a = 0;  // 4 bits
    BYTE attribute_d = 0;  // 4 bits
    bool video = false;
    bool flag_g = false;
    bool picture_320 = false;  // size class 1
    bool picture = false;      // size class 2
    bool picture_512 = false;  // size class 3
    std::vector<CourseSentence> sentences;  // at most 15
};

struct CourseSource {
    BYTE language = 0;       // row of the language table
    BYTE charset = 0;        // the course charset byte
    BYTE level = 0;          // level digit 0-9 (0 = none)
    BYTE course_number = 0;  // 0-127 (0 = none)
    std::string title1;      // at most 31 bytes
    std::string title2;      // at most 127 bytes
    DWORD created = 0;       // seconds since 1970; fixed values keep builds identical
    DWORD modified = 0;
    // The media probe's first guesses: naming 0 not set, 1 or 3 one sound per
    // answer, 2 one per answer part; extension 0 "???", 1 AUD, 2 WAV, 3 BM1.
    BYTE phrase_naming = 1;
    BYTE sound_extension = 2;
    BYTE recognition_kind = 0;  // 0 none, 1 vocabularies, 2 ASR.RES, 3 ASR32.RES
    bool word_timing = true;
    std::vector<CourseLesson> lessons;  // at most 63
};

// A source that breaks a limit of the format (too many lessons or
// sentences, a text too long, word timings that do not match the words).
class CourseSourceError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The file's bytes. Throws CourseSourceError.
std::vector<BYTE> write_course_file(const CourseSource& source);
// Writes the file whole and renames it into place. Throws CourseSourceError
// for a bad source and CFileException* when the file cannot be written.
void write_course_file(const CourseSource& source, const CString& path);

// The words of a sentence as the reader splits them: at blanks, a run of
// blanks counting as one separator.
std::vector<std::string> split_course_words(const std::string& text);

}  // namespace kestrova
