// CReco2's expected phrases and vocabularies: the course's database
// installed and registered, the dialogue vocabulary, the phrases of a
// question, answer, list or pronunciation phrase, the single-word grammar
// and the exercise vocabularies.
#include <cstdlib>

#include "core/config/file_utils.h"
#include "core/course/course_file.h"
#include "core/storage/packed_folder.h"
#include "display/widgets/information.h"
#include "media/engine_locator.h"
#include "media/reco_folders.h"
#include "media/reco_wrapper.h"
#include "platform/registry/profile.h"
#include "platform/fs/file_attributes.h"
#include "platform/fs/file_ops.h"
#include "platform/ui/message.h"

using namespace kestrova::speech;

namespace {
// The engine's code for listening to `vocabulary` alone; once it listens,
// that vocabulary is the active one.
DWORD ActivateAlone(AsrHandle recognizer, AsrHandle vocabulary, AsrHandle& active) {
    AsrActiveEntry entry{vocabulary, 0};
    const DWORD error = AsrApi().activate(recognizer, &entry, 1, 0);
    // Set on success alone, so m_hActive goes on naming what the engine last accepted;
    // StartRecognizer refuses to start while it is 0.
    if (error == 0) active = vocabulary;
    return error;
}
// Opening a vocabulary hands back its handle, or an error code below 200.
DWORD OpenError(AsrHandle v) { return v < 200 ? v : 0; }
}  // namespace

// ----- activation --------------------------------------------------------------

BOOL CReco2::DeactivateVocabularies() {
    // Whatever was listened for is gone, so is the phrase prepared last.
    m_wCurrentPhrase = 0;
    // Activating an empty list ends all listening. This comes before the release below, because
    // the word vocabulary may be the active one.
    BOOL ok = CheckLH(AsrApi().activate(m_hRecognizer, nullptr, 0, 0), __LINE__);
    if (ok) m_hActive = 0;
    if (m_hWord) {
        // Only the word vocabulary is released, as PrepareWord makes a new one each time; the
        // dialogue and exercise handles stay for reuse. If the release fails the handle is kept,
        // so the next call tries again.
        if (CheckLH(AsrApi().releaseVocabulary(m_hWord, 0), __LINE__))
            m_hWord = 0;
        else
            ok = FALSE;
    }
    return ok;
}

// When the dialogue vocabulary is already active this returns TRUE without touching anything, so
// m_wCurrentPhrase is not cleared here. The Prepare methods that call it clear that themselves.
BOOL CReco2::ActivateDialogueVocabulary() {
    if (!m_hDialogue || m_hActive == m_hDialogue) return m_hDialogue != 0;
    if (!DeactivateVocabularies()) return FALSE;
    return CheckLH(ActivateAlone(m_hRecognizer, m_hDialogue, m_hActive), __LINE__);
}

// Refuses while any vocabulary is active, the exercise one included: DeactivateVocabularies must
// have run first, as StopExerciseRecognition does.
BOOL CReco2::ActivateExerciseVocabulary() {
    if (m_hActive || !m_hExercise) return FALSE;
    return CheckLH(ActivateAlone(m_hRecognizer, m_hExercise, m_hActive), __LINE__);
}

// The expected phrases as the engine's names list: each name ended by a
// NUL, one more NUL after the last.
BOOL CReco2::RestrictTo(const CStringArray& names) {
    // A restriction needs an active vocabulary, so activation comes first. The names "01223" and
    // "01231" make a list of 13 bytes: two of 6 with their NULs, and the closing one.
    if (names.GetSize() == 0 || !m_hActive) return FALSE;
    std::string list;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        list += static_cast<LPCSTR>(names[i]);
        list += '\0';
    }
    list += '\0';
    return CheckLH(AsrApi().restrictNames(m_hRecognizer, m_hActive, 0, 0, list.data()), __LINE__);
}

// ----- the course's databases ----------------------------------------------------

CString CReco2::GetAsrUserRoot() {
    // An empty result means no usable folder is set; InitDatabases then falls back to the writable
    // folder.
    CString path = GetRecoHost().AsrPath();
    if (path.IsEmpty() || !IsDirectory(path)) return "";
    if (path[path.GetLength() - 1] != '\\') path += "\\";
    return path;
}

