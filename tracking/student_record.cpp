#include "tracking/student_record.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/config/file_utils.h"
#include "display/widgets/information.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "platform/base/exceptions.h"
#include "platform/base/ole_date_time.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/native_file.h"
#include "tracking/archive_fields.h"
#include "tracking/exercise_content.h"
#include "tracking/spoken_records.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"
#include "platform/fs/windows_path.h"

namespace {

constexpr LPCSTR kFileName = "course.fup";
constexpr LPCSTR kPersistentStreams[] = {"Locutions", "Glossaire", "Questions", "Video"};

CString ExerciseStreamName(int type) {
    CString name;
    name.Format("Exercice%02d", type);
    return name;
}

// Relative unless it starts with a separator or a drive ("C:"). A path
// starting with '/' is absolute here as well: on this system that is where
// absolute paths start.
bool IsRelativeFolder(const CString& folder) {
    if (folder.GetLength() < 2) return false;
    char first = folder[0];
    return folder[1] != ':' && first != '\\' && first != '/';
}

CString WithSeparator(CString folder) {
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\' && folder[folder.GetLength() - 1] != '/')
        folder += '\\';
    return folder;
}

// The end of the data of a loading archive over its stream.
bool AtEnd(CArchive& ar, CFile& file) { return ar.IsBufferEmpty() && file.GetPosition() >= file.GetLength(); }

// Reads records from the stream's start until its end; a record cut short
// ends the reading (the ones before it stay). The stream is left at its end.
template <class ReadOne>
void ReadRecords(CStream& stream, ReadOne readOne) {
    stream.SeekToBegin();
    CArchive ar(&stream, CArchive::load, 4096);
    try {
        while (!AtEnd(ar, stream)) readOne(ar);
    } catch (CArchiveException* e) {
        e->Delete();
    }
    ar.Abort();
    stream.SeekToEnd();
}

CString TodayName() { return COleDateTime::GetCurrentTime().Format("%Y%m%d"); }

}  // namespace

CSuiviEleve::CSuiviEleve() = default;

CSuiviEleve::~CSuiviEleve() {
    Save();
    Close(TRUE);
}

void CSuiviEleve::SetRecords(CSuiviDialogue* dialogue, CSuiviPrononciation* prononciation, CSuiviVideo* video) {
    m_pDialogue = dialogue;
    m_pPrononciation = prononciation;
    m_pVideoRecord = video;
    if (m_pDialogue) m_pDialogue->SetStudentRecord(this);
    if (m_pPrononciation) m_pPrononciation->SetStudentRecord(this);
}

// --- Init ---

int CSuiviEleve::ReadSaveDialogInTracking() {
    int value = GetTrackingHost().GetProfileInt("PRO", "SaveDialogInTracking", 2);
    if (value != 0 && value != 1) {
        GetTrackingHost().WriteProfileInt("PRO", "SaveDialogInTracking", 0);
        value = 0;
    }
    return value;
}

BOOL CSuiviEleve::Init(int level, CString& usersFolder) {
    m_nLevel = level;
    // A second attempt only after the first fell back to anonymous tracking.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (OpenTrackingFile(usersFolder)) return TRUE;
        if (m_nLevel == 0) return FALSE;
        CInformation::ShowMessage(kTextTrackingOff, 0, 1);
        m_nLevel = 0;
    }
    return FALSE;
}

