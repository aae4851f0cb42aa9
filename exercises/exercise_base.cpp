/*
 * Runs one exercise tab from loading to archiving and leaves the exercise itself to virtual hooks
 * such as LoadExercise, Check and ShowSolution. SetContext takes the path, loads the file and sets
 * the state to 2; OnCheck and OnFinish let the hooks move it to 6 (solved) or 5 (solution shown),
 * stop the chronometer and refresh buttons, marks and results. The final score uses m_nElapsed and
 * m_nLimit, so the chronometer has to stop before results are written. Recognition has its own
 * m_nRecoState: 0 no vocabulary held, 1 loaded, 2 listening.
 */
#include "exercises/exercise_base.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "display/text/owner_menu.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/chrono.h"
#include "display/widgets/information.h"
#include "exercises/exercise_rules.h"
#include "media/exos.h"
#include "media/reco_front.h"
#include "platform/fs/archive.h"
#include "platform/base/exceptions.h"
#include "tracking/statistics.h"
#include "tracking/tracking_host.h"
#include "platform/fs/windows_path.h"

IMPLEMENT_DYNAMIC(CTypeBase, CVueAvecReco)

BEGIN_MESSAGE_MAP(CTypeBase, CVueAvecReco)
    ON_COMMAND(1291, OnCheck)
    ON_COMMAND(1292, OnFinish)
END_MESSAGE_MAP()

namespace {

// The message map writes Check and Finish as plain 1291 and 1292, and BuildSprites reads rectangle
// 1295 the same way, so a changed id has to be changed there too.
constexpr UINT kInstructions = 1290;
constexpr UINT kCheck = 1291;
constexpr UINT kFinish = 1292;
constexpr UINT kSolvedMark = 1293;
constexpr UINT kSolutionMark = 1294;
constexpr UINT kScoreLine = 1295;

// Entries without a live window are skipped, because a control id can only be asked of an existing
// window. Null is an ordinary result that callers have to test.
CFenTexte* find_text_window(CListeFenTexte& list, UINT id) {
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w;
    }
    return nullptr;
}

}  // namespace

void CTypeBase::mark_dirty(CSprite* sprite) {
    if (!sprite) return;
    CRect r;
    sprite->GetRect(&r, FALSE);
    AddDirtyRect(&r);
}

CTypeBase::CTypeBase() : CVueAvecReco("Exo", 127), m_chronoKey(FALSE, TRUE) {}

CTypeBase::~CTypeBase() { delete m_pKeptContext; }

// Looks in three places in turn: the link set by hand, the parent screen, then the parent window.
// The casts give null when the holder is no exercise screen, so callers test the result.
ExerciseScreenLink* CTypeBase::GetScreenLink() {
    if (m_pLink) return m_pLink;
    if (m_pParentScreen) return dynamic_cast<ExerciseScreenLink*>(m_pParentScreen);
    return m_hWnd ? dynamic_cast<ExerciseScreenLink*>(GetParent()) : nullptr;
}

BOOL CTypeBase::IsTimingEnabled() { return g_Parametres.GetProfileInt("MAIN", "TimingEnable", 0) != 0; }

CListeExercice* CTypeBase::Catalogue() { return GetTrackingHost().GetCatalogue(); }

// Has to run again whenever the allowance may have changed: SetContext calls it after
// LoadExercise, Serialize before it turns the stored ratio back into a time.
void CTypeBase::RecomputeLimit() {
    m_nLimit = exo::ComputeLimit(GetTimeAllowance(), IsTimingEnabled(), g_Parametres.Timing);
}

// ---- state

void CTypeBase::SetState(BYTE state) {
    // Only a real change to a state from 2 to 6 touches the Next exercise button, and a negative
    // wish leaves the button as it is.
    if (state != m_bState && state >= 2 && state <= 6) {
        const int wish = exo::NextExerciseWishFor(state);
        if (wish >= 0)
            if (ExerciseScreenLink* link = GetScreenLink()) link->EnableNextExercise(wish);
    }
    m_bState = state;
}

