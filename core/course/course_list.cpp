/*
 * Keeps the list of installed courses in step with the list file and the course folders. Loading
 * reads the saved records, scans the roots, marks the records whose folder still holds a course,
 * and adds records for new folders from their course headers. Each course marked or added also
 * enters its language and level in a second sorted list, which GetCount and GetAt serve. The list
 * owns both kinds of object; saving writes the records and then deletes everything, so pointers
 * handed out earlier end there.
 */
#include "core/course/course_list.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "core/config/file_utils.h"
#include "core/course/course_file.h"
#include "platform/fs/archive.h"
#include "platform/fs/file.h"
#include "platform/fs/find.h"
#include "platform/fs/native_file.h"
#include "platform/storage/safe_save.h"
#include "platform/base/exception_owner.h"
#include "platform/base/message_box.h"
#include "platform/fs/windows_path.h"

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Exactly three letters and five digits: a longer name that starts like a
// course folder is another folder, not this course.
bool is_course_folder_name(const CString& name) {
    if (name.GetLength() != 8) return false;
    for (int i = 0; i < 8; ++i)
        if (i < 3 ? !is_ascii_letter(name[i]) : !(name[i] >= '0' && name[i] <= '9')) return false;
    return true;
}

// An empty folder stays empty, since a lone backslash would mean the root of the drive.
CString with_backslash(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/')
        folder += '\\';
    return folder;
}

// Header reads of a course another process may still be writing: the first
// try and up to 100 more.
constexpr int kHeaderAttempts = 101;

// Told in the system's own message box (start-up installs it for this
// source), asked for through the platform's door as the box would ask:
// the text with the folder after a blank, one OK button.
void ReportUnreadableCourse(const CString& folder) {
    kestrova::MessageBoxRequest box;
    box.source = kestrova::MessageBoxRequest::Source::information;
    box.text_id = kTextCourseUnreadable;
    box.text = " " + kestrova::fs::shown_path(folder.str());
    box.type = MB_OK;
    box.help_id = kHelpCourseUnreadable;
    box.unanswered = IDOK;
    kestrova::show_message_box(box);
}

}  // namespace

BOOL MatchesLanguage(const CResumeCours* course, const CString& language) {
    return language.IsEmpty() || course->m_strLanguage.CompareNoCase(language) == 0;
}

// SaveAndClear already deletes the records. The second call is for a list that never counted as
// loaded, such as one whose file failed halfway through reading; on an empty list it does nothing.
CCoursLst::~CCoursLst() {
    if (m_bLoaded) SaveAndClear();
    DeleteRecords();
}

void CCoursLst::DeleteRecords() {
    // CObList and CObArray hold bare pointers and RemoveAll frees only the places, so the objects
    // are deleted first.
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) delete GetNext(pos);
    RemoveAll();
    for (CObject* language : m_languages) delete language;
    m_languages.RemoveAll();
}

// Ends in one of three ways. A full read marks the list loaded; a damaged file marks it loaded and
// is removed; a file error leaves the mark and the file as they were.
void CCoursLst::ReadListFile() {
    CFile file;
    if (!file.Open(m_strListPath, CFile::modeRead | CFile::shareDenyWrite)) return;
    bool damaged = false;
    try {
        if (file.GetLength() == 0) return;
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = m_strListPath;
        const DWORD_PTR count = ar.ReadCount();
        // ReadObject returns the earlier pointer for a back reference. Were it added again,
        // DeleteRecords would delete the same object twice.
        std::unordered_set<const CObject*> seen;
        for (DWORD_PTR i = 0; i < count; ++i) {
            CObject* object = ar.ReadObject(RUNTIME_CLASS(CResumeCours));
            // A back reference to a record already read would put one
            // object in the list twice: the file is damaged.
            if (object == nullptr || !seen.insert(object).second) AfxThrowArchiveException(CArchiveException::badIndex);
            AddTail(object);
        }
        ar.Close();
        m_bLoaded = 1;
    } catch (CArchiveException* e) {
        const CaughtException owned(e);
        damaged = true;
    } catch (CFileException* e) {
        const CaughtException owned(e);
    }
    if (damaged) {
        // Records read before the damage stay in the list, and the scan that follows adds to them.
        m_bLoaded = 1;
        // Closes the file before the removal, as an open file may refuse to be deleted.
        file.Abort();
        // The scan rebuilds what the damaged file held.
        try {
            CFile::Remove(m_strListPath);
        } catch (CFileException* e) {
            const CaughtException owned(e);
        }
    }
}