BOOL CSuiviEleve::OpenTrackingFile(CString& usersFolder) {
    TrackingHost& host = GetTrackingHost();
    CString writable = WithSeparator(host.GetWritableFolder());
    m_strDialogueFolder.Empty();
    m_strTrackingFolder.Empty();

    if (m_nLevel != 0) {
        if (IsRelativeFolder(usersFolder)) usersFolder = writable + usersFolder;
        BOOL obligatory = host.GetProfileInt("Pro", "IdentificationObligatory", 0) != 0;
        CString trackingFolder, folderName;
        if (host.RunNameDialog(usersFolder, obligatory, trackingFolder, folderName) == IDOK) {
            m_strTrackingFolder = trackingFolder;
            if (ReadSaveDialogInTracking() == 1) m_strDialogueFolder = m_strTrackingFolder;
            else m_strDialogueFolder = writable + "Dialog\\" + folderName;
        } else {
            CInformation::ShowMessage(kTextTrackingOff, 0, 1);
            m_nLevel = 0;
        }
    }
    if (m_nLevel == 0) m_strTrackingFolder = writable + "Tracking\\Default\\";
    if (m_strDialogueFolder.IsEmpty()) {
        m_strDialogueFolder = ReadSaveDialogInTracking() == 1 ? m_strTrackingFolder : writable + "Dialog\\Default\\";
    }
    CString trackingFolder = m_strTrackingFolder, dialogueFolder = m_strDialogueFolder;
    CreateDirectoryPath(trackingFolder);
    CreateDirectoryPath(dialogueFolder);

    CString path = m_strTrackingFolder + kFileName;
    // The file and its lock file go only into a folder no other account can
    // change: not a link, not another account's, not writable by others.
    // The student is told which folder was refused (the error number alone
    // says nothing of it).
    const std::string native = kestrova::fs::native_path(m_strTrackingFolder);
    const std::string refused = native.empty() ? std::string() : kestrova::distrusted_folder(native);
    if (native.empty() || !refused.empty()) {
        CInformation::ShowMessageF(kTextCannotOpenFile, native.empty() ? m_strTrackingFolder : CString(refused.c_str()),
                                   0, 0);
        CInformation::ShowErrorNumber(kErrorTrackingFile, 0);
        return FALSE;
    }
    try {
        if (!m_pRoot) m_pRoot = std::make_unique<StorageStack>();
        if (FileExists(path)) m_pRoot->OpenFile(path, TRUE, TRUE, TRUE);
        else m_pRoot->CreateFile(path, TRUE, TRUE);
        return TRUE;
    } catch (CFileException* e) {
        if (e->m_cause == CFileException::sharingViolation)
            CInformation::ShowErrorNumber(kErrorTrackingFileInUse, 0);
        e->Delete();
    } catch (CException* e) {
        e->Delete();
    }
    Close(TRUE);
    CInformation::ShowErrorNumber(kErrorTrackingFile, 0);
    return FALSE;
}

// --- OpenCourse ---

BOOL CSuiviEleve::Reset(const CString& title) {
    if (m_pDialogue) m_pDialogue->Reset();
    if (m_pPrononciation) m_pPrononciation->Reset();
    m_strTitle = title;
    return TRUE;
}

void CSuiviEleve::LoadCourseRecords(StorageStack& storage, BOOL day) {
    TrackingHost& host = GetTrackingHost();
    int set = day ? 1 : 0;
    // Each record on its own: a stream that is missing (a first opening) or
    // does not load leaves the others to load, so that one damaged record
    // never makes the next save write the others empty.
    auto load = [&](LPCSTR name, auto read) {
        CStream stream;
        try {
            stream.OpenStream(storage.GetTop(), name, FALSE);
            read(stream);
            stream.Close();
        } catch (CException* e) {
            e->Delete();
            stream.Abort();
        }
    };
    load("Exercices", [&](CStream& s) { host.LoadProgress(s, day); });
    if (m_pDialogue) load("Dialogue", [&](CStream& s) { m_pDialogue->Load(s, set); });
    if (m_pPrononciation) load("Prononciation", [&](CStream& s) { m_pPrononciation->Load(s, set); });
}

void CSuiviEleve::OpenCourse(const CString& courseKey, const CString& title) {
    Reset(title);
    if (!IsFileOpen()) return;
    try {
        m_pCourse = std::make_unique<StorageStack>();
        m_pCourse->OpenOrCreateStorage(*m_pRoot, courseKey, TRUE, TRUE);
        LoadCourseRecords(*m_pCourse, FALSE);
        OpenDayAndStreams(courseKey);
        LoadStreams();
        try {
            Retention();
        } catch (CException* e) {
            e->Delete();
        }
    } catch (CException* e) {
        e->Delete();
        FailureResponse();
        return;
    }
    OnEvent(EvtDebutCours());
}