BOOL CTypeBase::IsTimeOver() const { return IsTimingEnabled() && m_nElapsed > m_nLimit; }

int CTypeBase::GetExerciseNumber() const { return exo::ExerciseNumberOf(m_strPath); }

ExoRecord* CTypeBase::GetResultRecord(BOOL second) {
    CListeExercice* catalogue = Catalogue();
    const int type = GetTypeNumber();
    if (!catalogue || type < 1) return nullptr;
    std::vector<ExoTypeEntry>& group = catalogue->Group(second);
    if (static_cast<size_t>(type) > group.size()) return nullptr;
    // Types and exercise numbers count from 1, the vectors from 0: type 3, exercise 4 gives
    // group[2].records[3]. A number of 0 or less falls back to the first record. The returned
    // pointer reaches into the catalogue's own vector, so do not keep it across a change to that
    // list.
    std::vector<ExoRecord>& records = group[static_cast<size_t>(type - 1)].records;
    const int number = GetExerciseNumber();
    const int index = number > 0 ? number - 1 : 0;
    // An exercise the catalogue does not list gets no results.
    if (static_cast<size_t>(index) >= records.size()) return nullptr;
    return &records[static_cast<size_t>(index)];
}

float CTypeBase::ComputeFinalScore() const {
    exo::ScoreInputs in;
    in.score = m_fScore;
    in.level = m_nLevel;
    in.timingEnabled = IsTimingEnabled();
    in.timing = g_Parametres.Timing;
    in.limit = m_nLimit;
    in.elapsed = m_nElapsed;
    return exo::ComputeFinalScore(const_cast<CTypeBase*>(this)->GetTypeNumber(), in);
}

void CTypeBase::UpdateResults() {
    CListeExercice* catalogue = Catalogue();
    // Nothing is written unless both groups have entries; the score is then worked out once for
    // the record of each.
    if (!catalogue || catalogue->Group(FALSE).empty() || catalogue->Group(TRUE).empty()) return;
    const float final = ComputeFinalScore();
    for (BOOL second : {FALSE, TRUE})
        if (ExoRecord* record = GetResultRecord(second)) exo::WriteResults(*record, m_bCountsInResults, final, m_bState);
}

// ---- entering

void CTypeBase::SetContext(CContexte* context) {
    auto* exercise = dynamic_cast<CContexteExercice*>(context);
    // Any other kind of context leaves m_strPath alone, so the exercise already named, for
    // instance by the archive, is loaded again.
    if (exercise) m_strPath = exercise->m_strExercisePath;
    CInformation::ShowTestMessage(kestrova::fs::shown_path(m_strPath));
    // Throws for an empty path as well as for a refused file, before this method touches the
    // state, the results or the limit.
    if (m_strPath.IsEmpty() || !LoadExercise()) AfxThrowUserException();
    if (m_bState != 2) {
        if (ExerciseScreenLink* link = GetScreenLink()) link->EnableNextExercise(TRUE);
        m_bState = 2;
    }
    UpdateResults();
    RecomputeLimit();
}

void CTypeBase::ReportUnusableFile(const CString& section, const CString& key) {
    CString text;
    LoadUiText(text, 4752);
    text += "\n\n[";
    text += section;
    text += "]\n";
    text += key;
    CInformation::ShowMessageTitled(kestrova::fs::shown_path(m_strPath), text, MB_OK | MB_ICONEXCLAMATION, 0);
}

// ---- layout and drawing

void CTypeBase::EnterViewStorage(StorageStack* screenFile) {
    CString name;
    name.Format("Type%d", GetTypeNumber());
    screenFile->OpenStorage(name, FALSE, FALSE);
}

void CTypeBase::BuildSprites(StorageStack* screenFile) {
    CVueAvecReco::BuildSprites(screenFile);
    m_rcScoreLine = screenFile->GetLayoutRect(1295);
    if (ExerciseScreenLink* link = GetScreenLink()) link->ShowRecoPad(m_bRecoUsed, this);
}