BOOL CCoursLst::LoadCourseList(CString listPath, CStringArray* roots) {
    // Comes before the new path is stored, so that the old records go to the file they came from.
    if (m_bLoaded) SaveAndClear();
    m_strListPath = listPath;
    if (FileExists(m_strListPath)) ReadListFile();

    std::vector<CourseFolderEntry> table;
    // Without any course folder the records just read stay in the list, and no language is
    // entered.
    if (ScanCourseFolders(roots, table) == 0) return FALSE;

    for (const CourseFolderEntry& entry : table) {
        const CString folder = entry.root + entry.name + "\\";
        const CString file = folder + "cours.qv";
        // A folder without a course file adds nothing, and a record kept for it is not marked
        // present.
        if (!FileExists(file)) continue;
        CResumeCours* known = nullptr;
        for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
            auto* r = static_cast<CResumeCours*>(GetNext(pos));
            // The root must match too: a folder of the same name under another root is a different
            // course and goes on to InsertCourse, which replaces the earlier record.
            if (r->m_strFolderName.CompareNoCase(entry.name) == 0 && r->m_strRoot.CompareNoCase(entry.root) == 0) {
                known = r;
                break;
            }
        }
        if (known != nullptr) {
            // A known course is taken as the list file has it; its header is not read again.
            known->m_bPresent = 1;
            AddLanguageLevel(known->m_strLanguage, known->m_wLevel);
            continue;
        }
        CBaseCours course(9);
        if (!ReadCourseHeaderWithRetry(course, file, kHeaderAttempts)) {
            ReportUnreadableCourse(folder);
            break;
        }
        // "ABC20015" is split into "ABC", 2 and 15. atoi reads decimal, so leading zeros do no
        // harm.
        auto* record = new CResumeCours(entry.root, entry.name.Left(3), entry.name[3] - '0',
                                        std::atoi(entry.name.Mid(4)), course.GetTitle1(), course.GetTitle2(), 0, 1);
        InsertCourse(record);
        record->m_bPresent = 1;
    }
    m_bLoaded = 1;
    // Languages are entered only for courses found by this scan, so an empty language list means
    // that no course is present.
    return m_languages.IsEmpty() ? FALSE : TRUE;
}

// The records are deleted whether or not the write succeeds, and the loaded mark stays set.
BOOL CCoursLst::SaveAndClear() {
    if (!m_bLoaded) return TRUE;
    // Written whole in memory, then put in place: a failed write keeps the
    // previous file rather than leaving half of one.
    try {
        CMemFile memory;
        {
            // The archive buffers its output, so it is closed and gone before the memory file is
            // measured.
            CArchive ar(&memory, CArchive::store, 4096);
            // The base class's count must be named: this class's own GetCount counts languages,
            // not courses.
            ar.WriteCount(static_cast<DWORD_PTR>(CObList::GetCount()));
            for (POSITION pos = GetHeadPosition(); pos != nullptr;) ar.WriteObject(GetNext(pos));
            ar.Close();
        }
        // Taken before Detach, which leaves the memory file empty and hands its buffer over to be
        // freed here.
        const DWORD length = memory.GetLength();
        BYTE* bytes = memory.Detach();
        std::vector<BYTE> data(bytes, bytes + length);
        free(bytes);
        const std::string native = kestrova::fs::native_path(m_strListPath, true);
        if (!native.empty()) kestrova::storage::save_file_atomically(native, data);
    } catch (CException* e) {
        const CaughtException owned(e);
    }
    DeleteRecords();
    return TRUE;
}