void CSuiviEleve::OpenDayAndStreams(const CString&) {
    m_pSuivi = std::make_unique<StorageStack>();
    m_pSuivi->OpenOrCreateStorage(*m_pCourse, "Suivi", TRUE, TRUE);
    m_pDay = std::make_unique<StorageStack>();
    m_pDay->OpenOrCreateStorage(*m_pSuivi, TodayName(), TRUE, TRUE);
    m_pJournal = std::make_unique<CStream>();
    m_pJournal->Open(m_pDay->GetTop(), "Suivi", TRUE);
    m_pJournal->SeekToEnd();
    if (m_nLevel > 1) LoadCourseRecords(*m_pDay, TRUE);

    std::unique_ptr<CStream>* persistent[] = {&m_pLocutions, &m_pGlossaire, &m_pQuestions, &m_pVideo};
    for (size_t i = 0; i < std::size(persistent); ++i) {
        *persistent[i] = std::make_unique<CStream>();
        (*persistent[i])->Open(m_pSuivi->GetTop(), kPersistentStreams[i], TRUE);
    }
    for (int type = 1; type <= 11; ++type) {
        m_pExercises[type - 1] = std::make_unique<CStream>();
        m_pExercises[type - 1]->Open(m_pSuivi->GetTop(), ExerciseStreamName(type), TRUE);
    }
}

void CSuiviEleve::LoadStreams() {
    auto loadTexts = [](CStream* stream, std::map<WORD, CString>& map) {
        map.clear();
        if (!stream) return;
        ReadRecords(*stream, [&](CArchive& ar) {
            WORD number = 0;
            CString text;
            ar >> number >> text;
            map.emplace(number, text);  // the first record of a number wins
        });
    };
    loadTexts(m_pLocutions.get(), m_locutions);
    loadTexts(m_pGlossaire.get(), m_glossary);
    loadTexts(m_pQuestions.get(), m_questions);

    m_videoQuestions.clear();
    if (m_pVideo) {
        ReadRecords(*m_pVideo, [&](CArchive& ar) {
            BYTE number = 0;
            VideoQuestionRecord record;
            ar >> number >> record.text >> record.goodCount;
            kestrova::tracking::ReadStrings(ar, record.answers);
            m_videoQuestions.emplace(number, std::move(record));
        });
    }

    for (int type = 1; type <= 11; ++type) {
        std::set<WORD>& numbers = m_exercises[type - 1];
        numbers.clear();
        CStream* stream = m_pExercises[type - 1].get();
        if (!stream) continue;
        std::unique_ptr<SuiviExo> scratch(SuiviExo::Create(type));
        ReadRecords(*stream, [&](CArchive& ar) {
            BYTE number = 0;
            ar >> number;
            scratch->Load(ar);
            numbers.insert(number);
        });
    }
}

void CSuiviEleve::Retention() {
    std::set<CString> storages, streams;
    if (!m_pSuivi->EnumElements(storages, streams)) return;

    for (LPCSTR known : kPersistentStreams) streams.erase(known);
    for (int type = 1; type <= 11; ++type) streams.erase(ExerciseStreamName(type));
    for (const CString& name : streams) m_pSuivi->DestroyElement(name);

    // Days after today (the clock was set back) go.
    auto today = storages.find(TodayName());
    if (today != storages.end()) {
        for (auto it = std::next(today); it != storages.end(); ++it) m_pSuivi->DestroyElement(*it);
        storages.erase(std::next(today), storages.end());
    }

    int keep = GetTrackingHost().GetProfileInt("PRO", "TrackingTime", 0);
    keep = std::clamp(keep, 1, 30);
    if (storages.size() > static_cast<size_t>(keep)) {
        auto end = std::prev(storages.end(), keep);
        for (auto it = storages.begin(); it != end; ++it) m_pSuivi->DestroyElement(*it);
    }
}

// --- Save and Close ---

