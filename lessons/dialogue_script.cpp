/*
 * Stores and reloads a student's dialogue: a script with the course id, the recording count and
 * the path of question and answer nodes, beside a folder of wave files. Parsing and formatting
 * work on bytes in memory, and the functions taking a DialogueFolder add the file access. The
 * global functions at the end find the current student's folder, and for loading the current
 * course, then hand over to these. Parser and formatter must keep the same field order.
 */
#include "lessons/dialogue_script.h"

#include <memory>

#include "core/config/file_utils.h"
#include "core/config/trace.h"
#include "core/course/course_file.h"
#include "core/session/session_host.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/archive.h"
#include "platform/fs/file.h"
#include "tracking/statistics.h"
#include "tracking/student_record.h"
#include "tracking/tracking_host.h"

namespace kestrova::lessons {
namespace {

// A script holds a few hundred bytes; anything far larger is not one.
constexpr DWORD kMaxScriptBytes = 16u << 20;

// The framework's string: u8 length, or 0xFF + u16, or 0xFF 0xFFFF + u32.
bool ReadArchiveString(ByteReader& in, CString& out) {
    DWORD length = in.u8();
    // A length of 300 is stored as FF 2C 01: the byte 0xFF announces the 16-bit form.
    if (length == 0xFF) {
        length = in.u16();
        if (length == 0xFFFE) return false;  // a wide string: never a course id
        if (length == 0xFFFF) length = in.u32();
    }
    // The length comes from the file, so it is checked against the bytes left before the string is
    // built from the buffer.
    if (!in.ok() || length > in.remaining()) return false;
    out = CString(reinterpret_cast<LPCSTR>(in.current()), static_cast<int>(length));
    return in.skip(length);
}

// The framework's count: u16, or 0xFFFF + u32.
bool ReadArchiveCount(ByteReader& in, DWORD& count) {
    count = in.u16();
    if (count == 0xFFFF) count = in.u32();
    return in.ok();
}

// found tells a missing file, which is normal for a student without a dialogue, from one that
// exists but cannot be read; only the second is traced by the caller.
bool ReadWholeFile(const CString& path, std::vector<uint8_t>& bytes, bool& found) {
    found = FileExists(path) && !IsDirectory(path);
    if (!found) return false;
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    const DWORD length = file.GetLength();
    // Checked before the resize, so a huge file does not cause a huge allocation.
    if (length > kMaxScriptBytes) return false;
    bytes.resize(length);
    return length == 0 || file.Read(bytes.data(), length) == length;
}

}  // namespace

ScriptParse ParseDialogueScript(std::span<const uint8_t> bytes, const ScriptCourse& course,
                                ParsedScript& out) {
    out = ParsedScript();
    ByteReader in(bytes);
    if (!ReadArchiveString(in, out.courseId)) return ScriptParse::damaged;
    out.recordingCount = in.u32();
    DWORD count = 0;
    if (!in.ok() || !ReadArchiveCount(in, count)) return ScriptParse::damaged;
    // A node takes four bytes, two words, so 10 bytes left allow at most 2 nodes. The test also
    // keeps reserve from acting on a wild count.
    if (count > in.remaining() / 4) return ScriptParse::damaged;
    out.path.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        CInfoNoeud node;
        node.question = in.u16();
        node.answer = in.u16();
        // Nodes the course does not have are counted and left out, while the rest of the path is
        // kept. Without a nodeExists function no node is dropped.
        if (course.nodeExists && !course.nodeExists(node.question, node.answer)) {
            ++out.droppedNodes;
            continue;
        }
        out.path.push_back(node);
    }
    return in.ok() ? ScriptParse::ok : ScriptParse::damaged;
}

std::vector<uint8_t> FormatDialogueScript(const CString& courseId, DWORD recordingCount,
                                          const DialoguePath& path) {
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store, 4096);
        ar << courseId;
        ar << recordingCount;
        ar.WriteCount(path.size());
        for (const CInfoNoeud& node : path) ar << node.question << node.answer;
        // Close flushes the archive's buffer into the memory file; GetLength below would otherwise
        // miss what is still buffered.
        ar.Close();
    }
    std::vector<uint8_t> bytes(memory.GetLength());
    memory.SeekToBegin();
    if (!bytes.empty()) memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

