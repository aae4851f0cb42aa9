#pragma once
// What student tracking asks of the rest of the program, which sits above
// it: the writable folder of the settings record, the texts and counts of
// the current course file and glossary, the exercise catalogue's progress
// and timing, and the name dialog. Start-up installs one host that forwards
// to CParametres, CurrentCourseFile, CGlossaire, CListeExercice and
// CNomEleve, before any thread that records tracking starts; until then (and
// in tests) the defaults below stand: an empty course, no catalogue, and a
// name dialog that is cancelled.
#include "platform/base/cstring.h"
#include "platform/fs/file.h"
#include "platform/base/ole_date_time.h"
#include "platform/base/win_types.h"

class EvtSuivi;
class CListeExercice;
class CSuiviDialogue;
class CSuiviEleve;
class CSuiviPrononciation;

class TrackingHost {
public:
    virtual ~TrackingHost() = default;

    // CParametres::GetWritableFolder: ends with a separator. The default is
    // the user's data folder.
    virtual CString GetWritableFolder();

    // The application profile (GetProfileInt / WriteProfileInt), where the
    // settings sections "PRO" and "Pro" are read.
    virtual int GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
    virtual void WriteProfileInt(LPCSTR section, LPCSTR entry, int value);

    // CBaseCours::GetSentenceText / GetLessonTitle of the current course
    // file, CGlossaire::GetMotText.
    virtual CString GetSentenceText(WORD) { return CString(); }
    virtual CString GetLessonTitle(WORD) { return CString(); }
    virtual CString GetGlossaryWord(WORD) { return CString(); }
    // The course's question count (NbQ, else the lesson count), its sentence
    // count and the glossary's word count.
    virtual UINT GetQuestionCount() { return 0; }
    virtual UINT GetSentenceCount() { return 0; }
    virtual UINT GetGlossaryWordCount() { return 0; }

    // CListeExercice: SaveProgress / LoadProgress of a group (FALSE the
    // course group, TRUE the day group) on an open stream; LoadProgress
    // throws the framework's file or archive exception on a mismatch.
    virtual void SaveProgress(CFile&, BOOL) {}
    virtual void LoadProgress(CFile&, BOOL) {}
    // CListeExercice::OnExerciseEvent: the timing of exercise start and end.
    virtual void OnExerciseEvent(const EvtSuivi&) {}
    virtual void AddVideoExTime(const COleDateTimeSpan&) {}
    // CListeExercice::GetExerciseScore: the exercises and video part.
    virtual int GetExerciseScore() { return 0; }

    // The application's student record, its dialogue and pronunciation
    // records and its exercise catalogue; none by default.
    virtual CSuiviEleve* GetStudentRecord() { return nullptr; }
    virtual CSuiviDialogue* GetDialogueRecord() { return nullptr; }
    virtual CSuiviPrononciation* GetPronunciationRecord() { return nullptr; }
    virtual CListeExercice* GetCatalogue() { return nullptr; }

    // CNomEleve::DoModal with the users folder and the obligation flag:
    // IDOK with the student's tracking folder (users folder + folder name +
    // "\") and folder name (ending with "\"), or IDCANCEL.
    virtual INT_PTR RunNameDialog(const CString& usersFolder, BOOL obligatory, CString& trackingFolder,
                                  CString& folderName);
    // How many closes were asked for from outside the windows so far (a
    // signal, the step script's close, the display's close): one that comes
    // while the name dialog waits for the student list ends the waiting at
    // once, with nothing said.
    virtual unsigned CloseRequests() { return 0; }
};

// The installed host, or the default one; never null.
TrackingHost& GetTrackingHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetTrackingHost(TrackingHost* host);
