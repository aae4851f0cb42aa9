#pragma once
// What the road tests of the dialogue share: the dialogue on top once it
// waits for an answer, and the best score stored for a question.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/storage/storage_stack.h"
#include "lessons/dialogue.h"
#include "lessons/dialogue_rules.h"
#include "platform/registry/app_profile.h"
#include "tests/support/program_driver.h"
#include "tracking/spoken_records.h"

namespace kestrova::test {

// The dialogue on top once its question is asked and it waits for an
// answer (the program's clock moved on `step_ms` at a time, at most
// `program_ms`); null when another screen is on top or it never waits.
inline CDialogue* DialogueAwaitingAnswer(ProgramRun& run, int program_ms = 30000, unsigned step_ms = 100) {
    CDialogue* dialogue = run.top<CDialogue>();
    if (!dialogue) return nullptr;
    const bool waits =
        run.advance_until([&] { return dialogue->Flow().m_step == lessons::kStepAnswer; }, program_ms, step_ms);
    return waits ? dialogue : nullptr;
}

// The sample course alone, its dialogue answered by click (EXERCISES
// DialogMode 1).
inline ProgramOptions OneCourseAnsweredByClick() {
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\EXERCISES", "DialogMode", 1); };
    return options;
}

// A course's multiple-choice answer file, one record a question (record 0
// unused).
inline std::vector<lessons::CCompreInfo> AnswerRecords(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<lessons::CCompreInfo> records(bytes.size() / lessons::kCompreRecordBytes);
    for (size_t q = 0; q < records.size(); ++q)
        for (size_t w = 0; w < 19; ++w) {
            const size_t at = q * lessons::kCompreRecordBytes + 2 * w;
            records[q].words[w] =
                static_cast<WORD>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
        }
    return records;
}

// Start-up with the student's name, then the dialogue (frame command 3812)
// once it waits for an answer (the clock moved on `step_ms` at a time);
// null when a step fails.
inline CDialogue* OpenDialogue(ProgramRun& run, unsigned step_ms = 100) {
    if (!run.start() || !run.enter_name("Anna")) return nullptr;
    run.probe().post_command(3812);
    return DialogueAwaitingAnswer(run, 30000, step_ms);
}

// The best spoken score of a question in the stored "Dialogue" stream of
// ANG10001 (category 1 the spoken dialogue, 0 the comprehension dialogue):
// -1 when the question is not there, -2 to -4 when the file, the course's
// storage or the stream cannot be read.
inline int StoredBestScore(const std::filesystem::path& fup, WORD question, int category = 1) {
    StorageStack root;
    if (!root.OpenFile(CString(fup.c_str()), FALSE, FALSE, FALSE)) return -2;
    if (!root.OpenStorage("ANG10001", FALSE, FALSE)) return -3;
    CStream stream;
    try {
        stream.OpenStream(root.GetTop(), "Dialogue", FALSE);
        CSuiviDialogue records;
        records.Load(stream, 0);
        const auto& items = records.GetCategory(0, category).items;
        const auto it = items.find(question);
        return it == items.end() ? -1 : it->second.score;
    } catch (CException* e) {
        e->Delete();
        return -4;
    }
}

}  // namespace kestrova::test