namespace {
CString Upper(CString s) {
    s.MakeUpper();
    return s;
}
CString WithBackslash(CString s) {
    // An empty string stays empty, so a missing configuration entry can still be told from a
    // folder.
    if (!s.IsEmpty() && s[s.GetLength() - 1] != '\\') s += "\\";
    return s;
}
CString IniString(const CString& file, LPCSTR section, const CString& key) {
    char buffer[16384] = {};
    GetPrivateProfileStringA(section, key, "", buffer, sizeof buffer, file);
    return buffer;
}
}  // namespace

// Makes userFolder hold this course's database and be listed in the engine's configuration,
// leaving the database name in m_strDatabase. userFolder is also an output: a read-only
// configuration can replace it by a folder already listed there.
BOOL CReco2::InstallDatabase(CBaseCours* course, const CString& courseId, CString& userFolder) {
    const CString installed = IniString(userFolder + "Asr.ini", "User", "Name");
    const int count = std::atoi(IniString(m_strConfigPath, "Databases", "NbrOfDatabases"));
    // The name written for a new entry; a matching entry in the configuration replaces it below.
    m_strDatabase = "QV";
    BOOL registered = FALSE;
    for (int i = 1; i <= count && i < 1000; ++i) {
        CString key;
        key.Format("DBDir%d", i);
        // Both sides are compared in upper case with a closing backslash, so spelling differences
        // of that kind don't cause a second registration.
        if (Upper(WithBackslash(IniString(m_strConfigPath, "Databases", key))) == Upper(userFolder)) {
            m_strDatabase = IniString(m_strConfigPath, "Databases", key + "Name");
            registered = TRUE;
            break;
        }
    }
    // Both must hold: the folder's Asr.ini names this course, whose id arrives in upper case, and
    // the configuration lists the folder. Otherwise the database is unpacked again.
    if (Upper(installed) == courseId && registered) return TRUE;

    const CString packed = course->GetRecoResourcePath(3);
    if (!registered) {
        DWORD attributes = GetFileAttributesA(m_strConfigPath);
        // A read-only configuration can't take a new entry, so the first listed folder that exists
        // or can be created is used. The host is told at once, so GetAsrUserRoot finds that folder
        // next time.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            for (int i = 1; i <= count && i < 1000 && !registered; ++i) {
                CString key;
                key.Format("DBDir%d", i);
                CString folder = WithBackslash(IniString(m_strConfigPath, "Databases", key));
                if (folder.IsEmpty() || (!IsDirectory(folder) && !CreateDirectoryPath(folder))) continue;
                userFolder = WithBackslash(folder);
                m_strDatabase = IniString(m_strConfigPath, "Databases", key + "Name");
                GetRecoHost().SetAsrPath(userFolder);
                registered = TRUE;
            }
        } else {
            // The count becomes 1 and the first entry is overwritten, so folders listed earlier
            // are no longer counted. The first write that fails stops the rest and the
            // installation.
            registered = WritePrivateProfileStringA("Databases", "NbrOfDatabases", "1", m_strConfigPath) &&
                         WritePrivateProfileStringA("Databases", "DBDir1Name", m_strDatabase, m_strConfigPath) &&
                         WritePrivateProfileStringA("Databases", "DBDir1", userFolder, m_strConfigPath);
        }
        if (!registered) return FALSE;
    }
    // The folder is emptied only when it is plainly the engine's own.
    CString folder = userFolder;
    if (!IsDirectory(folder) && !CreateDirectoryPath(folder)) return FALSE;
    if (!IsSafeEngineFolder(userFolder, {GetRecoHost().ConfigFolder(), course->GetFolder(),
                                         GetRecoHost().WritableFolder()})) {
        if (GetRecoHost().TestMode()) CInformation::ShowTestMessage("Erreur Split");
        return FALSE;
    }
    CPackedFolder unpacker;
    // The old tree goes first, or files of another course would remain among the new ones. Both
    // calls report success as 0.
    if (unpacker.DeleteTree(userFolder) != 0 || unpacker.Extract(packed, userFolder) != 0) {
        if (GetRecoHost().TestMode()) CInformation::ShowTestMessage("Erreur Split");
        return FALSE;
    }
    return TRUE;
}