void CTypeBase::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                       int originY) {
    CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
    // Every tab reads the one exercise screen file; its own elements live in
    // its sub-storage.
    LoadScreen(g_CourseConfig.MakeScreenFileName("Exo"));
    SetInstructionText(kInstructions, 1, 11);
    if (!m_rcScoreLine.IsRectEmpty()) {
        // The old window goes first: find_text_window returns the first match, so a repeated
        // layout would otherwise leave two windows with one id and update only one of them.
        GetTextWindows().DestroyById(kScoreLine);
        // Left-aligned, in the middle of its band.
        GetTextWindows().CreateFenTexte(&m_rcScoreLine, kScoreLine, this, 0, TRUE, FALSE, TRUE);
    }
    UpdateScoreText();
    if (out) *out = GetViewRect();
}

void CTypeBase::SetTextById(UINT window, UINT textId) {
    CFenTexte* w = find_text_window(GetTextWindows(), window);
    if (!w) return;
    CString text;
    LoadUiText(text, textId);
    CPolice* font = new CPolice;
    if (w->GetPolice()) font->CreateCopy(*w->GetPolice());
    w->SetText(text, font, textId, FALSE, nullptr, TRUE, TRUE);
}

// Reloads the text the window already names by m_nId and changes only its font. A points value of
// 0 keeps the size from the font table.
void CTypeBase::SetInstructionText(UINT window, int fontIndex, int points) {
    CFenTexte* w = find_text_window(GetTextWindows(), window);
    if (!w) return;
    CString text;
    LoadUiText(text, w->m_nId);
    CPolice* font = new CPolice;
    font->CreateCopy(TableFont(fontIndex));
    if (points != 0) font->SetSize(points, TRUE, FALSE);
    w->SetText(text, font, w->m_nId, FALSE, nullptr, TRUE, TRUE);
}

void CTypeBase::UpdateScoreText() {
    CFenTexte* w = find_text_window(GetTextWindows(), kScoreLine);
    CListeExercice* catalogue = Catalogue();
    if (!w) return;
    const int type = GetTypeNumber();
    CString text;
    if (catalogue && type == 11) {
        // The crossword keeps one result entry per crossword played: the
        // number solved.
        const int number = GetExerciseNumber();
        int solved = 0;
        catalogue->CountResultKinds(type, number > 0 ? number - 1 : 0, &solved, nullptr);
        text.Format("%d", solved);
    } else if (catalogue && type != 6 && type != 8 && type != 10) {
        const int solved = catalogue->CountExercises(6, type, nullptr, m_bRecoUsed, TRUE);
        const int all = catalogue->CountExercises(0, type, nullptr, m_bRecoUsed, TRUE);
        text.Format("%2d/%2d", solved, all);
    }
    // Types 6, 8 and 10, or a missing catalogue, arrive here with an empty string. For other types
    // except 11, 3 solved of 12 gives " 3/12".
    w->SetText(text, &TableFont(2), 0, FALSE, nullptr, TRUE, FALSE);
}

void CTypeBase::UpdateButtons() {
    if (IsFinished()) {
        if (CBoutonDeSprite* b = FindButton(kFinish)) b->Enable(FALSE);
        if (CBoutonDeSprite* b = FindButton(kCheck)) b->Enable(FALSE);
        if (CFenTexte* w = find_text_window(GetTextWindows(), kInstructions)) w->Clear(TRUE);
        const UINT mark = m_bState == 5 ? kSolutionMark : kSolvedMark;
        // ShowSolvedMark or ShowSolutionMark may have put the mark up already; the lookup keeps it
        // from being loaded twice.
        if (!FindSprite(mark) && GetScreenFile().IsStorageOpen()) LoadSprite(&GetScreenFile(), static_cast<int>(mark));
        mark_dirty(FindSprite(mark));
        if (m_bState == 6) {
            // The score line counts from the catalogue, so the results go in first. They also use
            // m_nElapsed, which is why OnCheck and OnFinish stop the chronometer before calling
            // this method.
            UpdateResults();
            UpdateScoreText();
        }
    } else {
        if (CBoutonDeSprite* b = FindButton(kFinish)) b->Enable(TRUE);
        if (CBoutonDeSprite* b = FindButton(kCheck)) b->Enable(TRUE);
    }
}

