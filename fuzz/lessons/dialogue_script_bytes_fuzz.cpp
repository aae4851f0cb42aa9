// The dialogue script's reader over bytes in memory, beside the file target
// (fuzz_dialogue_script), whose folder work (writing the script, deleting a
// foreign script's recordings) costs most of each input: every node kept
// names a question and answer of the course, and what was read writes back
// to bytes that read the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "lessons/dialogue_script.h"

namespace {
using namespace kestrova::lessons;

bool Exists(WORD q, WORD a) { return q >= 1 && q <= 20 && a >= 1 && a <= 6; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ScriptCourse course;
    course.courseId = "ANG10001";
    course.nodeExists = Exists;
    ParsedScript parsed;
    if (ParseDialogueScript(std::span<const uint8_t>(data, size), course, parsed) != ScriptParse::ok) return 0;
    for (const CInfoNoeud& node : parsed.path)
        if (!Exists(node.question, node.answer)) std::abort();
    const std::vector<uint8_t> again = FormatDialogueScript(parsed.courseId, parsed.recordingCount, parsed.path);
    ParsedScript reread;
    if (ParseDialogueScript(again, course, reread) != ScriptParse::ok || reread.path != parsed.path ||
        reread.recordingCount != parsed.recordingCount || reread.droppedNodes != 0)
        std::abort();
    return 0;
}