// Closes the engine, installs the course's database, reopens the engine on it and activates the
// dialogue vocabulary. A null course returns TRUE and changes nothing.
BOOL CReco2::InitDatabases(CBaseCours* course, HWND window) {
    if (m_nStatus == kEngineMissing) return FALSE;
    if (!course) return TRUE;
    // Closed before InstallDatabase, which may delete the very files the engine has been working
    // from.
    CloseEngine();
    // Set ahead of the steps, so that every early return below leaves the failed state; kReady is
    // set only once the dialogue vocabulary is open.
    m_nStatus = kEngineFailed;
    course->ProbeMedia(FALSE);
    if (course->GetRecoKind() != 3) return FALSE;
    const CString courseId = Upper(course->GetCourseId());
    if (courseId.IsEmpty()) return FALSE;
    CString userFolder = GetAsrUserRoot();
    if (userFolder.IsEmpty()) {
        // Never the program's or the course's folder, which may be shared or
        // read-only: the student's own writable folder.
        userFolder = GetRecoHost().WritableFolder() + "ASR\\";
        GetRecoHost().SetAsrPath(userFolder);
    }
    userFolder = WithBackslash(userFolder);
    if (!InstallDatabase(course, courseId, userFolder)) return FALSE;
    if (window) {
        // SendMessageA waits for the window's answer, and 0 counts as failure. The engine must be
        // open on return, because m_hEngine is used just below.
        if (SendMessageA(window, WM_ENGINEREOPEN, 0, 0) == 0) return FALSE;
    } else if (!OpenEngine(m_strDatabase, "Win32")) {
        return FALSE;
    }
    AsrHandle v = AsrApi().openVocabulary(m_hEngine, courseId, "DIALOG", 0);
    // The return value is either a handle or an error below 200, so it is stored in m_hDialogue
    // only after this test.
    if (!CheckLH(OpenError(v), __LINE__)) return FALSE;
    m_hDialogue = v;
    m_bKeepListening = FALSE;
    ActivateDialogueVocabulary();
    m_pCourse = course;
    m_wQuestion = 0;
    m_nStatus = kReady;
    // Without a mode, OnResults drops a result that arrives while StopIfBusy runs.
    m_nMode = kModeNone;
    StopIfBusy();
    // Does nothing if the first activation succeeded; otherwise it tries again after StopIfBusy.
    // Neither outcome changes the return value.
    ActivateDialogueVocabulary();
    m_wQuestion = 1;
    return TRUE;
}

// ----- dialogue and pronunciation ------------------------------------------------

BOOL CReco2::PrepareQuestion(WORD question) {
    // The mode goes first, so that a result still under way is ignored. The question stays 0 until
    // the stopping is over, and the answers are chosen later by PrepareAnswerPart.
    m_nMode = kModeNone;
    StopIfBusy();
    m_wQuestion = 0;
    m_bKeepListening = FALSE;
    m_wCurrentPhrase = 0;
    ActivateDialogueVocabulary();
    m_wQuestion = question;
    return TRUE;
}

// Relies on the question set by PrepareQuestion. Answer 0 means the first part of every answer;
// otherwise the one given part is expected, and a part of 0 or beyond the count fails.
BOOL CReco2::PrepareAnswerPart(WORD answer, WORD part) {
    m_nMode = kModeAnswerPart;
    m_bKeepListening = FALSE;
    m_wCurrentPhrase = 0;
    ActivateDialogueVocabulary();
    m_expected.RemoveAll();
    if (!m_pCourse) return FALSE;
    if (answer == 0) {
        // The answers are added in order, so the position GetResult reports is the answer's
        // number: a match with the second name has index 1 and gives phrase 2.
        for (WORD a = 1; a <= m_pCourse->GetAnswerCount(m_wQuestion); ++a)
            m_expected.Add(m_pCourse->GetVocabularyPath(m_wQuestion, a, 1, 0));
    } else if (part != 0 && part <= m_pCourse->GetPartCount(m_wQuestion, answer)) {
        m_expected.Add(m_pCourse->GetVocabularyPath(m_wQuestion, answer, part, 0));
    } else {
        return FALSE;
    }
    return RestrictTo(m_expected);
}

