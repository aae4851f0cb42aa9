/*
 * Turns a course's lessons into a table of proposed answers and, on request, a pair of help files.
 * The table refers to answers by number, not by text, so it fits only the lesson and answer order
 * of the source it was built from. Questions count from 1, which is why lessons are read at index
 * q - 1.
 */
#include "tools/kit/dialogue_files.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/base/byte_order.h"
#include "tools/kit/output_files.h"

namespace kestrova::kit {
namespace {
// Word 0 stays zero, words 1-6 hold the right answers' numbers, 7-12 the wrong answers' numbers
// and 13-18 the questions those wrong answers belong to: 1 + 3 * 6 = 19.
constexpr size_t kWords = 19;
constexpr size_t kListed = 6;  // right or wrong answers per record
}  // namespace

std::vector<uint8_t> compre_answer_file(const CourseSourceFile& source) {
    const size_t count = source.lessons.size();
    std::vector<std::array<uint16_t, kWords>> records(count + 1);
    size_t last_with_answers = 0;
    for (size_t q = 1; q <= count; ++q)
        if (!source.lessons[q - 1].answers.empty()) last_with_answers = q;
    for (size_t q = 1; q <= count; ++q) {
        const SourceLesson& lesson = source.lessons[q - 1];
        if (lesson.answers.empty()) continue;
        auto& r = records[q];
        for (size_t a = 0; a < lesson.answers.size() && a < kListed; ++a) r[1 + a] = static_cast<uint16_t>(a + 1);
        const size_t wanted = q == last_with_answers ? 1 : kListed;
        size_t n = 0;
        // The same dialogue first, then the rest of the course.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t other = 1; other <= count && n < wanted; ++other) {
                const SourceLesson& o = source.lessons[other - 1];
                // Pass 0 keeps the questions of the same dialogue and pass 1 the others, so no
                // question is taken twice. With questions 1 and 3 in one dialogue and 2 in
                // another, two answers each, question 1 gets words 7-10 as 1, 2, 1, 2 and words
                // 13-16 as 3, 3, 2, 2.
                if (other == q || (o.dialogue == lesson.dialogue) != (pass == 0)) continue;
                for (size_t a = 0; a < o.answers.size() && n < wanted; ++a, ++n) {
                    r[7 + n] = static_cast<uint16_t>(a + 1);
                    r[13 + n] = static_cast<uint16_t>(other);
                }
            }
    }
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    // Questions without answers are written too, as zeros, so that question q stays at byte 38 *
    // q.
    for (const auto& r : records)
        for (uint16_t w : r) out.u16(w);
    return bytes;
}

std::vector<int> help_questions(const CourseSourceFile& source) {
    std::vector<int> flagged;
    for (size_t q = 1; q <= source.lessons.size() && flagged.size() < 2; ++q)
        if (!source.lessons[q - 1].answers.empty()) flagged.push_back(static_cast<int>(q));
    return flagged;
}

void write_dialogue_files(const CourseSourceFile& source, const std::filesystem::path& courses, bool with_help) {
    const std::filesystem::path folder = courses / source.folder;
    write_output(folder / "QcmAnswe.lst", compre_answer_file(source));
    if (!with_help) return;
    std::string ini = "[Aide]\r\n";
    // The help file in the program's help format: a contents topic linking
    // one topic per flagged question, context 1000 + question.
    std::string help = "KESTROVA HELP 1\r\n#contents Questions\r\n";
    // Kept apart from the contents links, so that those stand together before the first topic.
    std::string topics;
    for (int q : help_questions(source)) {
        char key[16];
        std::snprintf(key, sizeof key, "Q%02d=1\r\n", q);
        ini += key;
        const SourceLesson& lesson = source.lessons[static_cast<size_t>(q) - 1];
        const std::string context = std::to_string(1000 + q);
        const std::string title = to_1252(lesson.question);
        help += "> " + context + " " + title + "\r\n";
        topics += "\r\n#" + context + " " + title + "\r\nkeywords: question " + std::to_string(q) + "\r\n";
        topics += "Say one of the answers, one part after the other:\r\n";
        for (const SourceAnswer& answer : lesson.answers) {
            std::string said;
            for (const std::string& part : answer.parts) said += (said.empty() ? "" : " ") + to_1252(part);
            topics += "\r\n" + said + "\r\n";
        }
    }
    help += topics;
    write_output(folder / "COURS.ini", std::string_view(ini));
    write_output(folder / "COURS.HLP", std::string_view(help));
}

}  // namespace kestrova::kit