CString DialogueFolder::Recording(WORD question, WORD answer, WORD part) const {
    CString name;
    // Question 3, answer 2, part 1 gives "Q3R2P1.wav".
    name.Format("Q%dR%dP%d.wav", question, answer, part);
    return Recordings() + name;
}

BOOL LoadDialogueScriptFrom(const DialogueFolder& where, const ScriptCourse& course, BOOL checkOnly,
                            DialoguePath* path, DWORD* recordingCount) {
    std::vector<uint8_t> bytes;
    bool found = false;
    if (!ReadWholeFile(where.Script(), bytes, found)) {
        if (found) TracePrintf("Dialogue script %s cannot be read\n", where.Script().GetString());
        return FALSE;
    }
    ParsedScript script;
    if (ParseDialogueScript(bytes, course, script) == ScriptParse::damaged) {
        TracePrintf("Dialogue script %s is damaged: no stored dialogue\n", where.Script().GetString());
        return FALSE;
    }
    // A script of another course cannot be continued here, so a real load deletes it with its
    // recordings. A mere check must change nothing and only answers FALSE.
    if (script.courseId != course.courseId) {
        if (checkOnly) return FALSE;
        DeleteDialogueRecordingsIn(where);
        return FALSE;
    }
    if (script.droppedNodes != 0)
        TracePrintf("Dialogue script %s: %u nodes outside the course dropped\n", where.Script().GetString(),
                    static_cast<unsigned>(script.droppedNodes));
    // A check succeeds once the script parses and belongs to the course; a full load returns TRUE
    // only if the path also has nodes.
    if (checkOnly) return TRUE;
    if (recordingCount) *recordingCount = script.recordingCount;
    // Read before the move below, which takes the nodes out of script.path.
    const bool any = !script.path.empty();
    if (path) *path = std::move(script.path);
    return any ? TRUE : FALSE;
}