BOOL CReco2::PrepareAnswerList(const CWordArray& sentences) {
    m_nMode = kModeAnswerList;
    m_bKeepListening = FALSE;
    m_wCurrentPhrase = 0;
    ActivateDialogueVocabulary();
    m_expected.RemoveAll();
    if (!m_pCourse) return FALSE;
    // The order of `sentences` is kept, so GetResult's phrase is the position in that list,
    // counted from 1. An empty list makes RestrictTo return FALSE.
    for (INT_PTR i = 0; i < sentences.GetSize(); ++i) m_expected.Add(m_pCourse->GetVocabularyName(sentences[i], 0));
    return RestrictTo(m_expected);
}

void CReco2::CancelRecognition() {
    m_nMode = kModeNone;
    StopIfBusy();
    m_wQuestion = 0;
}

BOOL CReco2::PreparePhrase(WORD sentence, BOOL setMode) {
    if (setMode) m_nMode = kModePhrase;
    // A phrase already prepared is still the engine's restriction, so nothing is sent again. This
    // holds only while each method that changes the restriction or the vocabulary clears
    // m_wCurrentPhrase.
    if (sentence != 0 && sentence == m_wCurrentPhrase) return TRUE;
    m_expected.RemoveAll();
    if (m_pCourse) m_expected.Add(m_pCourse->GetVocabularyName(sentence, 3));
    m_wCurrentPhrase = 0;
    m_bKeepListening = FALSE;
    ActivateDialogueVocabulary();
    if (m_expected.GetSize() == 1) m_expected[0] = m_expected[0].Left(5);
    // The sentence is recorded only after the engine accepted the restriction. On failure it stays
    // 0, so asking for the same sentence again makes a new attempt rather than returning TRUE
    // above.
    if (m_expected.GetSize() == 1 && !m_expected[0].IsEmpty() && RestrictTo(m_expected)) {
        m_wCurrentPhrase = sentence;
        return TRUE;
    }
    m_expected.RemoveAll();
    m_wCurrentPhrase = 0;
    return FALSE;
}

namespace {
// One row per course language: `index` is compared with the course's GetLanguage, l and c go into
// the grammar's header, and the other two texts are passed to newWordVocabulary.
struct WordLanguage {
    int index;
    const char* l;
    const char* c;
    const char* description;
    const char* name;
};
// By course language; any other language takes the last row.
constexpr WordLanguage kWordLanguages[] = {
    {13, "nl", "NDL", "Geisoleerde Woorden", "Nederlands"},
    {14, "Eng", "GB", "Isolated Words", "British English"},
    {17, "Fre", "f", "Mots Isol\xE9s", "Fran\xE7" "ais"},
    {18, "Ger", "d", "Isolierte W\xF6rter", "Deutsch"},
    {23, "Ita", "it", "Riconoscimento Di Parole Isolate", "Italiano"},
    {33, "Spa", "e", "Palabras Aislados", "Espa\xF1ol"},
    {-1, "Eng", "USA", "Isolated Words", "American English"},
};
const WordLanguage& WordLanguageOf(int index) {
    for (const auto& w : kWordLanguages)
        if (w.index == index) return w;
    // Also reached without a course, for which PrepareWord passes -1. The fallback row must
    // therefore stay last when rows are added.
    return kWordLanguages[std::size(kWordLanguages) - 1];
}
}  // namespace

BOOL CReco2::PrepareWord(const CString& grammarText, int) {
    m_nMode = kModeWord;
    m_wCurrentPhrase = 0;
    m_expected.RemoveAll();
    // The same name is given to compileGrammar below; OnResults compares the engine's texts with
    // this entry, so the two must stay equal.
    m_expected.Add("SINGLE WORD");
    const WordLanguage& lang = WordLanguageOf(m_pCourse ? m_pCourse->GetLanguage() : -1);
    CString grammar;
    // For language 14 the text opens with L=Eng and C=GB, followed by the caller's grammar and the
    // closing bracket.
    grammar.Format("([L=%s,C=%s,T=\"Pm(L&H+)\"]", lang.l, lang.c);
    grammar += grammarText;
    grammar += ")";
    if (!m_pCourse) return FALSE;
    const CString courseId = Upper(m_pCourse->GetCourseId());
    if (courseId.IsEmpty()) return FALSE;
    // Releases the word vocabulary of an earlier call too; its handle would otherwise be lost when
    // m_hWord is overwritten below.
    DeactivateVocabularies();
    AsrHandle v = AsrApi().newWordVocabulary(m_hEngine, courseId, lang.name, lang.description);
    if (!CheckLH(OpenError(v), __LINE__)) return FALSE;
    // Stored before the grammar is compiled, so that after a failed compilation the next
    // DeactivateVocabularies still releases it.
    m_hWord = v;
    // The length handed over is one more than GetLength(), to count the closing NUL.
    if (m_hWord &&
        !CheckLH(AsrApi().compileGrammar(m_hWord, 0, "Word", "SINGLE WORD", 0, 0, grammar,
                                         static_cast<DWORD>(grammar.GetLength() + 1)),
                 __LINE__))
        return FALSE;
    m_bKeepListening = FALSE;
    // An active handle here means the deactivation above failed; the new vocabulary is then not
    // activated.
    if (m_hActive || !m_hWord) return FALSE;
    return CheckLH(ActivateAlone(m_hRecognizer, m_hWord, m_hActive), __LINE__);
}