void CTypeBase::ShowSolvedMark() {
    if (CFenTexte* w = find_text_window(GetTextWindows(), kInstructions)) w->Clear(TRUE);
    if (GetScreenFile().IsStorageOpen()) LoadSprite(&GetScreenFile(), kSolvedMark);
    mark_dirty(FindSprite(kSolvedMark));
}

void CTypeBase::ShowSolutionMark() {
    if (CFenTexte* w = find_text_window(GetTextWindows(), kInstructions)) w->Clear(TRUE);
    if (GetScreenFile().IsStorageOpen()) LoadSprite(&GetScreenFile(), kSolutionMark);
    mark_dirty(FindSprite(kSolutionMark));
}

// ---- Check and Finish

void CTypeBase::OnSolved() {
    if (CExos* exos = CExos::Current()) exos->PlayGoodSound();
}

void CTypeBase::OnSolutionShown() {
    if (CExos* exos = CExos::Current()) exos->PlayBadSound();
}

void CTypeBase::OnCheck() {
    if (IsFinished()) return;
    Freeze();
    // Counted before Check so that the type sees a number that includes this attempt.
    ++m_nChecks;
    Check();
    if (m_bState == 6) {
        StopChrono();
        OnSolved();
        UpdateButtons();
    }
    Unfreeze();
    if (m_hWnd) UpdateWindow();
}

void CTypeBase::OnFinish() {
    if (IsFinished()) return;
    Freeze();
    // The type decides how this ends: state 6 is treated as solved, anything else as a shown
    // solution.
    ShowSolution();
    StopChrono();
    UpdateButtons();
    if (m_bState == 6)
        OnSolved();
    else
        OnSolutionShown();
    Unfreeze();
    if (m_hWnd) UpdateWindow();
}

// ---- chronometer

int CTypeBase::ChronoFlags() const {
    if (!m_bChronoShown) return 0;
    // The flags are combined as bits: a limit together with a positive m_nChronoB gives 3, a limit
    // alone gives 1.
    return (m_nLimit != 0 ? 1 : 0) | (m_nChronoB > 0 ? 2 : 0);
}

void CTypeBase::StartChrono() {
    ExerciseScreenLink* link = GetScreenLink();
    CChrono* chrono = link ? link->GetChrono() : nullptr;
    if (!chrono) return;
    m_chronoKey.ResetEvent();
    chrono->Start(&m_chronoKey, ChronoFlags(), m_nLimit, m_nElapsed, m_nChronoA, m_nChronoB,
                  !IsFinished() && m_bChronoShown);
}

void CTypeBase::StopChrono() {
    m_chronoKey.SetEvent();
    ExerciseScreenLink* link = GetScreenLink();
    CChrono* chrono = link ? link->GetChrono() : nullptr;
    if (!chrono) return;
    const DWORD elapsed = chrono->Stop(&m_chronoKey, TRUE);
    // A stop that reports 0 keeps the time already known, such as the one restored from the
    // archive.
    if (elapsed != 0) m_nElapsed = elapsed;
}

// ---- recognition

void CTypeBase::LoadRecoVocabulary() {
    // Loads only from state 0. In state 1 or 2 the else branch would drop the state to 0, so
    // StartRecognition checks it before calling.
    if (m_bRecoUsed && m_nRecoState == 0 && !IsFinished() && g_pReco) {
        g_pReco->UnloadExerciseVocabulary();
        m_nRecoState = 1;
        g_pReco->LoadExerciseVocabulary(exo::VocabularyNameOf(m_strPath, GetRecoSubIndex()));
    } else {
        m_nRecoState = 0;
    }
}

