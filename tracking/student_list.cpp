#include "tracking/student_list.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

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
#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"
#include "platform/storage/safe_save.h"
#include "tracking/student_record.h"
#include "platform/fs/windows_path.h"

namespace {

constexpr int kOpenTries = 100;
constexpr uint32_t kRetryMs = 100;
constexpr char kListFile[] = "LISTE.TXT";
constexpr char kSerFile[] = "SUIVI.SER";
// What the list held before a rewrite, until the rewrite is through.
constexpr char kJournalFile[] = "SUIVI.OLD";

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
    CInformation::ShowMessageF(kTextCannotOpenFile, kestrova::fs::shown_path(path), 0, 0);
    return FALSE;
}

int Descriptor(const CFile& file) { return static_cast<int>(reinterpret_cast<intptr_t>(file.m_hFile)); }

std::vector<BYTE> AsBytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// The list's files held for one change: "LISTE.TXT" open exclusively (the
// lock of the whole operation), "SUIVI.SER" and the journal of their
// rewrites beside them. Both files are rewritten in place through these
// opens (storage::rewrite_in_place): in a class's folder, sticky, no
// student could rename a new file over one another student made, and
// "LISTE.TXT" stays the lock. Opening puts back what a rewrite cut short
// left in the journal, so the list always reads as it was before that.
struct HeldList {
    CFile list, ser, journal;
    CString refused;  // the path that could not be opened, when Open failed

    BOOL Open(const CString& usersFolder, bool shared) {
        const CString listPath = usersFolder + kListFile, serPath = usersFolder + kSerFile,
                      journalPath = usersFolder + kJournalFile;
        const UINT keep = CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive;
        if (!OpenWithRetries(list, listPath, keep)) return Fail(listPath);
        if (shared) ShareWithTheGroup(listPath);
        if (!OpenWithRetries(ser, serPath, keep)) return Fail(serPath);
        if (shared) ShareWithTheGroup(serPath);
        // The journal is made by the first rewrite; until then there is
        // nothing to put back.
        if (!FileExists(journalPath)) return TRUE;
        if (!OpenJournal(journalPath, shared)) return FALSE;
        bool restored = false;
        if (kestrova::storage::restore_in_place(Descriptor(journal), Files(), &restored) != S_OK) return Fail(serPath);
        if (restored) TracePrintf("Student list in %s put back as it was before a cut rewrite\n", (LPCSTR)usersFolder);
        return TRUE;
    }
    BOOL OpenJournal(const CString& journalPath, bool shared) {
        if (journal.m_hFile != CFile::hFileNull) return TRUE;
        if (!OpenWithRetries(journal, journalPath,
                             CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive))
            return Fail(journalPath);
        if (shared) ShareWithTheGroup(journalPath);
        return TRUE;
    }
    BOOL Fail(const CString& path) {
        refused = path;
        return FALSE;
    }
    std::vector<kestrova::storage::InPlaceFile> Files(std::string serBytes = {}, std::string listBytes = {}) const {
        return {{kSerFile, Descriptor(ser), AsBytes(serBytes)}, {kListFile, Descriptor(list), AsBytes(listBytes)}};
    }
};

// A rewrite cut short leaves its journal; a lookup puts the list back first.
bool RewriteWasCut(const CString& usersFolder) {
    const std::string native = kestrova::fs::native_path(usersFolder + kJournalFile);
    struct stat st {};
    return !native.empty() && ::stat(native.c_str(), &st) == 0 && st.st_size > 0;
}

bool IsEmptyFolder(const std::string& native) {
    DIR* dir = ::opendir(native.c_str());
    if (!dir) return false;
    bool empty = true;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    return empty;
}

// Whether a folder left where a new student's folder would go may be taken
// after all: this account's own, empty and private, as a creation cut
// short after making it leaves it.
bool IsOwnEmptyFolder(const std::string& native) {
    struct stat st {};
    return ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0 && IsEmptyFolder(native);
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
    CString list = m_strUsersFolder + kListFile;
    if (RewriteWasCut(m_strUsersFolder)) PutBackCutRewrite();
    if (!FileExists(list)) return FALSE;
    char value[260] = {};
    GetPrivateProfileStringA("Eleve", name, "", value, sizeof value, list);
    CString folder(value);
    if (folder.IsEmpty() || !IsFolderNameValid(folder)) return FALSE;
    SetResults(folder);
    return TRUE;
}

void StudentList::PutBackCutRewrite() {
    if (!UsersFolderDistrust(m_strUsersFolder).empty()) return;
    HeldList held;
    held.Open(m_strUsersFolder, !IsTrustedFolder(m_strUsersFolder));
}

BOOL StudentList::CreateStudent(const CString& name) { return CreateStudent(name, CString()); }

