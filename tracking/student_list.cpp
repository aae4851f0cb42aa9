#include "tracking/student_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/config/file_utils.h"
#include "core/config/trace.h"
#include "display/widgets/information.h"
#include "platform/base/clock.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/registry/profile.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/native_file.h"
#include "platform/fs/windows_path.h"
#include "platform/storage/safe_save.h"
#include "platform/storage/storage_errors.h"
#include "tracking/student_map.h"
#include "tracking/student_record.h"
#include "tracking/tracking_host.h"

namespace {

constexpr int kOpenTries = 100;
constexpr uint32_t kRetryMs = 100;
constexpr char kListFile[] = "LISTE.TXT";
constexpr char kSerFile[] = "SUIVI.SER";
// What the list held before a rewrite, until the rewrite is through.
constexpr char kJournalFile[] = "SUIVI.OLD";

// What the profile takes for blanks around a name.
constexpr char kBlanks[] = " \t\r\v\f";

bool IsAsciiLetter(BYTE c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Opens with the share mode the flags give, waiting for another process to
// let go: 100 tries, 100 ms apart on the program clock. A close asked for
// since `closes` (the count of close requests when the work on the list
// began) ends the waiting at once, in the middle of a pause too (`closing`).
// `tried`: the tries made already.
BOOL OpenWithRetries(CFile& file, const CString& path, UINT flags, unsigned closes, bool& closing,
                     int tried = 0) {
    const auto closeAsked = [closes] { return GetTrackingHost().CloseRequests() != closes; };
    for (int attempt = tried; attempt < kOpenTries; ++attempt) {
        if (attempt > 0 && kestrova::clock::sleep_ms_unless(kRetryMs, closeAsked)) {
            closing = true;
            return FALSE;
        }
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
bool IsSoundEntry(const CString& folder, const CString& name) {
    return StudentList::IsFolderNameValid(folder) && folder.Find('\\') < 0 && !StudentList::IsNameRefused(name);
}

std::string_view AsText(const std::vector<BYTE>& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The name of an entry of "LISTE.TXT" as written, blanks and all (the
// profile's reading leaves them out): `key` is a part of `text`.
CString KeyAsWritten(std::string_view text, std::string_view key) {
    const size_t at = static_cast<size_t>(key.data() - text.data());
    const size_t nl = text.rfind('\n', at);
    const size_t start = nl == std::string_view::npos ? 0 : nl + 1;
    const size_t eq = text.find('=', at);
    return CString(text.substr(start, (eq == std::string_view::npos ? at + key.size() : eq) - start));
}

// Whether a folder is one the creation makes for that name: its letters
// are the name's (the folder is made from the name), whatever its digits.
bool IsNamesOwnFolder(const CString& folder, const CString& name) {
    const CString base = StudentList::MakeFolderBase(name);
    return folder.GetLength() == base.GetLength() &&
           folder.view().substr(0, folder.GetLength() - 2) == base.view().substr(0, base.GetLength() - 2);
}

// A line of "LISTE.TXT" that the heal can neither take in nor leave out:
// another line of its name or of its folder ranks as high.
struct Unsettled {
    CString folder, name;
};

// "SUIVI.SER" is the list the program keeps: "LISTE.TXT" is made from it.
// The lines of "LISTE.TXT" it lacks are taken into it when they lose
// nothing it holds: a line whose folder and name it holds under no other
// entry (a "SUIVI.SER" emptied or written back from an older copy then
// loses no one the lookups still find); a line that disagrees with it (its
// folder or its name held by another entry, a folder of another form, a
// second line of a folder) is left out of the next "LISTE.TXT". Of two
// lines of one folder or of one name, the line whose folder is the name's
// own goes first, and of those one whose folder is a student's folder
// (`isStudentsFolder`: a real folder only its owner can write): a line a
// classmate put first, sending a name to another student's folder or to
// one no creation made, takes neither that folder nor that name from the
// student the lines below list. Where two such lines still rank alike
// (a classmate's own folder of the name's form, a name that makes the same
// folder), nothing any account can see tells which is the student's (her
// folder is hers alone to look into), and the file's order is the
// classmate's: neither is taken, each is `unsettled`, and the list stays
// as it is. True when the lines of "LISTE.TXT" were the map's entries, one
// line each: then the list needs no rewrite.
bool TakeListedStudents(StudentMap& students, std::string_view text,
                        const std::function<bool(const CString& folder)>& isStudentsFolder,
                        std::vector<Unsettled>& unsettled) {
    // The lines of a folder the map holds are the map's to judge; the
    // others may be taken in.
    struct Line {
        size_t at;  // its place among those lines
        CString folder;
        std::string_view key;
        int rank = 0;  // lower first: the name's own folder, then a student's folder
    };
    std::vector<Line> others;
    std::unordered_set<std::string> folders;
    const INT_PTR held = students.GetCount();
    INT_PTR matched = 0;
    bool exact = true;
    kestrova::for_each_profile_entry(text, "Eleve", [&](std::string_view key, std::string_view value) {
        CString folder(value);
        if (folder.IsEmpty() || !StudentList::IsFolderNameValid(folder)) {
            exact = false;
            return true;
        }
        folder.TrimRight('\\');
        CString listed;
        if (!students.Lookup(folder, listed)) {
            exact = false;
            others.push_back({others.size(), folder, key});
        } else if (!folders.insert(folder.str()).second || !kestrova::ini_names_equal(listed.view(), key)) {
            exact = false;
        } else {
            ++matched;
        }
        return true;
    });
    if (others.empty()) return exact && matched == held;

    // Only a line that shares its folder or its name with another needs
    // its folder looked at.
    std::unordered_map<std::string, int> folderLines, nameLines;
    for (const Line& line : others) {
        ++folderLines[line.folder.str()];
        ++nameLines[kestrova::ini_name_key(line.key)];
    }
    for (Line& line : others) {
        line.rank = IsNamesOwnFolder(line.folder, KeyAsWritten(text, line.key)) ? 0 : 2;
        if ((folderLines[line.folder.str()] > 1 || nameLines[kestrova::ini_name_key(line.key)] > 1) &&
            !isStudentsFolder(line.folder))
            ++line.rank;
    }
    std::stable_sort(others.begin(), others.end(), [](const Line& a, const Line& b) { return a.rank < b.rank; });

    struct Taken {
        size_t at;
        CString folder, name;
    };
    std::vector<Taken> taken;
    std::unordered_set<std::string> names;
    students.ForEach([&](const CString&, const CString& n) { names.insert(kestrova::ini_name_key(n.view())); });
    // Rank by rank: the lines of a folder and a name that nothing above
    // holds, each once (a line written twice is one line).
    for (size_t first = 0, end = 0; first < others.size(); first = end) {
        while (end < others.size() && others[end].rank == others[first].rank) ++end;
        struct Free {
            const Line* line;
            std::string name;
        };
        std::vector<Free> free;
        std::unordered_map<std::string, int> ofFolder, ofName;
        std::unordered_set<std::string> seen;
        for (size_t i = first; i < end; ++i) {
            const Line& line = others[i];
            std::string name = kestrova::ini_name_key(line.key);
            if (folders.count(line.folder.str()) || names.count(name)) continue;
            if (!IsSoundEntry(line.folder, KeyAsWritten(text, line.key))) continue;
            if (!seen.insert(line.folder.str() + '=' + name).second) continue;
            ++ofFolder[line.folder.str()];
            ++ofName[name];
            free.push_back({&line, std::move(name)});
        }
        for (Free& f : free) {
            CString name = KeyAsWritten(text, f.line->key);
            if (ofFolder[f.line->folder.str()] > 1 || ofName[f.name] > 1)
                unsettled.push_back({f.line->folder, std::move(name)});
            else
                taken.push_back({f.line->at, f.line->folder, std::move(name)});
            folders.insert(f.line->folder.str());
            names.insert(std::move(f.name));
        }
    }
    // Each bucket of the map walks from its newest entry, as the lines
    // were written: taken from the last, they walk in their order again.
    std::sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) { return a.at < b.at; });
    for (auto i = taken.rbegin(); i != taken.rend(); ++i) students.SetAt(i->folder, i->name);
    return false;
}

BOOL Refuse(const CString& path) {
    CInformation::ShowMessageF(kTextCannotOpenFile, kestrova::fs::shown_path(path), 0, 0);
    return FALSE;
}

int Descriptor(const CFile& file) { return static_cast<int>(reinterpret_cast<intptr_t>(file.m_hFile)); }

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
    bool closing = false;  // a close ended the waiting
    bool journalWaits = false;  // the journal was there, and not opened at once
    static constexpr UINT kJournalOpen =
        CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive;
    const unsigned closes = GetTrackingHost().CloseRequests();

    BOOL Open(const CString& usersFolder, bool shared) {
        const CString listPath = usersFolder + kListFile, serPath = usersFolder + kSerFile,
                      journalPath = usersFolder + kJournalFile;
        const UINT keep = CFile::modeReadWrite | CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive;
        if (!OpenWithRetries(list, listPath, keep, closes, closing)) return Fail(listPath);
        if (shared) ShareWithTheGroup(listPath);
        if (!OpenWithRetries(ser, serPath, keep, closes, closing)) return Fail(serPath);
        if (shared) ShareWithTheGroup(serPath);
        // The journal is made by the first rewrite; until then there is
        // nothing to put back. One that cannot be opened at once (a link, a
        // folder, a file with a second name, or held by another process:
        // never by a creation, which holds the list's lock first) is waited
        // for only once the list shows what waiting is for (journalWaits).
        struct stat st {};
        if (::lstat(kestrova::fs::native_path(journalPath).c_str(), &st) != 0) return TRUE;
        if (!journal.Open(journalPath, kJournalOpen)) {
            journalWaits = true;
            return TRUE;
        }
        if (shared) ShareWithTheGroup(journalPath);
        return PutBack(usersFolder);
    }
    // The journal opened after all (the tries left after the first), and
    // what it holds put back.
    BOOL WaitForJournal(const CString& usersFolder, bool shared) {
        journalWaits = false;
        const CString journalPath = usersFolder + kJournalFile;
        if (!OpenWithRetries(journal, journalPath, kJournalOpen, closes, closing, 1)) return Fail(journalPath);
        if (shared) ShareWithTheGroup(journalPath);
        return PutBack(usersFolder);
    }
    BOOL PutBack(const CString& usersFolder) {
        const CString journalPath = usersFolder + kJournalFile;
        bool restored = false;
        const HRESULT put = kestrova::storage::restore_in_place(Descriptor(journal), Files(),
                                                                StudentList::kMaxListFileBytes, &restored);
        if (put == STG_E_DOCFILETOOLARGE) {
            // Longer than any rewrite of the list writes: no journal of the
            // list's, so there is nothing in it to put back.
            if (::ftruncate(Descriptor(journal), 0) != 0) return Fail(journalPath);
            ::fsync(Descriptor(journal));
            TracePrintf("Student list journal in %s set aside: longer than any rewrite\n", (LPCSTR)usersFolder);
            return TRUE;
        }
        if (put != S_OK) return Fail(usersFolder + kSerFile);
        if (restored) TracePrintf("Student list in %s put back as it was before a cut rewrite\n", (LPCSTR)usersFolder);
        return TRUE;
    }
    BOOL OpenJournal(const CString& journalPath, bool shared) {
        if (journal.m_hFile != CFile::hFileNull) return TRUE;
        if (!OpenWithRetries(journal, journalPath, kJournalOpen, closes, closing)) return Fail(journalPath);
        if (shared) ShareWithTheGroup(journalPath);
        return TRUE;
    }
    BOOL Fail(const CString& path) {
        refused = path;
        return FALSE;
    }
    std::vector<kestrova::storage::InPlaceFile> Files(std::vector<BYTE> serBytes = {},
                                                      std::vector<BYTE> listBytes = {}) const {
        return {{kSerFile, Descriptor(ser), std::move(serBytes), std::nullopt},
                {kListFile, Descriptor(list), std::move(listBytes), std::nullopt}};
    }
};

// A file of the list opened for reading only, as a lookup reads it: no
// share lock, nothing but a plain file (-1 when there is none).
int OpenForLookup(const std::string& native, struct stat& st) {
    if (native.empty()) return -1;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file of the list as it is read: its bytes, or when it is longer than
// any class's list (`past`: its length set far past its data, or padded)
// its first kMaxListFileBytes, never more. False when it cannot be read.
bool ReadFirstBytes(int fd, std::vector<BYTE>& bytes, bool& past) {
    past = false;
    const HRESULT read = kestrova::storage::read_file_whole(fd, StudentList::kMaxListFileBytes, bytes);
    if (read != STG_E_DOCFILETOOLARGE) return read == S_OK;
    past = true;
    bytes.assign(StudentList::kMaxListFileBytes, 0);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return true;
}

// The lines of "LISTE.TXT" as read: of one read no further than its
// bound, the whole lines (the last one goes on past what was read).
std::string_view ListLines(const std::vector<BYTE>& bytes, bool past) {
    std::string_view text = AsText(bytes);
    if (!past) return text;
    const size_t nl = text.rfind('\n');
    return nl == std::string_view::npos ? std::string_view() : text.substr(0, nl + 1);
}

// The journal opened as a lookup reads it: only where a creation of this
// account could open it and put back what it holds, a plain file of one
// name, not reached through a link, that this account can write (-1 when
// it is not). Any other (a link to a record of a classmate's, a second
// name given to the journal) holds no list the class will ever have.
int OpenJournalForLookup(const std::string& native, struct stat& st) {
    struct stat named {};
    if (native.empty() || ::lstat(native.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_nlink != 1 ||
        !(named.st_mode & S_IWUSR))
        return -1;
    const int fd = ::open(native.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
                    st.st_ino != named.st_ino || st.st_dev != named.st_dev)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What the journal says `file` held before a rewrite that is under way or
// was cut short: true with its bytes, when it holds a whole record.
bool FileInJournal(const std::string& journal, const char* file, std::vector<BYTE>& bytes) {
    struct stat st {};
    const int fd = OpenJournalForLookup(journal, st);
    if (fd < 0) return false;
    bool held = false;
    const bool read = st.st_size > 0 && kestrova::storage::read_journal_entry(
                                            fd, {kSerFile, kListFile}, StudentList::kMaxListFileBytes, file,
                                            held, bytes) == S_OK;
    ::close(fd);
    return read && held;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// A file of the list as a lookup reads it: without a lock and writing
// nothing, as it was before any rewrite that is under way or was cut short
// (the journal's copy, which the next creation puts back), so that no
// lookup takes a list the put-back would undo (a journal that does not read
// whole, cut while it was written, changed nothing yet); read again when
// the file changed while it was read; read no further than its bound
// (`past`). False when there is none to read.
bool ReadForLookup(const CString& usersFolder, const char* file, std::vector<BYTE>& bytes, bool& past) {
    const std::string native = kestrova::fs::native_path(usersFolder + file);
    const std::string journal = kestrova::fs::native_path(usersFolder + kJournalFile);
    for (int attempt = 0; attempt < 3; ++attempt) {
        past = false;
        if (FileInJournal(journal, file, bytes)) return true;
        struct stat before {}, after {};
        const int fd = OpenForLookup(native, before);
        if (fd < 0) return false;
        const bool read = ReadFirstBytes(fd, bytes, past);
        ::close(fd);
        if (!read) return false;
        if (::stat(native.c_str(), &after) != 0 || !SameFile(before, after)) continue;
        // A rewrite that began while it was read has its journal by now.
        std::vector<BYTE> old;
        if (FileInJournal(journal, file, old)) {
            bytes = std::move(old);
            past = false;
        }
        return true;
    }
    return false;
}

// The class as the list's two files read: the map of "SUIVI.SER" when it
// reads as one (an empty file: a map of no one; one past its bound: the
// map its first bytes hold), with the lines of "LISTE.TXT" it lacks taken
// in (TakeListedStudents).
struct ClassAsRead {
    explicit ClassAsRead(const CString& usersFolder) : usersFolder(usersFolder) {}
    const CString usersFolder;
    StudentMap students;
    bool serReads = false;
    // "LISTE.TXT" was the map's lines, each once, and neither file is past
    // its bound: nothing to set right.
    bool exact = false;
    std::string_view lines;  // of "LISTE.TXT", within its bound
    // What a file past its bound was read as, for the journal.
    std::optional<std::vector<BYTE>> serHeldAs, listHeldAs;
    // Lines the list cannot be set right with (TakeListedStudents): while
    // there are any, it is left as it is.
    std::vector<Unsettled> unsettled;

    // `ser` is null when "SUIVI.SER" could not be read at all.
    void Read(const std::vector<BYTE>* ser, bool serPast, const std::vector<BYTE>& list, bool listPast) {
        lines = ListLines(list, listPast);
        if (listPast) listHeldAs.emplace(lines.begin(), lines.end());
        serReads = ser && ((ser->empty() && !serPast) || students.Load(*ser, IsSoundEntry));
        if (!serReads) return;
        if (serPast) serHeldAs = students.ArchiveBytes();
        // What any account sees of a folder: not what is in it.
        const auto isStudentsFolder = [this](const CString& folder) {
            struct stat st {};
            const std::string native = kestrova::fs::native_path(usersFolder + folder);
            return !native.empty() && ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                   (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
        };
        exact = TakeListedStudents(students, lines, isStudentsFolder, unsettled) && !serPast && !listPast;
    }
    // A name's folder: the one the map holds for it (what setting the list
    // right leaves it), else of its unsettled lines the one of her own
    // folder, or while "SUIVI.SER" does not read, the first line of the
    // name in "LISTE.TXT" by the profile's rules. "" when none (or one of
    // another form).
    CString FolderOf(const CString& name) const {
        CString folder;
        if (serReads) {
            folder = students.FolderOfName(name);
            if (folder.IsEmpty()) folder = OwnUnsettledFolder(name);
        } else {
            kestrova::for_each_profile_entry(lines, "Eleve", [&](std::string_view key, std::string_view value) {
                if (!kestrova::ini_names_equal(key, name.view())) return true;
                folder = CString(value);
                return false;
            });
        }
        return StudentList::IsFolderNameValid(folder) ? folder : CString();
    }
    // Of the unsettled lines of a name, the one whose folder is this
    // account's own: only the student can look into her folder, and a
    // folder of another account's under her name is never hers to work in
    // anyway. Of two of her own (one she was moved out of), the one she can
    // still work in: trusted, and holding nothing another account put
    // there. "" when that leaves none, or more than one.
    CString OwnUnsettledFolder(const CString& name) const {
        std::vector<std::pair<CString, std::string>> own;
        for (const Unsettled& line : unsettled) {
            if (!kestrova::ini_names_equal(line.name.view(), name.view())) continue;
            struct stat st {};
            std::string native = kestrova::fs::native_path(usersFolder + line.folder);
            if (!native.empty() && ::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                st.st_uid == ::geteuid())
                own.emplace_back(line.folder, std::move(native));
        }
        if (own.size() > 1) {
            std::erase_if(own, [](const auto& f) {
                return !kestrova::is_trusted_folder(f.second) || !kestrova::first_foreign_entry(f.second).empty();
            });
        }
        return own.size() == 1 ? own.front().first : CString();
    }
};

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

}  // namespace

StudentList::StudentList(const CString& usersFolder) : m_strUsersFolder(usersFolder) {
    int n = m_strUsersFolder.GetLength();
    if (n == 0 || (m_strUsersFolder[n - 1] != '\\' && m_strUsersFolder[n - 1] != '/')) m_strUsersFolder += '\\';
}

BOOL StudentList::IsNameRefused(const CString& name) {
    if (name.FindOneOf("=[]\r\n") >= 0) return TRUE;
    // The profile reads a line whose first character after its blanks is
    // ';' as a comment.
    const size_t first = name.view().find_first_not_of(kBlanks);
    return first != std::string_view::npos && name[static_cast<int>(first)] == ';';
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
    std::vector<BYTE> list, ser;
    bool listPast = false, serPast = false;
    if (!ReadForLookup(m_strUsersFolder, kListFile, list, listPast)) return FALSE;
    // Only a name "LISTE.TXT" lists is found, as the profile finds it there
    // (a list past its bound read as its whole lines up to it)...
    bool named = false;
    kestrova::for_each_profile_entry(ListLines(list, listPast), "Eleve", [&](std::string_view key, std::string_view) {
        named = kestrova::ini_names_equal(key, name.view());
        return !named;
    });
    if (!named) return FALSE;
    // ...and given the folder the next creation leaves it, so that no start
    // writes a record into a folder the list is then set right without: a
    // line that "SUIVI.SER" contradicts is not followed. A "SUIVI.SER" not
    // there is a map of no one, as the creation makes it.
    const bool serRead = ReadForLookup(m_strUsersFolder, kSerFile, ser, serPast);
    struct stat st {};
    const bool serThere =
        serRead || ::lstat(kestrova::fs::native_path(m_strUsersFolder + kSerFile).c_str(), &st) == 0;
    ClassAsRead read(m_strUsersFolder);
    read.Read(serRead || !serThere ? &ser : nullptr, serPast, list, listPast);
    const CString folder = read.FolderOf(name);
    if (folder.IsEmpty()) return FALSE;
    SetResults(folder);
    return TRUE;
}

BOOL StudentList::CreateStudent(const CString& name) { return CreateStudent(name, CString()); }

BOOL StudentList::CreateStudent(const CString& name, const CString& replacing) {
    m_bListed = FALSE;
    if (const std::string why = UsersFolderDistrust(m_strUsersFolder); !why.empty()) {
        TracePrintf("Users folder %s refused: %s\n", (LPCSTR)m_strUsersFolder, why.c_str());
        return Refuse(m_strUsersFolder + kListFile);
    }
    CString passedOver;
    bool closing = false;
    // Told once the list is let go, so that a box left up holds no one up.
    const CString refused = CreateUnderLock(name, replacing, passedOver, closing);
    if (closing) return FALSE;
    if (!refused.IsEmpty()) return Refuse(refused);
    if (!passedOver.IsEmpty()) Refuse(passedOver);
    return TRUE;
}

CString StudentList::CreateUnderLock(const CString& name, const CString& replacing, CString& passedOver,
                                     bool& closing) {
    const CString listPath = m_strUsersFolder + kListFile;
    const CString serPath = m_strUsersFolder + kSerFile;
    const CString journalPath = m_strUsersFolder + kJournalFile;
    const bool shared = !IsTrustedFolder(m_strUsersFolder);
    HeldList held;
    if (!held.Open(m_strUsersFolder, shared)) {
        closing = held.closing;
        return held.refused;
    }

    // "SUIVI.SER" is the list kept, "LISTE.TXT" the lookups' copy of it:
    // whichever of them reads sets the other right (see ClassAsRead), and a
    // "SUIVI.SER" that does not read, one of no one beside a "LISTE.TXT"
    // whose lines up to its bound list no one, lines that do not tell whose
    // a folder is, or a journal that cannot be written keeps the list as it
    // is, its file named (`unset`). A list
    // refused is never written; a student either file lists still gets her
    // folder, which needs no write of the list.
    std::vector<BYTE> serBytes, listBytes;
    std::optional<ClassAsRead> read;
    CString unset;
    for (;;) {
        bool serPast = false, listPast = false;
        const bool serRead = ReadFirstBytes(Descriptor(held.ser), serBytes, serPast);
        const bool listRead = ReadFirstBytes(Descriptor(held.list), listBytes, listPast);
        if (!listRead) listBytes.clear();
        read.emplace(m_strUsersFolder);
        read->Read(serRead ? &serBytes : nullptr, serPast, listBytes, listRead && listPast);
        if (!read->serReads) unset = serPath;
        else if (!listRead || (listPast && read->students.GetCount() == 0) || !read->unsettled.empty())
            unset = listPath;
        else if (held.journalWaits) unset = journalPath;
        else unset = CString();
        // The journal is waited for only when the list is to be written.
        if (!held.journalWaits || (replacing.IsEmpty() && !read->FolderOf(name).IsEmpty())) break;
        if (!held.WaitForJournal(m_strUsersFolder, shared)) {
            closing = held.closing;
            return held.refused;
        }
    }
    StudentMap& students = read->students;
    const auto rewrite = [&](const std::string& made) -> CString {
        if (!held.OpenJournal(journalPath, shared)) {
            if (!made.empty()) ::rmdir(made.c_str());
            closing = held.closing;
            return held.refused;
        }
        std::vector<kestrova::storage::InPlaceFile> files = held.Files(students.ArchiveBytes(), students.ListText());
        files[0].held_as = std::move(read->serHeldAs);
        files[1].held_as = std::move(read->listHeldAs);
        size_t failed = files.size();
        if (kestrova::storage::rewrite_in_place(Descriptor(held.journal), files, kMaxListFileBytes, &failed) == S_OK)
            return CString();
        if (!made.empty()) ::rmdir(made.c_str());
        return failed == 0 ? serPath : failed == 1 ? listPath : journalPath;
    };

    // A name listed already (a lookup missed it in a list cut short,
    // rewritten meanwhile or damaged) keeps its folder; a list that needed
    // setting right is written right where it can be.
    if (replacing.IsEmpty()) {
        if (const CString listed = read->FolderOf(name); !listed.IsEmpty()) {
            if (!read->exact) {
                const CString refused = unset.IsEmpty() ? rewrite(std::string()) : unset;
                if (closing) return refused;
                if (!refused.IsEmpty())
                    TracePrintf("Student list in %s not set right: %s refused\n", (LPCSTR)m_strUsersFolder,
                                (LPCSTR)refused);
            }
            SetResults(listed);
            m_bListed = TRUE;
            return CString();
        }
    }
    if (!unset.IsEmpty()) return unset;

    // The first free name whose folder this creation makes itself: a folder
    // found under that name (another account's, or holding anything) is
    // never given to the student, who gets the next name instead.
    const CString base = MakeFolderBase(name);
    CString candidate = base;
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
    // All 99 taken (giving the last one away would hand a student's folder
    // and record to someone else): what was refused is the name's folders.
    if (made.empty()) return m_strUsersFolder + base + " - " + candidate;
    // A folder refused for this student is not kept for the name: the entry
    // the lookup found, by the lookup's own rule for names.
    CString replaced;
    if (!replacing.IsEmpty() && students.Lookup(replacing, replaced) &&
        kestrova::ini_names_equal(replaced.view(), name.view()))
        students.RemoveKey(replacing);
    students.SetAt(candidate, name);

    if (const CString refused = rewrite(made); !refused.IsEmpty() || closing) return refused;
    SetResults(candidate);
    return CString();
}

StudentList::Answer StudentList::AcceptName(CString name, BOOL obligatory) {
    try {
        return Accept(name, obligatory);
    } catch (CException* e) {
        e->Delete();
    } catch (...) {
    }
    TracePrintf("The name dialog's answer for %s failed\n", (LPCSTR)m_strUsersFolder);
    return Answer::cancel;
}

StudentList::Answer StudentList::Accept(const CString& name, BOOL obligatory) {
    // The name as the field holds it: the folder name is made from it, the
    // lookup's rule leaves out the blanks around it. One of blanks alone
    // names no one the lookup could ever find again.
    if (name.view().find_first_not_of(kBlanks) == std::string_view::npos)
        return obligatory ? Answer::stay : Answer::cancel;
    if (IsNameRefused(name)) {
        // Its help, as the question's below, is the name dialog's topic.
        CInformation::ShowMessage(kTextNameRefused, MB_OK, kHelpNameDialog);
        return Answer::stay;
    }
    if (!FindStudent(name)) {
        if (CInformation::ShowMessageTitledId(kTextNewStudentTitle, kTextNewStudentQuestion, MB_OKCANCEL,
                                                kHelpNameDialog) != IDOK)
            return Answer::stay;
        // The new student's folder is made with the entry.
        if (!CreateStudent(name)) return Answer::cancel;
        if (!m_bListed) return IsTrustedFolder(m_strTrackingFolder) ? Answer::ok : Answer::cancel;
    }
    return AcceptListed(name);
}

StudentList::Answer StudentList::AcceptListed(const CString& name) {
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