void CTypeBase::StartRecognition(BYTE mode, const CStringArray* texts) {
    if (!m_bRecoUsed || IsFinished() || !g_pReco) {
        m_nRecoState = 0;
        return;
    }
    // Paused, the exercise kept its vocabulary loaded; an exercise of another
    // tab listening since has put its own in its place, whose phrases are
    // not this one's.
    if (m_nRecoState == 1 &&
        g_pReco->GetExerciseVocabulary().CompareNoCase(exo::VocabularyNameOf(m_strPath, GetRecoSubIndex())) != 0)
        m_nRecoState = 0;
    if (m_nRecoState == 0) LoadRecoVocabulary();
    if (m_nRecoState == 2) return;
    if (texts)
        g_pReco->StartExerciseRecognitionOn(*texts, mode);
    else
        g_pReco->StartExerciseRecognition(mode);
    m_nRecoState = 2;
}

// Going from 2 to 1 keeps the vocabulary loaded, so that StartRecognition can resume without
// loading it again. If nothing is listening, only the panel is hidden.
void CTypeBase::PauseRecognition() {
    if (!m_bRecoUsed || !g_pReco) {
        m_nRecoState = 0;
        return;
    }
    if (m_nRecoState == 2) {
        g_pReco->StopExerciseRecognition();
        m_nRecoState = 1;
    } else {
        g_pReco->HidePanel();
    }
}

// Ends at state 0 whatever it was before, so the next StartRecognition goes through
// LoadRecoVocabulary again.
void CTypeBase::StopRecognition() {
    if (m_bRecoUsed && g_pReco) {
        if (m_nRecoState == 2) {
            g_pReco->StopExerciseRecognition();
            m_nRecoState = 1;
        } else if (m_nRecoState == 0) {
            g_pReco->WaitWhileBusy(m_hWnd);
            g_pReco->UnloadExerciseVocabulary();
        }
    }
    m_nRecoState = 0;
}

// ---- activation

BOOL CTypeBase::Activate() {
    // Repeats what SetState told the screen, since another tab may have set the button in between.
    const int wish = exo::NextExerciseWishFor(m_bState);
    if (wish >= 0)
        if (ExerciseScreenLink* link = GetScreenLink()) link->EnableNextExercise(wish);
    if (m_nRecoState == 0 && m_bRecoUsed && g_pReco) g_pReco->HidePanel();
    return CVueAvecReco::Activate();
}

BOOL CTypeBase::Deactivate() {
    if (CExos* exos = CExos::Current()) exos->StopSound();
    UpdateResults();
    return TRUE;
}

BOOL CTypeBase::Leave() {
    UpdateResults();
    if (ExerciseScreenLink* link = GetScreenLink()) link->ShowRecoPad(FALSE, this);
    return CVueAvecReco::Leave();
}

// The caller owns the result, as AddContextMenuItems does with the one it keeps and later deletes;
// that is why the kept context is cloned here. It comes before the selection, so a menu command
// works on the place its menu was opened for.
CContexte* CTypeBase::GetContext() {
    if (m_pKeptContext) return m_pKeptContext->Clone();
    // A selected word of one of the screen's text windows names the place.
    if (CFenTexte* selected = GetTextWindows().m_pSelected)
        if (CContexte* context = selected->GetContext()) return context;
    auto* context = new CContexteExercice;
    context->SetExercise(GetTypeNumber(), GetExerciseNumber());
    context->m_strExercisePath = m_strPath;
    return context;
}

// ---- right-click menu

namespace {
constexpr UINT kCmdReference = 3789, kCmdPronunciation = 3790;
constexpr UINT kTextGlossary = 4891, kTextPractiseWord = 4889;
constexpr WORD kIconGlossary = 186, kIconMouth = 184;
}  // namespace