namespace {
// What `write` puts into a file, made in memory: a failure while a record is
// being made then leaves the tracking file's stream as it was, so the
// commit of the failure response never keeps half a record.
template <class Write>
std::vector<BYTE> BytesOf(Write write) {
    CMemFile file;
    write(static_cast<CFile&>(file));
    std::vector<BYTE> bytes(file.GetLength());
    file.SeekToBegin();
    if (!bytes.empty()) file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}
template <class Write>
std::vector<BYTE> ArchivedBytes(Write write) {
    return BytesOf([&](CFile& file) {
        CArchive ar(&file, CArchive::store, 4096);
        write(ar);
        ar.Close();
    });
}
void WriteBytes(CFile& stream, const std::vector<BYTE>& bytes) {
    if (!bytes.empty()) stream.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}
}  // namespace

void CSuiviEleve::SaveCourseRecords(StorageStack& storage, BOOL day) {
    TrackingHost& host = GetTrackingHost();
    int set = day ? 1 : 0;
    auto save = [&](LPCSTR name, auto write) {
        const std::vector<BYTE> bytes = BytesOf(write);
        storage.DestroyElement(name);
        CStream stream;
        stream.CreateStream(storage.GetTop(), name);
        WriteBytes(stream, bytes);
        stream.Close();
    };
    save("Exercices", [&](CFile& s) { host.SaveProgress(s, day); });
    save("Dialogue", [&](CFile& s) {
        if (m_pDialogue) m_pDialogue->Store(s, set);
        else CSuiviDialogue().Store(s, set);
    });
    save("Prononciation", [&](CFile& s) {
        if (m_pPrononciation) m_pPrononciation->Store(s, set);
        else CSuiviPrononciation().Store(s, set);
    });
}

void CSuiviEleve::Save() {
    if (!m_pCourse || !m_pCourse->IsStorageOpen()) return;
    try {
        SaveCourseRecords(*m_pCourse, FALSE);
        if (m_nLevel > 1 && m_pDay && m_pDay->IsStorageOpen()) SaveCourseRecords(*m_pDay, TRUE);
        const std::vector<BYTE> bytes = ArchivedBytes([&](CArchive& ar) { ar << m_strTitle; });
        m_pCourse->DestroyElement("Titre");
        CStream title;
        title.CreateStream(m_pCourse->GetTop(), "Titre");
        WriteBytes(title, bytes);
        title.Close();
    } catch (CException* e) {
        e->Delete();
        FailureResponse();
        return;
    }
    Close(FALSE);
    OnEvent(EvtFinCours());  // the journal is closed: it reaches no journal
}

void CSuiviEleve::ReleaseStreamsAndStorages() {
    m_pJournal.reset();
    m_pLocutions.reset();
    m_pGlossaire.reset();
    m_pQuestions.reset();
    m_pVideo.reset();
    for (auto& stream : m_pExercises) stream.reset();
    m_pDay.reset();
    m_pSuivi.reset();
    m_pCourse.reset();
}

void CSuiviEleve::Close(BOOL alsoRoot) {
    ReleaseStreamsAndStorages();
    // A commit that fails (a full disk, a folder gone read-only) leaves the
    // file at its last commit and the root open: what it holds is written
    // with the next commit that can write the file. One message until then.
    if (m_pRoot && m_pRoot->IsStorageOpen()) {
        if (m_pRoot->Commit(FALSE)) {
            m_bCommitFailed = FALSE;
        } else if (!m_bCommitFailed) {
            m_bCommitFailed = TRUE;
            CInformation::ShowMessageF(kTextCannotOpenFile, kestrova::fs::shown_path(m_strTrackingFolder + kFileName), 0,
                                       0);
        }
    }
    if (alsoRoot) m_pRoot.reset();
}

// An exception of the tracking file: what was recorded before it is
// committed and nothing more is written for the rest of the run. Records
// are made in memory before they reach a stream, so a failure never leaves
// half of one to commit.
void CSuiviEleve::FailureResponse() {
    Close(TRUE);
    CInformation::ShowErrorNumber(kErrorTrackingFile, 0);
    if (m_nLevel != 0) {
        CInformation::ShowMessage(kTextTrackingOff, 0, 1);
        m_nLevel = 0;
    }
}

// --- the intake ---