BOOL WriteDialogueScript(const DialogueFolder& where, const CString& courseId, DWORD recordingCount,
                         const DialoguePath& path) {
    const std::vector<uint8_t> bytes = FormatDialogueScript(courseId, recordingCount, path);
    // Write and Close report failure by throwing, for instance on a full disk, while Open returns
    // FALSE; both ways end in a trace and FALSE.
    try {
        CFile file;
        CFileException error;
        if (!file.Open(where.Script(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
            TracePrintf("Dialogue script %s cannot be written\n", where.Script().GetString());
            return FALSE;
        }
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return TRUE;
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        TracePrintf("Dialogue script %s cannot be written\n", where.Script().GetString());
        return FALSE;
    }
}

void DeleteDialogueRecordingsIn(const DialogueFolder& where) {
    RemoveFileForce(where.Script());
    DeleteFilesInFolder(where.Recordings());
}

BOOL StoreAnswerRecording(const DialogueFolder& where, const CString& temporary, WORD question,
                          WORD answer, WORD part, DialoguePath& path, DWORD& recordingCount) {
    const CString target = where.Recording(question, answer, part);
    // Must be tested before the copy, after which the target exists in any case. Recording the
    // same part again overwrites the file and leaves the count alone.
    const bool isNew = !FileExists(target);
    try {
        // A copy that returns failure is turned into an exception so that it shares the handler
        // with one that throws.
        if (!CopyFileTo(temporary, target, TRUE)) throw new CFileException(CFileException::genericException);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        TracePrintf("Answer recording %s cannot be written\n", target.GetString());
        return FALSE;
    }
    if (isNew) ++recordingCount;
    // Over the limit, the oldest nodes leave the path first. The loop ends when the count fits or
    // the path is empty; path and count change only in memory, so the caller has to write the
    // script.
    while (recordingCount > kMaxRecordings && !path.empty()) {
        const CInfoNoeud oldest = path.front();
        path.erase(path.begin());
        // The files stay if the node is the one just recorded or occurs again later in the path,
        // because its recordings are still needed. The node itself has left the path either way.
        bool kept = oldest.question == question && oldest.answer == answer;
        for (const CInfoNoeud& node : path) kept = kept || node == oldest;
        if (kept) continue;
        for (WORD p = 1; p <= kMaxPartsDeleted; ++p) {
            const CString file = where.Recording(oldest.question, oldest.answer, p);
            // Parts are numbered from 1 without gaps, so the first missing file ends the search:
            // with P1 and P2 present, two files go and the count drops by 2.
            if (!FileExists(file)) break;
            RemoveFileForce(file);
            if (recordingCount > 0) --recordingCount;
        }
    }
    return TRUE;
}

CSuiviEleve* CurrentStudentRecord() {
    // The tracking host's record takes precedence; the session's is used only when that one is
    // null.
    if (CSuiviEleve* student = GetTrackingHost().GetStudentRecord()) return student;
    return kestrova::session::GetSessionHost().StudentRecord();
}

bool CurrentDialogueFolder(DialogueFolder& where) {
    CSuiviEleve* student = CurrentStudentRecord();
    if (!student) return false;
    where.folder = student->GetDialogueFolder();
    if (where.folder.IsEmpty()) return false;
    // The emptiness test above makes reading the last character possible. Either slash is accepted
    // as an ending, and a backslash is added otherwise.
    if (where.folder[where.folder.GetLength() - 1] != '\\' && where.folder[where.folder.GetLength() - 1] != '/')
        where.folder += "\\";
    return true;
}

bool CurrentScriptCourse(ScriptCourse& course) {
    CBaseCours* file = kestrova::session::GetSessionHost().CurrentCourseFile();
    if (!file) return false;
    course.courseId = file->GetCourseId();
    // The function keeps the bare course pointer, so a ScriptCourse may be used only while that
    // course file stays loaded. The answer count is asked only for a question already found in
    // range.
    course.nodeExists = [file](WORD question, WORD answer) {
        return question >= 1 && question <= file->GetEffectiveLessonCount() && answer >= 1 &&
               answer <= file->GetAnswerCount(question);
    };
    return true;
}

namespace {
class ScriptStore : public DialogueStoreHost {
public:
    BOOL HasStoredDialogue() override { return LoadDialogueScript(TRUE, nullptr, nullptr); }
    // The leading :: is needed: without it the method would call itself endlessly instead of the
    // global function.
    void DeleteDialogueRecordings() override { ::DeleteDialogueRecordings(); }
};
ScriptStore g_store;
}  // namespace

// g_store is a static object, so the pointer handed to the host stays valid for as long as it is
// installed.
void InstallDialogueStore(bool install) { SetDialogueStoreHost(install ? &g_store : nullptr); }

}  // namespace kestrova::lessons

BOOL LoadDialogueScript(BOOL checkOnly, DialoguePath* path, DWORD* recordingCount) {
    using namespace kestrova::lessons;
    DialogueFolder where;
    ScriptCourse course;
    if (!CurrentDialogueFolder(where) || !CurrentScriptCourse(course)) return FALSE;
    return LoadDialogueScriptFrom(where, course, checkOnly, path, recordingCount);
}

void DeleteDialogueRecordings() {
    using namespace kestrova::lessons;
    DialogueFolder where;
    // No course is needed to delete, only the student's folder; without one nothing happens.
    if (CurrentDialogueFolder(where)) DeleteDialogueRecordingsIn(where);
}

namespace kestrova::lessons {
WORD FirstQuestionAfter(const DialoguePath& path, WORD questionCount,
                        const std::function<WORD(WORD question, WORD answer)>& nextLesson) {
    if (path.empty()) return 1;
    const CInfoNoeud& last = path.back();
    const WORD next = nextLesson(last.question, last.answer);
    // A next lesson of 0 stays on the last question; one past the end, such as 13 of 12, starts
    // again at 1.
    if (next == 0) return last.question;
    return next > questionCount ? 1 : next;
}
}  // namespace kestrova::lessons
