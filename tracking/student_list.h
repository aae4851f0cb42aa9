#pragma once
// The list of students of a users folder, kept in two files:
// - "SUIVI.SER": the authoritative list, the framework's archive of one
//   string map (key: the student's folder name; value: the name);
// - "LISTE.TXT": an INI copy for lookups, "[Eleve]" then one name=folder
//   line per student, each ended by CR LF.
// Other processes may share the users folder. Creating a student holds
// "LISTE.TXT" open exclusively for the whole operation (it is the lock) and
// "SUIVI.SER" too; both are rewritten through those very opens, never
// replaced by a rename, so the lock holds (and in a class's sticky folder
// no student could rename over another's file). What they held goes first
// to a journal beside them ("SUIVI.OLD"), so that a rewrite cut at any point
// is put back by the next creation, under the lock: the list then reads as
// it was before it. Lookups take no lock and write nothing: they read
// "LISTE.TXT", or while a rewrite is under way or was cut short the copy of
// it that the journal holds, the list the put-back will make (only from a
// journal a creation could put back: a plain file of one name, reached
// through no link, that the account can write). Every file of
// the list is read only up to a length no class reaches
// (kMaxListFileBytes): a longer one is read as what it holds up to there
// ("LISTE.TXT" its whole lines, "SUIVI.SER" a whole map), and the next
// creation writes it anew.
//
// This is the data side of the name dialog CNomEleve (dialog template 117);
// the dialog itself comes with the program's dialogs and calls AcceptName
// from its OK handler.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// Interface texts of the name dialog.
constexpr UINT kTextNameDialogTitle = 4790;
constexpr UINT kTextNamePrompt = 4791;
constexpr UINT kTextNewStudentTitle = 4792;
constexpr UINT kTextNewStudentQuestion = 4793;
// Why a name is refused (the prompt where the library lacks it).
constexpr UINT kTextNameRefused = 4794;
// The help of the boxes over the name dialog (a refused name, the new
// student's question): the dialog's own help context, as the framework
// numbers a dialog's (the resources' help base and its template, 117).
constexpr UINT kHelpNameDialog = 0x20000 + 117;

class StudentList {
public:
    // A "\" is appended to the users folder when it ends with no separator.
    explicit StudentList(const CString& usersFolder);

    // The lookup in "LISTE.TXT" (the profile's rules: letter case and the
    // blanks around a name do not count; a list longer than
    // kMaxListFileBytes read as its whole lines up to that length). TRUE
    // with the results set when the name is listed with a folder of the
    // form the creation makes; any other folder value counts as not listed,
    // so a list in a shared folder can never point outside the users
    // folder. The folder is the one the next creation leaves the name
    // (read from "SUIVI.SER" too, as CreateStudent sets the list right):
    // where "SUIVI.SER" reads, a line it contradicts is not followed, and
    // the name's folder it holds is the student's; the line of a name's own
    // folder (made from the name, and a real folder only its owner can
    // write) goes before another; of lines that still rank alike (the list
    // is then left as it is), the one whose folder is this account's own.
    BOOL FindStudent(const CString& name);
    // A new entry and its folder name. FALSE (message 4803 shown) when the
    // users folder is neither trusted nor a class's shared folder (platform/
    // base/trusted_folder.h; in a shared one the list's files are made the
    // group's to read and write), when a file stays held by another process
    // through 100 tries 100 ms apart on the program clock (a close asked for
    // meanwhile ends the tries, with nothing said), when "SUIVI.SER" does
    // not read as a map (cut, or longer than kMaxListFileBytes with no whole
    // map in its first bytes) or holds an entry the creation would never
    // make (a folder name of another form, a name the dialog refuses), when
    // it holds no one beside a "LISTE.TXT" longer than kMaxListFileBytes
    // whose lines up to there list no one, when lines "SUIVI.SER" lacks do
    // not tell whose a folder is (two lines of one name or of one folder
    // that rank alike: neither is the list's, see FindStudent), when the
    // journal cannot be written (not a plain file of one name), when the
    // new entry would take
    // a file of the list past that length, or when all 99 folder names of
    // the name are taken: no existing entry is ever given to a second
    // student, no student either file lists is dropped, and a list that is
    // refused is never written. Otherwise "SUIVI.SER", the list kept, sets
    // "LISTE.TXT" right: a line it lacks is taken into it when its folder
    // and name are no other entry's (of two lines of a folder or a name,
    // as FindStudent takes them), a line that disagrees with it goes, and a
    // "LISTE.TXT" too long to read is written anew. A journal longer than
    // any rewrite writes is no journal of the list's and is emptied. A name
    // the list already holds (a lookup that missed it: "LISTE.TXT" cut
    // short, damaged, or rewritten meanwhile) gets its listed folder, the
    // list set right on the way where it can be (a list refused as above
    // still hands the student her folder, and says nothing), and
    // IsListed() tells so.
    // Otherwise the student's folder is made here, the student's alone
    // (0700) from the moment it exists; a folder name whose folder is already
    // there (another account's, or anything but an empty private folder of
    // this account's) is passed over for the next one, and message 4803
    // names it once the list is written.
    BOOL CreateStudent(const CString& name);
    // The last CreateStudent found the name listed.
    BOOL IsListed() const { return m_bListed; }

