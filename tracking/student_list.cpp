#include "tracking/student_list.h"

#include <string>

#include "core/config/file_utils.h"
#include "core/config/trace.h"
#include "display/widgets/information.h"
#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/base/clock.h"
#include "platform/base/coll_map.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/registry/profile.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/native_file.h"
#include "tracking/student_record.h"

namespace {

constexpr int kOpenTries = 100;
constexpr uint32_t kRetryMs = 100;

bool IsAsciiLetter(BYTE c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Opens with the share mode the flags give, waiting for another process to
// let go: 100 tries, 100 ms apart.
BOOL OpenWithRetries(CFile& file, const CString& path, UINT flags) {
    for (int attempt = 0; attempt < kOpenTries; ++attempt) {
        if (attempt > 0) kestrova::clock::sleep_ms(kRetryMs);
        if (file.Open(path, flags)) return TRUE;
    }
    return FALSE;
}

// A folder that only this account can change (see trusted_folder.h): the
// list and the students' records are never kept in any other.
bool IsTrustedFolder(const CString& folder) {
    const std::string native = kestrova::fs::native_path(folder);
    return !native.empty() && kestrova::is_trusted_folder(native);
}

// A class's shared folder (trusted_folder.h): the list is kept there for
// the whole group, each student's records in a folder of that student's.
bool IsSharedFolder(const CString& folder) {
    const std::string native = kestrova::fs::native_path(folder);
    return !native.empty() && kestrova::is_shared_folder(native);
}

// Why the users folder holds no list, for the trace ("" when it may).
std::string UsersFolderDistrust(const CString& folder) {
    const std::string native = kestrova::fs::native_path(folder);
    if (native.empty()) return "not found";
    std::string own = kestrova::folder_distrust(native);
    if (own.empty()) return {};
    std::string shared = kestrova::shared_folder_distrust(native);
    if (shared.empty()) return {};
    return own + "; as a class's shared folder, " + shared;
}

// The list's files in a shared folder are the group's to read and write.
void ShareWithTheGroup(const CString& path) {
    const std::string native = kestrova::fs::native_path(path);
    if (!native.empty()) kestrova::share_file_with_group(native);
}

// Every entry as the creation makes it: a folder name of the usual form and
// a name the dialog would accept. Anything else (a line break in a name
// would put a line of someone's choosing into "LISTE.TXT") means the list
// was not written by us, and it is left as it is.
bool IsListSound(const CMapStringToString& students) {
    POSITION pos = students.GetStartPosition();
    while (pos) {
        CString folder, name;
        students.GetNextAssoc(pos, folder, name);
        if (!StudentList::IsFolderNameValid(folder) || folder.Find('\\') >= 0 || StudentList::IsNameRefused(name))
            return false;
    }
    return true;
}

BOOL Refuse(const CString& path) {
    CInformation::ShowMessageF(kTextCannotOpenFile, path, 0, 0);
    return FALSE;
}

// Replaces the whole content of an open file in place and forces it to
// disk, so its share lock is never lost to a new file.
void RewriteInPlace(CFile& file, const std::string& bytes) {
    file.SetLength(0);
    file.SeekToBegin();
    if (!bytes.empty()) file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Flush();
}

std::string MapBytes(CMapStringToString& map) {
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store, 4096);
        SerializeCollection(ar, map);
        ar.Close();
    }
    DWORD length = memory.GetLength();
    std::string bytes(length, '\0');
    memory.SeekToBegin();
    if (length) memory.Read(bytes.data(), length);
    return bytes;
}

std::string ListText(const CMapStringToString& map) {
    std::string text = "[Eleve]\r\n";
    POSITION pos = map.GetStartPosition();
    while (pos) {
        CString folder, name;
        map.GetNextAssoc(pos, folder, name);
        text += name.str() + "=" + folder.str() + "\r\n";
    }
    return text;
}

}  // namespace

StudentList::StudentList(const CString& usersFolder) : m_strUsersFolder(usersFolder) {
    int n = m_strUsersFolder.GetLength();
    if (n == 0 || (m_strUsersFolder[n - 1] != '\\' && m_strUsersFolder[n - 1] != '/')) m_strUsersFolder += '\\';
}

BOOL StudentList::IsNameRefused(const CString& name) {
    if (!name.IsEmpty() && name[0] == ';') return TRUE;
    return name.FindOneOf("=[]\r\n") >= 0;
}

CString StudentList::MakeFolderBase(const CString& name) {
    CString folder;
    for (int i = 0; i < name.GetLength() && folder.GetLength() < 6; ++i) {
        BYTE c = static_cast<BYTE>(name[i]);
        if (c >= 0x80) continue;
        if (IsAsciiLetter(c)) folder += static_cast<char>(c);
        else if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '_') folder += '_';
    }
    folder += "00";
    folder.MakeUpper();
    return folder;
}

