#pragma once
// The stored dialogue of one student and course: the script "script.vsk"
// (the course id, the recording count and the path of answered questions)
// and the student's answer recordings "wav\Q%dR%dP%d.wav", both in the
// student's dialogue folder. The dialogue screen reads the script when it
// opens, adds recordings while the student answers and writes the script
// when it is left; the statistics screen checks it and deletes it.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CSuiviEleve;

// One answered question, as the script stores it: u16 question, u16 answer.
struct CInfoNoeud {
    WORD question = 0;
    WORD answer = 0;
    bool operator==(const CInfoNoeud&) const = default;
};
using DialoguePath = std::vector<CInfoNoeud>;

namespace kestrova::lessons {

constexpr const char* kScriptName = "script.vsk";
constexpr const char* kRecordingsFolder = "wav\\";
// Answer recordings kept per student; the oldest path nodes make room.
constexpr DWORD kMaxRecordings = 35;
// Parts of one answer whose recordings are deleted with its node.
constexpr WORD kMaxPartsDeleted = 9;

// What the course says of a script: its id, and whether a node names a
// question and answer that exist (a node that does not would hang a replay).
struct ScriptCourse {
    CString courseId;
    std::function<bool(WORD question, WORD answer)> nodeExists;
};

enum class ScriptParse {
    ok,       // id, count and nodes read (out-of-range nodes dropped)
    damaged,  // a count or a string runs past the end of the file
};

struct ParsedScript {
    CString courseId;
    DWORD recordingCount = 0;
    DialoguePath path;
    size_t droppedNodes = 0;
};

// Reads the script's bytes; never reads past them and never reserves more
// nodes than the bytes can hold.
ScriptParse ParseDialogueScript(std::span<const uint8_t> bytes, const ScriptCourse& course,
                                ParsedScript& out);
// The script's bytes as the framework's archive writes them.
std::vector<uint8_t> FormatDialogueScript(const CString& courseId, DWORD recordingCount,
                                          const DialoguePath& path);

// The folder of the student's dialogue: where the script and "wav\" live.
struct DialogueFolder {
    CString folder;  // ends with "\"
    CString Script() const { return folder + kScriptName; }
    CString Recordings() const { return folder + kRecordingsFolder; }
    CString Recording(WORD question, WORD answer, WORD part) const;
};

// LoadDialogueScript over a given folder and course. Check-only answers
// whether a script of this course exists; otherwise the path (replaced) and
// the count are filled, and TRUE means at least one node. A script of
// another course is deleted with every recording, except in check-only mode.
// A damaged script reads as none and is left in place (the recordings stay;
// the next script written replaces it).
BOOL LoadDialogueScriptFrom(const DialogueFolder& where, const ScriptCourse& course, BOOL checkOnly,
                            DialoguePath* path, DWORD* recordingCount);
// Writes the script; FALSE (with a trace line) when it cannot be written.
BOOL WriteDialogueScript(const DialogueFolder& where, const CString& courseId, DWORD recordingCount,
                         const DialoguePath& path);
// Deletes the script and every file of "wav\".
void DeleteDialogueRecordingsIn(const DialogueFolder& where);

// Copies the temporary recording to the part's recording file. The count
// grows only when the file is new and the copy succeeded; a failed copy
// changes nothing else. Then, while the count is above 35, the oldest node
// leaves the path, and its part files go unless the pair is still in the
// path or is the answer being recorded (its file was just written).
BOOL StoreAnswerRecording(const DialogueFolder& where, const CString& temporary, WORD question,
                          WORD answer, WORD part, DialoguePath& path, DWORD& recordingCount);

// The student record: the tracking host's, else the running application's.
CSuiviEleve* CurrentStudentRecord();
// The student's dialogue folder and the current course, from the running
// application; false when either is missing.
bool CurrentDialogueFolder(DialogueFolder& where);
bool CurrentScriptCourse(ScriptCourse& course);

// Installs the stored-dialogue seam of the statistics screen (null: the
// placeholder again).
void InstallDialogueStore(bool install);

}  // namespace kestrova::lessons

// The statistics screen's and the dialogue screen's entry points, on the
// current student and course.
BOOL LoadDialogueScript(BOOL checkOnly, DialoguePath* path, DWORD* recordingCount);
void DeleteDialogueRecordings();

namespace kestrova::lessons {
// The question a dialogue opens at after a stored path: the follow-up of
// the last node (0: that question again; past the count: question 1), or
// question 1 without a path.
WORD FirstQuestionAfter(const DialoguePath& path, WORD questionCount,
                        const std::function<WORD(WORD question, WORD answer)>& nextLesson);
}  // namespace kestrova::lessons
