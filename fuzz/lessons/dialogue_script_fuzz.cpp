// Reads a damaged "script.vsk" as the dialogue screen does (not check-only,
// so a foreign script is deleted with the recordings), then checks that
// every node kept names a question and answer of the course and that what
// was read writes back to bytes that read the same. The folder lives in the
// working folder (the build tree), never the shared /tmp.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "lessons/dialogue_script.h"

namespace {
namespace fs = std::filesystem;
using namespace kestrova::lessons;

const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path f = fs::current_path() / ("fuzz-dialogue-" + std::to_string(getpid()));
        fs::create_directories(f / "wav");
        return f;
    }();
    return folder;
}

bool Exists(WORD q, WORD a) { return q >= 1 && q <= 20 && a >= 1 && a <= 6; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = Folder();
    {
        std::ofstream out(folder / "script.vsk", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::ofstream(folder / "wav" / "Q1R1P1.wav") << "x";
    ScriptCourse course;
    course.courseId = "ANG10001";
    course.nodeExists = Exists;
    DialogueFolder where;
    where.folder = (folder.string() + "/").c_str();
    DialoguePath path;
    DWORD count = 0;
    const BOOL loaded = LoadDialogueScriptFrom(where, course, FALSE, &path, &count);
    for (const CInfoNoeud& node : path)
        if (!Exists(node.question, node.answer)) std::abort();
    if (loaded) {
        const std::vector<uint8_t> again = FormatDialogueScript(course.courseId, count, path);
        ParsedScript reread;
        if (ParseDialogueScript(again, course, reread) != ScriptParse::ok || reread.path != path ||
            reread.recordingCount != count)
            std::abort();
    }
    return 0;
}