BOOL StudentList::IsFolderNameValid(const CString& folder) {
    int n = folder.GetLength();
    if (n > 0 && folder[n - 1] == '\\') --n;
    if (n < 2 || n > 8) return FALSE;
    for (int i = 0; i < n; ++i) {
        char c = folder[i];
        bool ok = i >= n - 2 ? (c >= '0' && c <= '9') : ((c >= 'A' && c <= 'Z') || c == '_');
        if (!ok) return FALSE;
    }
    return TRUE;
}

void StudentList::SetResults(CString folder) {
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] != '\\') folder += '\\';
    m_strFolderName = folder;
    m_strTrackingFolder = m_strUsersFolder + folder;
}

BOOL StudentList::FindStudent(const CString& name) {
    CString list = m_strUsersFolder + "LISTE.TXT";
    if (!FileExists(list)) return FALSE;
    char value[260] = {};
    GetPrivateProfileStringA("Eleve", name, "", value, sizeof value, list);
    CString folder(value);
    if (folder.IsEmpty() || !IsFolderNameValid(folder)) return FALSE;
    SetResults(folder);
    return TRUE;
}

BOOL StudentList::CreateStudent(const CString& name) {
    CString listPath = m_strUsersFolder + "LISTE.TXT";
    CString serPath = m_strUsersFolder + "SUIVI.SER";
    if (const std::string why = UsersFolderDistrust(m_strUsersFolder); !why.empty()) {
        TracePrintf("Users folder %s refused: %s\n", (LPCSTR)m_strUsersFolder, why.c_str());
        return Refuse(listPath);
    }
    const bool shared = !IsTrustedFolder(m_strUsersFolder);
    CFile list;
    if (!OpenWithRetries(list, listPath,
                         CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive))
        return Refuse(listPath);
    if (shared) ShareWithTheGroup(listPath);

    CMapStringToString students(10);
    CFile ser;
    try {
        if (FileExists(serPath)) {
            if (!OpenWithRetries(ser, serPath, CFile::modeReadWrite | CFile::shareExclusive)) return Refuse(serPath);
            CArchive ar(&ser, CArchive::load, 4096);
            SerializeCollection(ar, students);
            ar.Close();
            if (!IsListSound(students)) return Refuse(serPath);
        } else if (!OpenWithRetries(ser, serPath, CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive)) {
            return Refuse(serPath);
        }
        if (shared) ShareWithTheGroup(serPath);
    } catch (CException* e) {
        // A list that does not read is never written over.
        e->Delete();
        return Refuse(serPath);
    }

    CString candidate = MakeFolderBase(name);
    BOOL found = FALSE;
    for (int n = 0; n <= 98 && !found; ++n) {
        candidate.SetAt(candidate.GetLength() - 2, static_cast<char>('0' + n / 10));
        candidate.SetAt(candidate.GetLength() - 1, static_cast<char>('0' + n % 10));
        CString existing;
        found = !students.Lookup(candidate, existing);
    }
    // All 99 taken: giving the last one away would hand a student's folder
    // and record to someone else.
    if (!found) return Refuse(listPath);
    students[candidate] = name;

    try {
        RewriteInPlace(ser, MapBytes(students));
        ser.Close();
        RewriteInPlace(list, ListText(students));
        list.Close();
    } catch (CException* e) {
        e->Delete();
        return Refuse(listPath);
    }
    SetResults(candidate);
    return TRUE;
}

StudentList::Answer StudentList::AcceptName(CString name, BOOL obligatory) {
    // The lookup ignores the blanks around a name; so does the list.
    name.Trim();
    if (name.IsEmpty()) return obligatory ? Answer::stay : Answer::cancel;
    if (IsNameRefused(name)) {
        CInformation::ShowMessage(kTextNamePrompt, MB_OK, 0);
        return Answer::stay;
    }
    if (!FindStudent(name)) {
        if (CInformation::ShowMessageTitledId(kTextNewStudentTitle, kTextNewStudentQuestion, MB_OKCANCEL, 0) != IDOK)
            return Answer::stay;
        if (!CreateStudent(name)) return Answer::cancel;
    }
    CString folder = m_strTrackingFolder;
    if (!CreateDirectoryPath(folder)) return Answer::cancel;
    // Beside the others' in a class's folder: this student's alone.
    if (IsSharedFolder(m_strUsersFolder)) {
        const std::string native = kestrova::fs::native_path(m_strTrackingFolder);
        if (!native.empty()) kestrova::make_folder_private(native);
    }
    if (!IsTrustedFolder(m_strTrackingFolder)) {
        Refuse(m_strTrackingFolder);
        return Answer::cancel;
    }
    return Answer::ok;
}