void CSuiviEleve::OnEvent(const EvtSuivi& event) {
    TrackingHost& host = GetTrackingHost();
    if (dynamic_cast<const EvtSeuil*>(&event)) {
        if (m_pDialogue) m_pDialogue->OnEvent(event);
    } else if (dynamic_cast<const EvtBaseParams*>(&event)) {
        // the other parameters are kept by the journal alone
    } else if (dynamic_cast<const EvtBaseDialogue*>(&event)) {
        if (m_pDialogue) m_pDialogue->OnEvent(event);
    } else if (dynamic_cast<const EvtBasePrononc*>(&event)) {
        if (m_pPrononciation) m_pPrononciation->OnEvent(event);
    } else if (dynamic_cast<const EvtBaseVideo*>(&event)) {
        if (m_pVideoRecord) m_pVideoRecord->OnEvent(event, this);
    } else if (auto* start = dynamic_cast<const EvtDebutExo*>(&event)) {
        WriteExerciseContent(start->m_number, start->GetExoType(), start->m_pView);
        host.OnExerciseEvent(event);
    } else if (dynamic_cast<const EvtBaseExo*>(&event)) {
        host.OnExerciseEvent(event);
    }
    JournalEvent(event);
}

void CSuiviEleve::JournalEvent(const EvtSuivi& event) {
    if (m_nLevel <= 1 || !m_pJournal) return;
    try {
        WriteBytes(*m_pJournal, ArchivedBytes([&](CArchive& ar) { event.Write(ar); }));
    } catch (CException* e) {
        e->Delete();
        FailureResponse();
    }
}

template <class Write>
void CSuiviEleve::AppendRecord(CStream* stream, Write write) {
    try {
        WriteBytes(*stream, ArchivedBytes(write));
    } catch (CException* e) {
        e->Delete();
        FailureResponse();
    }
}

void CSuiviEleve::WriteExerciseContent(BYTE number, BYTE type, ExerciseContentSource* view) {
    if (type < 1 || type > 11) return;
    CStream* stream = m_pExercises[type - 1].get();
    std::set<WORD>& numbers = m_exercises[type - 1];
    if (!stream || numbers.count(number)) return;
    // A view that gives no record (or no view) leaves nothing to store.
    std::unique_ptr<SuiviExo> record(view ? view->CreateSuiviExo() : nullptr);
    if (!record) return;
    AppendRecord(stream, [&](CArchive& ar) {
        ar << number;
        record->Store(ar);
    });
    if (m_pExercises[type - 1]) numbers.insert(number);
}

void CSuiviEleve::NoteLocution(WORD sentence) {
    if (!m_pLocutions || m_locutions.count(sentence)) return;
    CString text = GetTrackingHost().GetSentenceText(sentence);
    AppendRecord(m_pLocutions.get(), [&](CArchive& ar) { ar << sentence << text; });
    if (m_pLocutions) m_locutions.emplace(sentence, text);
}

void CSuiviEleve::NoteGlossaryWord(WORD word) {
    if (!m_pGlossaire || m_glossary.count(word)) return;
    CString text = GetTrackingHost().GetGlossaryWord(word);
    AppendRecord(m_pGlossaire.get(), [&](CArchive& ar) { ar << word << text; });
    if (m_pGlossaire) m_glossary.emplace(word, text);
}

void CSuiviEleve::NoteQuestion(WORD question) {
    if (!m_pQuestions || m_questions.count(question)) return;
    CString text = GetTrackingHost().GetLessonTitle(question);
    AppendRecord(m_pQuestions.get(), [&](CArchive& ar) { ar << question << text; });
    if (m_pQuestions) m_questions.emplace(question, text);
}

void CSuiviEleve::NoteVideoQuestion(BYTE question, VideoQuestionSource* view) {
    if (!m_pVideo || !view || m_videoQuestions.count(question)) return;
    VideoQuestionRecord record;
    CStringArray answers;
    view->GetQuestion(question, record.text, answers, record.goodCount);
    for (INT_PTR i = 0; i < answers.GetSize(); ++i) record.answers.push_back(answers.GetAt(i));
    AppendRecord(m_pVideo.get(), [&](CArchive& ar) {
        ar << question << record.text << record.goodCount;
        kestrova::tracking::WriteStrings(ar, record.answers);
    });
    if (m_pVideo) m_videoQuestions.emplace(question, std::move(record));
}