// Takes ownership of the course and keeps the order by folder name. A record with the same folder
// name is replaced and deleted, whatever its root, so a pointer to it must not be used afterwards.
void CCoursLst::InsertCourse(CResumeCours* course) {
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const POSITION here = pos;
        auto* r = static_cast<CResumeCours*>(GetNext(pos));
        const int order = r->m_strFolderName.CompareNoCase(course->m_strFolderName);
        if (order == 0) {
            // The new record goes in while the old place is still valid; RemoveAt then only
            // unlinks the old one, which is why it is deleted separately.
            InsertBefore(here, course);
            AddLanguageLevel(course->m_strLanguage, course->m_wLevel);
            RemoveAt(here);
            delete r;
            return;
        }
        if (order > 0) {
            InsertBefore(here, course);
            AddLanguageLevel(course->m_strLanguage, course->m_wLevel);
            return;
        }
    }
    AddTail(course);
    AddLanguageLevel(course->m_strLanguage, course->m_wLevel);
}

// Keeps one entry per language, in order without regard to case. With "ENG" and "SPA" there, "GER"
// stops at "SPA" and goes in at index 1; a second "ENG" only adds its level to the first.
void CCoursLst::AddLanguageLevel(CString language, WORD level) {
    for (INT_PTR i = 0; i < m_languages.GetSize(); ++i) {
        auto* entry = static_cast<CLangueRsm*>(m_languages[i]);
        const int order = entry->GetName().CompareNoCase(language);
        if (order == 0) {
            entry->AddId(level);
            return;
        }
        if (order > 0) {
            m_languages.InsertAt(i, new CLangueRsm(language, level));
            return;
        }
    }
    m_languages.Add(new CLangueRsm(language, level));
}

WORD CCoursLst::ScanCourseFolders(CStringArray* roots, std::vector<CourseFolderEntry>& table) const {
    table.clear();
    if (roots == nullptr) return 0;
    for (const CString& given : *roots) {
        if (!IsDirectory(given)) continue;
        const CString root = with_backslash(given);
        CFileFind finder;
        for (BOOL more = finder.FindFile(root + "*.*"); more;) {
            // FindNextFile makes the current entry readable and tells whether another follows. The
            // last entry comes with FALSE and must still be looked at, so the result is tested
            // only at the top of the loop.
            more = finder.FindNextFile();
            if (!finder.IsDirectory() || finder.IsDots()) continue;
            const CString name = finder.GetFileName();
            if (is_course_folder_name(name)) table.push_back({name, root});
        }
    }
    // Stable, so equal names stay in the order of the roots. As InsertCourse replaces equal names,
    // the course from the later root is the one that remains.
    std::stable_sort(table.begin(), table.end(), [](const CourseFolderEntry& a, const CourseFolderEntry& b) {
        return a.name.CompareNoCase(b.name) < 0;
    });
    // Capped because 65536 folders would turn into 0 as a WORD, which the caller takes for none.
    return static_cast<WORD>(std::min<size_t>(table.size(), 0xFFFF));
}

// Returns an array in every case, an empty one when the list is not loaded.
CObArray* CCoursLst::SelectCourses(CString language, WORD level) const {
    auto* selected = new CObArray;
    if (!m_bLoaded) return selected;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        auto* r = static_cast<CResumeCours*>(GetNext(pos));
        if (r->m_bPresent && MatchesLanguage(r, language) && (level == 0 || r->m_wLevel == level)) selected->Add(r);
    }
    return selected;
}

// Looks at the folder name alone, not the root.
CResumeCours* CCoursLst::FindCourse(CString* folderName) const {
    if (!m_bLoaded || folderName == nullptr) return nullptr;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        auto* r = static_cast<CResumeCours*>(GetNext(pos));
        if (r->m_bPresent && r->m_strFolderName.CompareNoCase(*folderName) == 0) return r;
    }
    return nullptr;
}

WORD CCoursLst::GetCount() const { return m_bLoaded ? static_cast<WORD>(m_languages.GetSize()) : 0; }

// The entry stays the list's and is valid until the next save or load.
CLangueRsm* CCoursLst::GetAt(SHORT index) const {
    if (!m_bLoaded || index < 0 || index >= m_languages.GetSize()) return nullptr;
    return static_cast<CLangueRsm*>(m_languages[index]);
}