    // What the OK button does with the name as the field holds it (a name of
    // blanks only is an empty one). No exception leaves it: one met on the
    // way is a cancel.
    // A listed student's folder is made when missing (0700); one that fails
    // the trusted-folder rule or holds anything that is not the student's
    // (trusted_folder.h first_foreign_entry) is refused with message 4803
    // naming it. When the refused folder is the student's own, the student
    // gets a new folder (CreateStudent) in its place in the list; another
    // account's folder stays that account's, and the answer is cancel.
    enum class Answer { stay, ok, cancel };
    Answer AcceptName(CString name, BOOL obligatory);

    // A name that would break the INI structure of "LISTE.TXT": '=', '[',
    // ']', CR or LF anywhere, or ';' first after any blanks.
    static BOOL IsNameRefused(const CString& name);
    // The folder name before its two digits are chosen: up to 6 characters
    // (ASCII letters kept, a run of other ASCII bytes one "_", bytes of 0x80
    // and up skipped), then "00", upper case.
    static CString MakeFolderBase(const CString& name);
    // ≤ 6 of A-Z and "_", then two digits, optionally "\".
    static BOOL IsFolderNameValid(const CString& folder);

    // The longest "SUIVI.SER" or "LISTE.TXT" that is read: some 17,000
    // students of names of 20 letters, far more than any class holds, and
    // a list that long still costs a creation no more than some
    // milliseconds (bench/tracking/student_list_bench.cpp).
    static constexpr size_t kMaxListFileBytes = 512u << 10;

    const CString& GetUsersFolder() const { return m_strUsersFolder; }
    // users folder + folder name + "\".
    const CString& GetTrackingFolder() const { return m_strTrackingFolder; }
    // The folder name followed by "\".
    const CString& GetFolderName() const { return m_strFolderName; }

private:
    void SetResults(CString folder);
    // CreateStudent that also drops the entry of `replacing` (a folder name)
    // when it is this name's.
    BOOL CreateStudent(const CString& name, const CString& replacing);
    // Its work under the list's lock: "" when the student was made or found
    // listed, else the path to name in message 4803 (none when `closing`:
    // a close ended the waiting); `passedOver` is the first folder name
    // passed over for a folder already there.
    CString CreateUnderLock(const CString& name, const CString& replacing, CString& passedOver, bool& closing);
    Answer Accept(const CString& name, BOOL obligatory);
    // A listed student's folder, made or checked.
    Answer AcceptListed(const CString& name);

    CString m_strUsersFolder;
    CString m_strTrackingFolder;
    CString m_strFolderName;
    BOOL m_bListed = FALSE;
};