// ----- exercises -----------------------------------------------------------------

BOOL CReco2::LoadExerciseVocabulary(const CString& name) {
    if (!m_pCourse) return FALSE;
    const CString courseId = Upper(m_pCourse->GetCourseId());
    if (courseId.IsEmpty()) return FALSE;
    CString lower = name;
    lower.MakeLower();
    // The name is compared in lower case: "Type9b" earns 10 points, which OnResults adds to each
    // score it keeps.
    m_nExerciseBonus = lower.Left(5) == "type9" ? 10 : 0;
    AsrHandle v = AsrApi().openVocabulary(m_hEngine, courseId, lower, 0);
    if (!CheckLH(OpenError(v), __LINE__)) return FALSE;
    m_hExercise = v;
    m_strExercise = lower;
    return TRUE;
}

// The common part of both starts: activates the exercise vocabulary and clears the last result. It
// doesn't start the recognizer, so that StartExerciseRecognitionOn can restrict the names in
// between.
BOOL CReco2::BeginExerciseRecognition(BOOL single, BOOL reportAcceptance) {
    if (m_bRunning) {
        CheckEngine(__LINE__, kRecoErrRunning, 0);
        return FALSE;
    }
    m_bKeepListening = !single;
    m_wCurrentPhrase = 0;
    // Comes before the mode is set, so a refused activation leaves the earlier mode in force.
    if (!ActivateExerciseVocabulary()) return FALSE;
    m_nMode = kModeExercise;
    m_strExerciseText.Empty();
    m_nExerciseScore = 0;
    // An exercise keeps no utterance: in this mode FinEnregistrement neither extracts nor saves,
    // and SaveRecording does nothing with an empty path.
    m_strWavePath.Empty();
    m_bDialogue = FALSE;
    SendAcceptance(m_wOtherAcceptance, reportAcceptance);
    return TRUE;
}

BOOL CReco2::StartExerciseRecognition(BOOL single) {
    return BeginExerciseRecognition(single, TRUE) && StartRecognizer();
}

BOOL CReco2::StartExerciseRecognitionOn(const CStringArray& texts, BOOL single) {
    // The order matters: RestrictTo needs the vocabulary activated by the first call, and must be
    // done before the engine starts. An empty `texts` ends the chain with FALSE.
    return BeginExerciseRecognition(single, FALSE) && RestrictTo(texts) && StartRecognizer();
}

// Has to run before the next exercise start, even after a single result: OnResults stops the
// recognizer but leaves the vocabulary active, and ActivateExerciseVocabulary refuses then. The
// mode itself is kept.
BOOL CReco2::StopExerciseRecognition() {
    StopRecognizer();
    if (IsAsrEngineLoaded()) DeactivateVocabularies();
    return m_nMode == kModeExercise;
}

BOOL CReco2::UnloadExerciseVocabulary() {
    // Read before the mode is cleared below, since the return value depends on it.
    BOOL wasExercise = m_nMode == kModeExercise;
    StopRecognizer();
    // The vocabulary is taken out of use before its release. With no engine loaded the calls are
    // skipped and the result is FALSE.
    BOOL ok = IsAsrEngineLoaded() && DeactivateVocabularies();
    if (m_hExercise && IsAsrEngineLoaded()) {
        if (!CheckLH(AsrApi().releaseVocabulary(m_hExercise, 0), __LINE__)) ok = FALSE;
    }
    // Forgotten even if the release failed, so a later start can't activate a doubtful handle.
    m_hExercise = 0;
    m_nMode = kModeNone;
    return wasExercise && ok;
}
