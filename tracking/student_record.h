#pragma once
// CSuiviEleve: the student record. It identifies the student, keeps the
// student's tracking file "course.fup" open (transacted and exclusive: the
// file on disk changes only at a commit, and a second process is kept out),
// loads and saves the per-course records in it, keeps the day's journal,
// applies the retention of day storages and is the one intake of every
// tracking event.
//
// "course.fup": a storage per course (named by its folder name) holding the
// streams "Exercices", "Dialogue", "Prononciation", "Titre" and the storage
// "Suivi"; "Suivi" holds the streams "Locutions", "Glossaire", "Questions",
// "Video", "Exercice01".."Exercice11" and one storage per day ("%Y%m%d")
// with the journal stream "Suivi" and, at level 2, the day's copies of the
// three record streams.
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "core/storage/storage_stack.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"
#include "tracking/view_links.h"

class EvtSuivi;
class CSuiviDialogue;
class CSuiviPrononciation;
struct CSuiviVideo;

// Interface texts of the student record.
constexpr UINT kTextTrackingOff = 4800;      // tracking goes on anonymously
constexpr UINT kTextCannotOpenFile = 4803;   // formatted with the file's path
constexpr int kErrorTrackingFile = 5;
constexpr int kErrorTrackingFileInUse = 6;

struct VideoQuestionRecord {
    CString text;
    BYTE goodCount = 0;
    std::vector<CString> answers;
};

class CSuiviEleve {
public:
    CSuiviEleve();
    // Save, then Close with the root.
    virtual ~CSuiviEleve();
    CSuiviEleve(const CSuiviEleve&) = delete;
    CSuiviEleve& operator=(const CSuiviEleve&) = delete;

    // The application's records that the events reach (each may be null).
    void SetRecords(CSuiviDialogue* dialogue, CSuiviPrononciation* prononciation, CSuiviVideo* video);

    // level 0 anonymous, 1 records only, 2 records, journal and day copies.
    // usersFolder is made absolute in place.
    BOOL Init(int level, CString& usersFolder);
    void OpenCourse(const CString& courseKey, const CString& title);
    void Save();
    void Close(BOOL alsoRoot);
    BOOL Reset(const CString& title);
    void ResetRecords() { Reset(m_strTitle); }
    CString GetDialogueFolder() const { return m_strDialogueFolder; }

    void OnEvent(const EvtSuivi& event);
    void JournalEvent(const EvtSuivi& event);
    void WriteExerciseContent(BYTE number, BYTE type, ExerciseContentSource* view);
    void LoadStreams();

    void NoteLocution(WORD sentence);
    void NoteGlossaryWord(WORD word);
    void NoteQuestion(WORD question);
    void NoteVideoQuestion(BYTE question, VideoQuestionSource* view);

    int GetLevel() const { return m_nLevel; }
    CString GetTrackingFolder() const { return m_strTrackingFolder; }
    BOOL IsFileOpen() const { return m_pRoot && m_pRoot->IsStorageOpen(); }
    const std::map<WORD, CString>& GetLocutions() const { return m_locutions; }
    const std::map<WORD, CString>& GetGlossaryWords() const { return m_glossary; }
    const std::map<WORD, CString>& GetQuestions() const { return m_questions; }
    const std::map<BYTE, VideoQuestionRecord>& GetVideoQuestions() const { return m_videoQuestions; }
    const std::set<WORD>& GetStoredExercises(int type) const { return m_exercises[type - 1]; }

private:
    // One attempt of Init's folder choice and file opening; FALSE when the
    // file could not be opened (the messages are shown).
    BOOL OpenTrackingFile(CString& usersFolder);
    int ReadSaveDialogInTracking();
    void OpenDayAndStreams(const CString& courseKey);
    void LoadCourseRecords(StorageStack& storage, BOOL day);
    void SaveCourseRecords(StorageStack& storage, BOOL day);
    void Retention();
    void FailureResponse();
    void ReleaseStreamsAndStorages();
    template <class Write>
    void AppendRecord(CStream* stream, Write write);

    LONG m_nLevel = 0;
    CString m_strTitle;
    CString m_strDialogueFolder;
    CString m_strTrackingFolder;
    std::map<WORD, CString> m_locutions;
    std::map<WORD, CString> m_glossary;
    std::map<WORD, CString> m_questions;
    std::map<BYTE, VideoQuestionRecord> m_videoQuestions;
    std::set<WORD> m_exercises[11];

    std::unique_ptr<StorageStack> m_pRoot;
    // The last commit failed and said so: the next failing one is silent.
    BOOL m_bCommitFailed = FALSE;
    std::unique_ptr<StorageStack> m_pCourse;
    std::unique_ptr<StorageStack> m_pSuivi;
    std::unique_ptr<StorageStack> m_pDay;

    std::unique_ptr<CStream> m_pJournal;
    std::unique_ptr<CStream> m_pLocutions;
    std::unique_ptr<CStream> m_pGlossaire;
    std::unique_ptr<CStream> m_pQuestions;
    std::unique_ptr<CStream> m_pVideo;
    std::unique_ptr<CStream> m_pExercises[11];

    CSuiviDialogue* m_pDialogue = nullptr;
    CSuiviPrononciation* m_pPrononciation = nullptr;
    CSuiviVideo* m_pVideoRecord = nullptr;
};