void CTypeBase::AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd*, int, int) {
    delete m_pKeptContext;
    // Cleared before the next call, because GetContext clones m_pKeptContext when it is set and
    // would otherwise use the deleted object.
    m_pKeptContext = nullptr;
    m_pKeptContext = GetContext();
    if (!m_pKeptContext || !menu) return;
    if (m_pKeptContext->GetWord() == 0 && m_pKeptContext->GetGlossaryIndex() < 0) return;
    int form = -1;
    if (IsCommandEnabled(kCmdReference) && g_Glossaire.IsFormAvailable(m_pKeptContext, &form) && form >= 0)
        menu->AppendItem(kTextGlossary, kIconGlossary, kCmdReference, g_Glossaire.GetFormeNeutreText(form));
    if (IsCommandEnabled(kCmdPronunciation) && g_Glossaire.IsWordAvailable(m_pKeptContext, nullptr))
        menu->AppendItem(kTextPractiseWord, kIconMouth, kCmdPronunciation, m_pKeptContext->GetText());
}

void CTypeBase::OnContextMenuCommand(UINT* command) {
    // The frame's two commands open their screen on the kept context.
    if (command && (*command == kCmdReference || *command == kCmdPronunciation)) return;
    // Any other choice, or a null command, drops the context. After the two commands above it
    // lives until the next menu or the destructor.
    delete m_pKeptContext;
    m_pKeptContext = nullptr;
}

BOOL CTypeBase::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // A click on the tab makes it the frame's active view, and the frame
    // routes commands to the active view first: the exercise screen's own
    // commands (tab choice, Next exercise) go to the screen, never on to the
    // frame's handlers of the same ids.
    const bool screenCommand = (nID >= 3798 && nID <= 3808) || nID == 1433 || nID == 51;
    if (screenCommand)
        if (ExerciseScreenLink* link = GetScreenLink())
            if (link->OnScreenCommand(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CVueAvecReco::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CTypeBase::IsCommandEnabled(UINT command) {
    // The exercise screen's navigation rule, never its own override: the
    // screen asks its tab, and the tab must not ask back.
    if (m_pParentScreen) return m_pParentScreen->CVueBase::IsCommandEnabled(command);
    return CVueBase::IsCommandEnabled(command);
}

// ---- history

void CTypeBase::Serialize(CArchive& ar) {
    CVueBase::Serialize(ar);
    if (ar.IsStoring()) {
        // Time is archived as a share of the limit, because the limit is worked out anew on
        // loading. 15000 of 60000 gives 0.25; if the new limit is 80000, the elapsed time becomes
        // 20000. With a limit of 0 the earlier ratio is stored unchanged.
        if (m_nLimit != 0)
            m_fElapsedRatio = std::clamp(static_cast<float>(m_nElapsed) / static_cast<float>(m_nLimit), 0.0f, 1.0f);
        ar << m_strPath << m_fScore << m_bState << m_fElapsedRatio << m_nChronoA << m_nChronoB
           << static_cast<DWORD>(m_nChecks) << static_cast<DWORD>(m_bRecoUsed ? 1 : 0)
           << static_cast<DWORD>(m_bCountsInResults ? 1 : 0);
        return;
    }
    m_nRechoose = 0;
    DWORD checks = 0, reco = 0, counts = 0;
    // The fields have to be read in the order and widths they were written above, so a change on
    // one side needs the same change on the other.
    ar >> m_strPath >> m_fScore >> m_bState >> m_fElapsedRatio >> m_nChronoA >> m_nChronoB >> checks >> reco >> counts;
    // Written as a negated range test so that a NaN ratio is refused too. The members already hold
    // the archive's values when this throws.
    if (m_bState < 1 || m_bState > 6 || !(m_fElapsedRatio >= 0.0f && m_fElapsedRatio <= 1.0f))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_nChecks = static_cast<int>(checks);
    m_bRecoUsed = reco != 0;
    m_bCountsInResults = counts != 0;
    RecomputeLimit();
    m_nElapsed = static_cast<DWORD>(static_cast<double>(m_nLimit) * m_fElapsedRatio);
    // After a results reset, a finished exercise comes back with m_bCountsInResults at 0, the flag
    // UpdateResults hands to WriteResults; an unfinished one keeps its stored flag.
    if (g_bResultsReset) {
        m_nRechoose = 2;
        if (IsFinished()) m_bCountsInResults = 0;
    }
}