BOOL StudentList::CreateStudent(const CString& name, const CString& replacing) {
    if (const std::string why = UsersFolderDistrust(m_strUsersFolder); !why.empty()) {
        TracePrintf("Users folder %s refused: %s\n", (LPCSTR)m_strUsersFolder, why.c_str());
        return Refuse(m_strUsersFolder + kListFile);
    }
    CString passedOver;
    // Told once the list is let go, so that a box left up holds no one up.
    if (const CString refused = CreateUnderLock(name, replacing, passedOver); !refused.IsEmpty()) return Refuse(refused);
    if (!passedOver.IsEmpty()) Refuse(passedOver);
    return TRUE;
}

CString StudentList::CreateUnderLock(const CString& name, const CString& replacing, CString& passedOver) {
    const CString listPath = m_strUsersFolder + kListFile;
    const CString serPath = m_strUsersFolder + kSerFile;
    const bool shared = !IsTrustedFolder(m_strUsersFolder);
    HeldList held;
    if (!held.Open(m_strUsersFolder, shared)) return held.refused;

    CMapStringToString students(10);
    try {
        // An empty list is one with no student yet: the state a first
        // creation cut short leaves.
        if (held.ser.GetLength() > 0) {
            held.ser.SeekToBegin();
            CArchive ar(&held.ser, CArchive::load, 4096);
            SerializeCollection(ar, students);
            ar.Close();
        }
        if (!IsListSound(students)) return serPath;
    } catch (CException* e) {
        // A list that does not read is never written over.
        e->Delete();
        return serPath;
    }

    // The first free name whose folder this creation makes itself: a folder
    // found under that name (another account's, or holding anything) is
    // never given to the student, who gets the next name instead.
    CString candidate = MakeFolderBase(name);
    std::string made;
    for (int n = 0; n <= 98 && made.empty(); ++n) {
        candidate.SetAt(candidate.GetLength() - 2, static_cast<char>('0' + n / 10));
        candidate.SetAt(candidate.GetLength() - 1, static_cast<char>('0' + n % 10));
        CString existing;
        if (students.Lookup(candidate, existing)) continue;
        const std::string native = kestrova::fs::native_path(m_strUsersFolder + candidate);
        if (native.empty()) return m_strUsersFolder + candidate;
        const DWORD error = kestrova::fs::create_private_folder(native);
        if (error == 0 || (error == ERROR_ALREADY_EXISTS && IsOwnEmptyFolder(native))) {
            made = native;
        } else if (error == ERROR_ALREADY_EXISTS) {
            if (passedOver.IsEmpty()) passedOver = m_strUsersFolder + candidate;
        } else {
            return m_strUsersFolder + candidate;
        }
    }
    // All 99 taken: giving the last one away would hand a student's folder
    // and record to someone else.
    if (made.empty()) return listPath;
    // A folder refused for this student is not kept for the name.
    CString replaced;
    if (!replacing.IsEmpty() && students.Lookup(replacing, replaced) && replaced.CompareNoCase(name) == 0)
        students.RemoveKey(replacing);
    students[candidate] = name;

    HRESULT written = E_FAIL;
    try {
        if (!held.OpenJournal(m_strUsersFolder + kJournalFile, shared)) {
            ::rmdir(made.c_str());
            return held.refused;
        }
        written = kestrova::storage::rewrite_in_place(Descriptor(held.journal),
                                                      held.Files(MapBytes(students), ListText(students)));
    } catch (CException* e) {
        e->Delete();
    }
    if (written != S_OK) {
        ::rmdir(made.c_str());
        return listPath;
    }
    SetResults(candidate);
    return CString();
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
        if (CInformation::ShowMessageTitledId(kTextNewStudentTitle, kTextNewStudentQuestion, MB_OKCANCEL, 1) != IDOK)
            return Answer::stay;
        // The new student's folder is made with the entry.
        return CreateStudent(name) && IsTrustedFolder(m_strTrackingFolder) ? Answer::ok : Answer::cancel;
    }
    std::string native = kestrova::fs::native_path(m_strTrackingFolder);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    if (native.empty()) return Answer::cancel;
    const DWORD made = kestrova::fs::create_private_folder(native);
    if (made != 0 && made != ERROR_ALREADY_EXISTS) {
        Refuse(m_strTrackingFolder);
        return Answer::cancel;
    }
    CString refused;
    if (!IsTrustedFolder(m_strTrackingFolder)) {
        refused = m_strTrackingFolder;
    } else if (const std::string foreign = kestrova::first_foreign_entry(native); !foreign.empty()) {
        std::string below = foreign.size() > native.size() ? foreign.substr(native.size()) : std::string();
        while (!below.empty() && below[0] == '/') below.erase(0, 1);
        for (char& c : below)
            if (c == '/') c = '\\';
        refused = m_strTrackingFolder + below.c_str();
    } else {
        return Answer::ok;
    }
    Refuse(refused);
    // Only a folder of the student's own is replaced by a new one: a
    // classmate's folder under this name is that classmate's, and typing
    // the name must not take it from them.
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        !UsersFolderDistrust(m_strUsersFolder).empty())
        return Answer::cancel;
    CString old = m_strFolderName;
    old.TrimRight('\\');
    return CreateStudent(name, old) && IsTrustedFolder(m_strTrackingFolder) ? Answer::ok : Answer::cancel;
}
