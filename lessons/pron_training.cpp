// CEntraineDlg: entry and exit, the item, the automatic cycle, the
// recognition results, the mouse, the menu and the drawing.
#include "lessons/pron_training.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/course_file.h"
#include "core/course/exercise_catalogue.h"
#include "core/course/glossary.h"
#include "core/session/cursor_mode.h"
#include "core/session/session_host.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "lessons/dialogue_script.h"
#include "media/exos.h"
#include "media/noise.h"
#include "media/reco_front.h"
#include "media/son.h"
#include "media/tone.h"
#include "platform/afx/app.h"
#include "platform/base/crt_rand.h"
#include "platform/base/ctime.h"
#include "platform/fs/archive.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/registry/profile.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

using namespace kestrova::lessons;
using namespace kestrova::session;

namespace kestrova::lessons {
namespace {

// Answers the rules with the running application's data. The course is fetched anew at each call,
// so no pointer outlives a change of course; with no course open the answers are 0 or empty.
class AppServices : public PronServices {
public:
    CBaseCours* Course() {
        return kestrova::session::GetSessionHost().CurrentCourseFile();
    }
    WORD LessonSentenceCount(WORD lesson) override { return Course() ? Course()->GetSentenceCount(lesson) : 0; }
    WORD CourseSentenceCount() override { return Course() ? Course()->GetTotalSentenceCount() : 0; }
    WORD SentenceId(WORD lesson, WORD n) override { return Course() ? Course()->GetSentenceId(lesson, n) : 0; }
    // `lesson` starts at 0, so a missing course and a failed search both answer "none".
    WORD LessonOf(WORD sentence) override {
        WORD lesson = 0;
        if (Course() && Course()->LocateSentence(sentence, &lesson, nullptr, nullptr) < 0) return 0;
        return lesson;
    }
    WORD PartId(WORD lesson, WORD answer, WORD part) override {
        return Course() ? Course()->GetPartId(lesson, answer, part) : 0;
    }
    int WordCount(WORD sentence) override { return Course() ? Course()->SplitWords(sentence, nullptr, nullptr) : 0; }
    int FindWord(const CContexte& context, bool* playable) override {
        // Stays -1 if the glossary writes no index. Index and availability are separate answers: a
        // word may be known and still not playable.
        int word = -1;
        const BOOL available = g_Glossaire.IsWordAvailable(&context, &word);
        if (playable) *playable = available != FALSE;
        return word;
    }
    std::vector<int> RulesOfStep(int step) override {
        std::vector<int> out;
        CListeExercice* catalogue = kestrova::session::GetSessionHost().ExerciseCatalogue();
        if (!catalogue) return out;
        CByteArray numbers;
        // The 10 is the exercise type, the same one that ChooseMode writes into the context with
        // the number drawn.
        catalogue->GetExercisesOfStep(step, 10, numbers);
        for (INT_PTR i = 0; i < numbers.GetSize(); ++i) out.push_back(numbers[i]);
        return out;
    }
    CString RuleValue(int exercise, const CString& section, const CString& key) override {
        if (!Course()) return CString();
        // Values are cut at 255 characters by the buffer. A missing file, section or key gives an
        // empty string.
        char text[256] = {};
        ::GetPrivateProfileStringA(section, key, "", text, 256, RuleFilePath(Course()->GetFolder(), exercise));
        return CString(text);
    }
    int Draw(int n) override {
        crt_srand(static_cast<unsigned>(kestrova::crt_time()));
        // n must be above 0, as a remainder by zero is undefined; ChooseMode draws after checking
        // that the list has entries.
        return crt_rand() % n;
    }
};

}  // namespace

// Built at the first call and shared by every caller; the object holds no data of its own.
PronServices& ApplicationPronServices() {
    static AppServices services;
    return services;
}

}  // namespace kestrova::lessons

IMPLEMENT_SERIAL(CEntraineDlg, CVueAvecReco, 1)

BEGIN_MESSAGE_MAP(CEntraineDlg, CVueAvecReco)
    ON_COMMAND(CEntraineDlg::kPlayModel, OnPlayModel)
    ON_COMMAND(CEntraineDlg::kPlayAttempt, OnPlayAttempt)
    ON_COMMAND(CEntraineDlg::kRecord, OnRecord)
    ON_COMMAND(CEntraineDlg::kToggleAuto, OnToggleAuto)
    ON_COMMAND(CEntraineDlg::kNext, OnNextItem)
    ON_COMMAND(51, OnNextItem)
    ON_COMMAND(CEntraineDlg::kPrevious, OnPreviousItem)
    ON_COMMAND(50, OnPreviousItem)
    ON_COMMAND(CEntraineDlg::kChoose, OnChooseItem)
    ON_COMMAND(CEntraineDlg::kGlossaryWord, OnGlossaryWord)
    ON_LBN_SELCHANGE(CSerieListe::kId, OnSelChangeSerie)
    ON_LBN_DBLCLK(CSerieListe::kId, OnDblClkSerie)
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_SETCURSOR()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

namespace {
constexpr UINT kTextTitle = 5007;
constexpr UINT kCmdBack = 3784, kCmdHome = 3785, kCmdReference = 3789, kCmdPronunciation = 3790;
constexpr UINT kCmdPronMenu = 3901, kCmdWordMenu = 4889, kCmdFormMenu = 4891;
// One below the first command: sub-item 1 gets 1142 and sub-item 7 gets 1148.
constexpr UINT kFirstRuleSentence = 1141;
// The ids must equal the activity values kModelPlaying and kAttemptPlaying, because StopAll kills
// the timer numbered m_nActivity and OnTimer compares its id with it.
constexpr UINT kTimerModel = 1, kTimerAttempt = 2;
constexpr UINT kTimerMs = 50;

// Rejects -1 for none as well as an index past the end, which an archived state could bring along.
bool WordIndexValid(int word) { return word >= 0 && static_cast<size_t>(word) < g_Glossaire.m_words.size(); }
}  // namespace

// What was going on when the automatic cycle last stopped. Being static, it outlasts this screen
// and is there for the next one.
int CEntraineDlg::s_nRemembered = CEntraineDlg::kIdle;

CEntraineDlg::CEntraineDlg() : CVueAvecReco("Pron", 127) {
    if (CExos* exos = kestrova::session::GetSessionHost().Exos()) exos->StopSound();
}

// The screen owns the model sound and the attempts; m_pSelected merely points at one of the
// attempts and is not deleted separately.
CEntraineDlg::~CEntraineDlg() {
    if (g_pReco) g_pReco->ClearCurrentPhrase();
    delete m_pModel;
    m_pModel = nullptr;
    for (CUneSerie* attempt : m_attempts) delete attempt;
    m_attempts.clear();
    m_pSelected = nullptr;
    // A recording that no attempt took over.
    if (!m_strRecording.IsEmpty() && FileExists(m_strRecording)) ::DeleteFileA(m_strRecording);
    // The child windows are made in Enter, so a screen that was never entered has none to destroy.
    if (m_list.m_hWnd) m_list.DestroyWindow();
    for (CWnd* w : {static_cast<CWnd*>(&m_modelCurve), static_cast<CWnd*>(&m_attemptCurve), static_cast<CWnd*>(&m_score)})
        if (w->m_hWnd) w->DestroyWindow();
}

CBaseCours* CEntraineDlg::Course() const {
    return kestrova::session::GetSessionHost().CurrentCourseFile();
}

CString CEntraineDlg::GetTitle() {
    CString title;
    return LoadUiText(title, kTextTitle);
}

// Handlers that would disturb a busy recogniser ask this first and post their own command again.
// The message loop thus keeps running and the command is retried until the engine is free.
bool CEntraineDlg::RecoBusy() const { return g_pReco && g_pReco->IsBusy(); }

void CEntraineDlg::PostCommand(UINT command) {
    if (GetSafeHwnd()) PostMessage(WM_COMMAND, command, 0);
}

// For commands that concern the frame, not this screen. Posting lets the current handler finish
// before the frame acts.
void CEntraineDlg::PostFrameCommand(UINT command) {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, command, 0);
}

// ---- the screen's life ----

void CEntraineDlg::SetContext(CContexte* context) { ChooseMode(m_state, context, ApplicationPronServices()); }

// The child windows start with empty rectangles, since their places are read later by
// BuildSprites. The null tests keep existing windows when the screen is entered again.
BOOL CEntraineDlg::Enter() {
    const CRect none(0, 0, 0, 0);
    if (!m_modelCurve.m_hWnd) m_modelCurve.Create(none, this, kModelCurve);
    if (!m_attemptCurve.m_hWnd) m_attemptCurve.Create(none, this, kAttemptCurve);
    if (!m_score.m_hWnd) m_score.Create(none, this, kScore);
    if (!m_list.m_hWnd) m_list.Create(this);
    if (CSuiviEleve* student = CurrentStudentRecord()) {
        if (IsPhraseMode(m_state.mode))
            student->OnEvent(EvtDebutPrononcPhrases());
        else if (IsWordMode(m_state.mode))
            student->OnEvent(EvtDebutPrononcMots());
    }
    return CVueAvecReco::Enter();
}

void CEntraineDlg::BuildSprites(StorageStack* screenFile) {
    CVueAvecReco::BuildSprites(screenFile);
    // A screen file without the rectangle gives an empty one, which leaves that window without
    // area instead of breaking off the loading.
    auto place = [&](int id) {
        try {
            return screenFile->GetLayoutRect(id);
        } catch (CException* e) {
            e->Delete();
            return CRect(0, 0, 0, 0);
        }
    };
    m_rcItemText = place(kItemText);
    const CRect model = place(kModelCurve);
    // Kept because OnRecognition has each attempt's envelope computed for the model curve's size.
    m_modelSize = CSize(model.Width(), model.Height());
    // No repaint is asked for here: Draw paints the curves and the gauge through the back buffer.
    if (m_modelCurve.m_hWnd) m_modelCurve.MoveWindow(&model, FALSE);
    const CRect attempt = place(kAttemptCurve);
    if (m_attemptCurve.m_hWnd) m_attemptCurve.MoveWindow(&attempt, FALSE);
    const CRect score = place(kScore);
    if (m_score.m_hWnd) m_score.MoveWindow(&score, FALSE);
    const CRect list = place(CSerieListe::kId);
    if (m_list.m_hWnd) m_list.MoveWindow(&list, FALSE);
    try {
        m_rcPanel = screenFile->ReadRect("PaveReco");
    } catch (CException* e) {
        e->Delete();
    }
    // Must follow the reading of m_rcPanel, whose address is passed. Leave detaches the panel
    // again.
    if (g_pReco) g_pReco->AttachPanel(this, GetBackBuffer(), &m_rcPanel, FALSE, this);
}

void CEntraineDlg::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                          int originY) {
    // Without an item no screen is loaded; Activate then sends the user back.
    if (m_state.mode == kPronNone) {
        if (out) out->SetRectEmpty();
        return;
    }
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    Freeze();
    if (!TryLoadScreen(g_CourseConfig.MakeScreenFileName("Pron"))) {
        // Every path after Freeze has to pass an Unfreeze, this early return included.
        Unfreeze();
        Fail();
        if (out) out->SetRectEmpty();
        return;
    }
    for (UINT id : {kPlayAttempt, kNext, kPrevious, kChoose, kToggleAuto}) UpdateControls(id);
    // The heading over the attempt numbers ends where the level bars begin.
    int barStart = 0;
    CListeFenTexte& texts = GetTextWindows();
    for (INT_PTR i = 0; i < texts.GetCount(); ++i) {
        CFenTexte* heading = texts.GetAt(i);
        if (!heading || !heading->m_hWnd || heading->GetDlgCtrlID() != 1102) continue;
        // A client rectangle starts at 0, so its width is also the x where the heading ends.
        // Without heading 1102 the bars start at 0.
        CRect r;
        heading->GetClientRect(&r);
        barStart = r.Width();
    }
    m_list.SetMetrics(GetViewRect().Width(), barStart);
    Unfreeze();
    m_list.SetBackground(this);
    // The gauge uses the same limit and colours as LevelColour; change them together, or the gauge
    // and the attempt's curve will disagree.
    m_score.SetColours(g_Parametres.AcceptLevel, kPurple, kNavy);
    if (out) *out = GetViewRect();
}

BOOL CEntraineDlg::Activate() {
    // Fail has already posted the command that leaves the screen.
    if (m_state.mode == kPronFailed) return TRUE;
    if (m_state.mode == kPronNone) {
        PostFrameCommand(kCmdBack);
        return TRUE;
    }
    SelectItem();
    return TRUE;
}

BOOL CEntraineDlg::Deactivate() {
    // The recogniser is given time to finish before StopAll, which may call it to end a recording.
    if (g_pReco) g_pReco->WaitWhileBusy(GetSafeHwnd());
    StopAll();
    return TRUE;
}

BOOL CEntraineDlg::Leave() {
    if (g_pReco) g_pReco->WaitWhileBusy(GetSafeHwnd());
    StopAll();
    if (CSuiviEleve* student = CurrentStudentRecord()) {
        if (IsPhraseMode(m_state.mode))
            student->OnEvent(EvtFinPrononcPhrases());
        else if (IsWordMode(m_state.mode))
            student->OnEvent(EvtFinPrononcMots());
    }
    // The panel was attached with this view and its back buffer, so it is released before the base
    // class leaves.
    if (g_pReco) g_pReco->DetachPanel();
    return CVueAvecReco::Leave();
}

// The mode is set first: the posted command takes effect later, and until then OnPlayModel and
// OnRecord refuse to start because of it.
void CEntraineDlg::Fail() {
    m_state.mode = kPronFailed;
    PostFrameCommand(kCmdHome);
}

// The base class part comes first in both directions. Of the training itself just the item is
// stored; the attempts are not.
void CEntraineDlg::Serialize(CArchive& ar) {
    CVueAvecReco::Serialize(ar);
    if (ar.IsStoring())
        StoreState(ar, m_state);
    else
        LoadState(ar, m_state);
}

CContexte* CEntraineDlg::GetContext() { return HandedContext(m_state, ApplicationPronServices()); }

// ---- the item ----

void CEntraineDlg::SelectItem() {
    // Loads the item in m_state: drops the selections, makes the model sound, prepares the
    // recogniser and shows the curve. Whoever calls this must have stopped playback, because the
    // old model is deleted here.
    PronServices& services = ApplicationPronServices();
    m_modelCurve.ClearSelection(GetBackBuffer());
    m_attemptCurve.ClearSelection(GetBackBuffer());
    m_state.selectedWord = -1;
    m_state.selectedText.Empty();
    // SelectWordAt writes the clicked word into the context; a newly chosen phrase starts without
    // one.
    if (IsPhraseMode(m_state.mode)) m_state.context.SetWord(0);
    for (UINT id : {kChoose, kNext, kPrevious}) UpdateControls(id);
    delete m_pModel;
    m_pModel = nullptr;
    // Becomes true when there is a sound and the recogniser has accepted the item. Training needs
    // both, so anything less ends in Fail.
    bool armed = false;
    CBaseCours* course = Course();
    try {
        if (IsPhraseMode(m_state.mode)) {
            const WORD sentence = ItemSentence(m_state, services);
            if (sentence != 0 && course) {
                const CString path = course->GetSentenceSoundPath(sentence);
                if (!path.IsEmpty() && FileExists(path)) m_pModel = new CSon(path, 0, CSon::kOrdinary);
                // The order of the tests matters: the recogniser is not asked to prepare a
                // sentence that has no sound.
                armed = m_pModel && g_pReco && g_pReco->PreparePhrase(sentence);
            }
        } else if (WordIndexValid(m_state.glossaryIndex)) {
            m_pModel = g_Glossaire.CreateWordSound(m_state.glossaryIndex);
            // Called twice: with null it yields the length, then it fills the buffer. The extra
            // zero byte ends the text for CString.
            const int length = g_Glossaire.ReadContextText(m_state.glossaryIndex, nullptr);
            if (m_pModel && length > 0) {
                std::vector<char> data(static_cast<size_t>(length) + 1, 0);
                g_Glossaire.ReadContextText(m_state.glossaryIndex, data.data());
                armed = g_pReco && g_pReco->PrepareWord(CString(data.data()), 0);
            }
        }
    } catch (CException* e) {
        e->Delete();
        armed = false;
    }
    // A sound object may exist although its file was not read; such an item can't be trained
    // either.
    if (m_pModel && !(m_pModel->m_wFlags & CSon::kFileRead)) armed = false;
    if (!armed) {
        delete m_pModel;
        m_pModel = nullptr;
        Fail();
        return;
    }
    m_modelCurve.DrawCurve(m_pModel, kNavy);
    // The curve borrows an attempt's envelope, so it is emptied for the new item. OnSelChangeSerie
    // therefore has to call ShowAttempt after SelectItem, not before.
    m_attemptCurve.SetSerie(nullptr, kNavy);
    AddDirtyRect(&m_rcItemText);
    // Posted, not called, so that the caller can finish its own updates before the model starts.
    PostCommand(kPlayModel);
}

void CEntraineDlg::UpdateControls(UINT command) {
    // A screen need not contain all the buttons; a command without one is skipped.
    CBoutonDeSprite* button = FindButton(command);
    if (!button) return;
    PronServices& services = ApplicationPronServices();
    switch (command) {
        // The state is passed back unchanged and just the picture variant differs: 1 while the
        // cycle runs, 2 otherwise.
        case kToggleAuto: button->SetState(button->GetState(), m_nAuto != kRunning ? 2 : 1); break;
        case kPlayAttempt: button->SetEnabled(m_pSelected != nullptr); break;
        case kNext: button->SetEnabled(CanGoNext(m_state, services)); break;
        case kPrevious: button->SetEnabled(CanGoPrevious(m_state, services)); break;
        case kChoose: {
            UINT tooltip = 0;
            const int variant = ChooseButtonVariant(m_state, services, &tooltip);
            button->SetEnabled(TRUE);
            button->SetState(button->GetState(), variant);
            button->m_nTextId = tooltip;
            break;
        }
        default: break;
    }
}

// Next or Previous: waits for the recogniser to let go before moving.
void CEntraineDlg::StepItem(UINT button_id, int step) {
    CBoutonDeSprite* button = FindButton(button_id);
    // MoveItem makes no check, so the button's state is the guard against leaving the range. It
    // matters for commands 50 and 51 too, which reach this without the button, and for a command
    // posted again after the item changed.
    if (!button || button->GetState() == CBoutonDeSprite::kDisabled) return;
    if (RecoBusy()) {
        PostCommand(button_id);
        return;
    }
    StopAll();
    MoveItem(m_state, step, ApplicationPronServices());
    SelectItem();
}

void CEntraineDlg::OnNextItem() { StepItem(kNext, 1); }

void CEntraineDlg::OnPreviousItem() { StepItem(kPrevious, -1); }

void CEntraineDlg::OnChooseItem() {
    // Choice 1 tells HandedContext that the choose button was used; the context is built from it
    // when GetContext is called.
    m_state.menuChoice = 1;
    PostFrameCommand(kCmdPronunciation);
}

// ---- the automatic cycle ----

bool CEntraineDlg::StartTimer(UINT id) {
    if (!GetSafeHwnd() || !SetTimer(id, kTimerMs)) {
        CInformation::ShowErrorNumber(1, 0);
        return false;
    }
    return true;
}

// Ends whatever m_nActivity names and returns to idle, so a second call does nothing. The
// automatic cycle's state is left alone; OnToggleAuto decides about that.
void CEntraineDlg::StopAll() {
    switch (m_nActivity) {
        case kModelPlaying:
            m_modelCurve.SetPlayPosition(-1.0);
            if (m_pModel) m_pModel->Stop();
            break;
        case kAttemptPlaying:
            m_attemptCurve.SetPlayPosition(-1.0);
            if (m_pSelected) m_pSelected->Stop();
            break;
        case kRecording:
            if (g_pReco) g_pReco->StopRecognition();
            break;
        default: break;
    }
    // A recording has no timer. For the two playing activities the value is itself the timer's id.
    if ((m_nActivity == kModelPlaying || m_nActivity == kAttemptPlaying) && GetSafeHwnd())
        KillTimer(static_cast<UINT_PTR>(m_nActivity));
    m_nActivity = kIdle;
}

void CEntraineDlg::OnPlayModel() {
    // A posted play command may arrive after the item has failed and its sound is gone.
    if (m_state.mode == kPronFailed || !m_pModel) return;
    if (RecoBusy()) {
        PostCommand(kPlayModel);
        return;
    }
    StopAll();
    if (CBruit* noise = kestrova::session::GetSessionHost().Noise()) noise->Measure(1);
    double from = 0.0, to = 1.0;
    int start = 0, end = 0;
    CRect client;
    m_modelCurve.GetClientRect(&client);
    // The selection is in pixels and Play takes fractions: 50 to 150 in a window 200 wide plays
    // from 0.25 to 0.75. Without a selection the whole sound is played.
    if (m_modelCurve.GetSelection(&start, &end) && client.Width() > 0) {
        from = std::clamp(static_cast<double>(start) / client.Width(), 0.0, 1.0);
        to = std::clamp(static_cast<double>(end) / client.Width(), 0.0, 1.0);
    }
    // Speeds 1 and 2 pass a rate of their own; any other setting passes 0, as OnPlayAttempt does.
    const UINT rate = g_Parametres.Speed == 1 ? 18000 : (g_Parametres.Speed == 2 ? 15000 : 0);
    m_pModel->Play(rate, from, to, FALSE);
    // Set after the timer has started, because StopAll and OnTimer take the activity for the
    // number of a running timer.
    if (StartTimer(kTimerModel)) m_nActivity = kModelPlaying;
}

void CEntraineDlg::OnPlayAttempt() {
    if (!m_pSelected) return;
    if (RecoBusy()) {
        PostCommand(kPlayAttempt);
        return;
    }
    StopAll();
    double from = 0.0, to = 1.0;
    int start = 0, end = 0;
    CRect client;
    m_modelCurve.GetClientRect(&client);
    // Drags and word clicks set the range on both curves together, so the model's selection also
    // serves for the attempt.
    if (m_modelCurve.GetSelection(&start, &end) && client.Width() > 0) {
        from = std::clamp(static_cast<double>(start) / client.Width(), 0.0, 1.0);
        to = std::clamp(static_cast<double>(end) / client.Width(), 0.0, 1.0);
    }
    m_pSelected->Play(0, from, to, FALSE);
    if (StartTimer(kTimerAttempt)) m_nActivity = kAttemptPlaying;
}

void CEntraineDlg::OnTimer(UINT_PTR id) {
    // Ids other than 1 and 2 belong to the base class, which must still receive them.
    if (id != kTimerModel && id != kTimerAttempt) {
        CVueAvecReco::OnTimer(id);  // the sprites' animations
        return;
    }
    // A busy engine: the next tick comes in 50 ms.
    if (RecoBusy()) return;
    // KillTimer does not remove a tick already in the queue, so one may arrive after the activity
    // has changed. It must not move the cursor of the other curve.
    if (static_cast<int>(id) != m_nActivity) {
        KillTimer(id);
        return;
    }
    CSon* sound = id == kTimerModel ? m_pModel : m_pSelected;
    CFenCourbe& curve = id == kTimerModel ? m_modelCurve : m_attemptCurve;
    // -1.0 means that the sound has ended or that there is none.
    const double position = sound ? sound->GetPosition() : -1.0;
    if (position != -1.0) {
        curve.SetPlayPosition(position);
        return;
    }
    StopAll();
    // One link of the cycle: after the model comes a recording, after an attempt comes the model,
    // and OnRecognition posts the model again after a recording. An interrupted cycle is switched
    // back on here.
    if (m_nAuto == kRunning)
        PostCommand(id == kTimerModel ? kRecord : kPlayModel);
    else if (m_nAuto == kInterrupted)
        OnToggleAuto();
}

void CEntraineDlg::OnRecord() {
    if (m_state.mode == kPronFailed) return;
    if (RecoBusy()) {
        PostCommand(kRecord);
        return;
    }
    StopAll();
    // A name still held belongs to a recording that no attempt took over, and it is used again. A
    // fresh one is made just after an attempt has claimed the last.
    if (m_strRecording.IsEmpty()) {
        // Made exclusively in the private temporary folder.
        char folder[MAX_PATH] = {}, name[MAX_PATH] = {};
        // With 0 as its third argument GetTempFileName creates the file, so the name is reserved
        // at once.
        if (::GetTempPathA(MAX_PATH, folder) && ::GetTempFileNameA(folder, "VSK", 0, name)) m_strRecording = name;
    }
    if (m_strRecording.IsEmpty()) return;
    PlayTone(0);
    // There is no timer for this activity; OnRecognition ends it. If the engine refuses to start,
    // the screen stays idle.
    if (g_pReco && g_pReco->StartPronunciationRecognition(GetSafeHwnd(), m_strRecording)) m_nActivity = kRecording;
}

// A level equal to the limit already counts as accepted and is navy.
COLORREF CEntraineDlg::LevelColour(int level) const {
    return level < g_Parametres.AcceptLevel ? kPurple : kNavy;
}

// Keeps curve, gauge and m_pSelected in step. The attempt is borrowed from m_attempts, and null
// empties the curve and sets the gauge to 0. The list's own selection is not touched.
void CEntraineDlg::ShowAttempt(CUneSerie* attempt) {
    m_attemptCurve.SetSerie(attempt, attempt ? LevelColour(attempt->GetLevel()) : kNavy);
    m_score.SetScore(attempt ? attempt->GetLevel() : 0);
    m_pSelected = attempt;
}

// Takes the recogniser's answer. Code 0 with a level above 0 makes an attempt that joins the list
// and the student's record; every path ends by posting the model again, which also keeps the
// automatic cycle turning.
void CEntraineDlg::OnRecognition(int code) {
    StopAll();
    if (code == 0 && g_pReco) {
        WORD phrase = 0;
        const int level = g_pReco->GetResult(phrase);
            // The rejection and the attempt are decided separately: level 1 shows the rejection
            // and still makes an attempt, level 0 shows it and makes none.
            if (level < 2) g_pReco->ShowRejected();
        if (level > 0) {
            CContextePronon context = m_state.context;
            // In the word modes the state holds the index outside the context. It is added here
            // because OnSelChangeSerie compares and restores contexts that include it.
            if (IsWordMode(m_state.mode)) context.SetGlossaryIndex(m_state.glossaryIndex);
            CUneSerie* attempt = nullptr;
            try {
                // The number is used before the count is raised, so an attempt that can't be made
                // leaves no gap in the numbering.
                attempt = new CUneSerie(m_strRecording, static_cast<WORD>(m_wAttemptCount + 1), context, level,
                                        m_modelSize.cx, m_modelSize.cy);
            } catch (CException* e) {
                // A recording that cannot be read makes no attempt; its file
                // stays named for the next recording.
                e->Delete();
            }
            if (!attempt) {
                PostCommand(kPlayModel);
                return;
            }
            ++m_wAttemptCount;
            // The file is the attempt's now; the next recording gets a new one.
            m_strRecording.Empty();
            // The vector owns the attempt; the list and m_pSelected just point to it.
            m_attempts.push_back(attempt);
            const int row = m_list.AddSerie(attempt);
            // If AddSerie reports no row, the last one is selected.
            m_list.SetCurSel(row >= 0 ? row : m_list.GetCount() - 1);
            ShowAttempt(attempt);
            UpdateControls(kPlayAttempt);
            if (CSuiviEleve* student = CurrentStudentRecord()) {
                EvtPrononc event;
                event.m_item = static_cast<WORD>(EventItem(m_state, ApplicationPronServices()));
                event.m_level = static_cast<BYTE>(level);
                student->OnEvent(event);
            }
        }
    }
    PostCommand(kPlayModel);
}

// A running cycle pauses, an interrupting one becomes interrupted, and any other state starts
// running. Stopping remembers the activity and starting takes it up again.
void CEntraineDlg::OnToggleAuto() {
    if (RecoBusy()) {
        PostCommand(kToggleAuto);
        return;
    }
    switch (m_nAuto) {
        case kRunning: m_nAuto = kPaused; break;
        case kInterrupting: m_nAuto = kInterrupted; break;
        default: m_nAuto = kRunning; break;
    }
    if (m_nAuto != kRunning) {
        if (g_pReco) g_pReco->HidePanel();
        UpdateControls(kToggleAuto);
        // Must come before StopAll, which sets the activity to idle.
        s_nRemembered = m_nActivity;
        StopAll();
        return;
    }
    if (g_pReco) g_pReco->ShowPanelReady();
    // Sounds restart from their beginning. A stopped recording can't be continued, so it goes back
    // to the model that precedes it. If nothing was going on, nothing is posted.
    switch (s_nRemembered) {
        case kModelPlaying:
        case kRecording: PostCommand(kPlayModel); break;
        case kAttemptPlaying: PostCommand(kPlayAttempt); break;
        default: break;
    }
    UpdateControls(kToggleAuto);
}

// Phrases search by the selected word, rule sentences first translate it into a lesson sentence,
// and the word modes already hold the index.
int CEntraineDlg::GlossaryWordForCommand() {
    PronServices& services = ApplicationPronServices();
    if (m_state.mode == kPronLessonPhrase || m_state.mode == kPronCoursePhrase) {
        if (m_state.selectedWord < 0) return -1;
        CContexte c(m_state.context.GetCode());
        c.SetWord(m_state.selectedWord + 1);
        c.SetText(m_state.selectedText);
        return services.FindWord(c, nullptr);
    }
    if (m_state.mode == kPronRuleSentence) return RuleSentenceWordIndex(m_state, services);
    return m_state.glossaryIndex;
}

void CEntraineDlg::OnGlossaryWord() {
    if (RecoBusy()) {
        PostCommand(kGlossaryWord);
        return;
    }
    if (m_nAuto == kRunning) {
        // This state makes OnToggleAuto end in kInterrupted instead of kPaused. That difference
        // lets the test at the end of this function see that the cycle was running and switch it
        // on again, whereas a cycle the user paused stays paused.
        m_nAuto = kInterrupting;
        OnToggleAuto();
    }
    const int word = GlossaryWordForCommand();
    if (WordIndexValid(word)) g_Glossaire.PlayWord(word);
    if (m_nAuto == kInterrupted) OnToggleAuto();
}

void CEntraineDlg::OnSelChangeSerie() {
    if (RecoBusy()) {
        // Posted again in the form of the list's own notification, with its window handle in
        // lParam, so that it is routed to this handler a second time.
        PostMessage(WM_COMMAND, MAKEWPARAM(CSerieListe::kId, LBN_SELCHANGE),
                    reinterpret_cast<LPARAM>(m_list.GetSafeHwnd()));
        return;
    }
    const int row = m_list.GetCurSel();
    CUneSerie* chosen = row >= 0 ? m_list.GetSerie(row) : nullptr;
    // Choosing the attempt already shown does nothing; in particular it does not start the model
    // again.
    if (!chosen || chosen == m_pSelected) return;
    StopAll();
    const CContextePronon& theirs = chosen->GetContext();
    CContextePronon mine = m_state.context;
    // Mirrors what OnRecognition did when it stored the attempt's context. Without it, two
    // contexts of the same word would compare as different.
    if (IsWordMode(m_state.mode)) mine.SetGlossaryIndex(m_state.glossaryIndex);
    if (!(theirs == mine)) {
        // The attempt was made on another item, so the screen moves to that item. In the word
        // modes the index goes back to its place in the state and the context gets -1.
        m_state.context = theirs;
        if (IsWordMode(m_state.mode)) {
            m_state.glossaryIndex = theirs.GetGlossaryIndex();
            m_state.context.SetGlossaryIndex(-1);
        }
        SelectItem();
    } else {
        // SelectItem posts this command itself, so it is needed just when the item stays the same.
        PostCommand(kPlayModel);
    }
    ShowAttempt(chosen);
    UpdateControls(kPlayAttempt);
}

void CEntraineDlg::OnDblClkSerie() { PostCommand(kPlayAttempt); }

// ---- the mouse ----

void CEntraineDlg::DropSelectedWord() {
    // Forgets the word but leaves the curves' ranges, which the caller is about to replace with a
    // new selection.
    m_state.selectedWord = -1;
    m_state.selectedText.Empty();
    if (IsPhraseMode(m_state.mode)) m_state.context.SetWord(0);
    UpdateControls(kChoose);
    AddDirtyRect(&m_rcItemText);
}

// Acts like a finished drag on both curves. A range narrower than kMinSelection leaves no
// selection, so SetRange(0, 0) clears it.
void CEntraineDlg::SetRange(int start, int end) {
    for (CFenCourbe* curve : {&m_modelCurve, &m_attemptCurve}) {
        curve->StartSelection(start, GetBackBuffer());
        curve->ExtendSelection(end, GetBackBuffer());
        curve->EndSelection(end, GetBackBuffer());
    }
}

// x counts from the left edge of the item text. A word item is selected whole; in a phrase the
// course's timing tells which word lies there and where it starts and ends.
void CEntraineDlg::SelectWordAt(int x) {
    const int width = m_rcItemText.Width();
    int start = 0, end = 0;
    if (IsWordMode(m_state.mode)) {
        m_state.selectedWord = 0;
        end = width;
    } else {
        CBaseCours* course = Course();
        // Without word timing a click can't be matched to a word, and the selection stays as it
        // was.
        if (!course || !course->HasWordTiming()) return;
        const WORD sentence = ItemSentence(m_state, ApplicationPronServices());
        CString word;
        int index = -1;
        if (course->WordAtTime(sentence, x, width, &word, &start, &end, &index) >= 0 && index >= 0) {
            m_state.selectedWord = index;
            m_state.selectedText = word;
            // The index counts from 0, the context's word from 1.
            m_state.context.SetWord(index + 1);
        } else {
            m_state.selectedWord = -1;
            m_state.selectedText.Empty();
            start = end = 0;
        }
    }
    SetRange(start, end);
    AddDirtyRect(&m_rcItemText);
    UpdateControls(kChoose);
    // Must follow SetRange, since OnPlayModel reads the selection from the curve. A click beside
    // the words clears the range and plays nothing.
    if (m_state.selectedWord >= 0 || end != start) OnPlayModel();
}

namespace {
CRect WindowIn(CWnd& window, CWnd* parent) {
    CRect r;
    // The empty rectangle contains no point, so a window that was not created can't be hit.
    if (!window.m_hWnd) return r;
    window.GetWindowRect(&r);
    parent->ScreenToClient(&r);
    return r;
}
}  // namespace

void CEntraineDlg::OnLButtonDown(UINT flags, CPoint point) {
    const CRect model = WindowIn(m_modelCurve, this), attempt = WindowIn(m_attemptCurve, this);
    // Either curve starts the drag, and both then show the same range. A selected word is dropped
    // first, because the range will no longer be that word's.
    if (model.PtInRect(point) || attempt.PtInRect(point)) {
        if (m_state.selectedWord >= 0) DropSelectedWord();
        m_modelCurve.StartSelection(point.x - model.left, GetBackBuffer());
        m_attemptCurve.StartSelection(point.x - attempt.left, GetBackBuffer());
        m_bDragging = TRUE;
        // With the capture the moves and the release arrive even when the mouse leaves the window.
        SetCapture();
    } else if (m_rcItemText.PtInRect(point)) {
        SelectWordAt(point.x - m_rcItemText.left);
    }
    CVueAvecReco::OnLButtonDown(flags, point);
}

void CEntraineDlg::OnMouseMove(UINT flags, CPoint point) {
    const CRect model = WindowIn(m_modelCurve, this), attempt = WindowIn(m_attemptCurve, this);
    if (m_bDragging) {
        // Holds the drag inside the curve: with edges at 100 and 300, a pointer at 350 gives x =
        // 200. One x serves both curves, so their ranges stay alike.
        const int x = std::clamp<int>(point.x, model.left, model.right) - model.left;
        m_modelCurve.ExtendSelection(x, GetBackBuffer());
        m_attemptCurve.ExtendSelection(x, GetBackBuffer());
    } else if (model.PtInRect(point) || attempt.PtInRect(point)) {
        SetCursorMode(kCursorCurve);
    } else if (GetCursorMode() != kCursorArrow) {
        SetCursorMode(kCursorArrow);
    }
    CVueAvecReco::OnMouseMove(flags, point);
}

void CEntraineDlg::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bDragging) {
        const CRect model = WindowIn(m_modelCurve, this);
        // Worked out as in OnMouseMove, so the selection ends where the last move showed it.
        const int x = std::clamp<int>(point.x, model.left, model.right) - model.left;
        m_modelCurve.EndSelection(x, GetBackBuffer());
        m_attemptCurve.EndSelection(x, GetBackBuffer());
        m_bDragging = FALSE;
        ReleaseCapture();
    }
    CVueAvecReco::OnLButtonUp(flags, point);
}

void CEntraineDlg::OnLButtonDblClk(UINT, CPoint point) {
    if (m_rcItemText.PtInRect(point)) {
        // Here the frame command goes out without menuChoice being set to 1, so HandedContext can
        // hand on the word selected by the first click. kChoose would set it to 1 and lead back to
        // the rule's word.
        if (m_state.mode == kPronRuleSentence)
            PostFrameCommand(kCmdPronunciation);
        else if (m_state.mode >= kPronLessonPhrase && m_state.mode <= kPronRuleWord)
            PostCommand(kChoose);
        return;
    }
    // Clicks elsewhere go on to the default handling.
    Default();
}

BOOL CEntraineDlg::OnSetCursor(CWnd* window, UINT hitTest, UINT message) {
    return ShowCursorMode(this, window, hitTest, message);
}

// A hollow brush fills nothing, so the picture behind the child windows stays visible. Stock
// objects need no deleting.
HBRUSH CEntraineDlg::OnCtlColor(CDC*, CWnd*, UINT) { return static_cast<HBRUSH>(::GetStockObject(HOLLOW_BRUSH)); }

// ---- the menu ----

void CEntraineDlg::AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd*, int x, int y) {
    if (!menu) return;
    PronServices& services = ApplicationPronServices();
    CPoint client(x, y);
    // The menu position comes in screen coordinates, the item text's rectangle in client ones.
    ScreenToClient(&client);
    // Selects the word under the pointer before the entries are chosen, since several of them
    // depend on it.
    if (m_rcItemText.PtInRect(client)) SelectWordAt(client.x - m_rcItemText.left);
    const bool pronunciation = IsCommandEnabled(kCmdPronunciation) != FALSE;
    CContexte copy(m_state.context.GetCode());
    copy.SetGlossaryIndex(m_state.glossaryIndex);
    copy.SetText(m_state.selectedText);
    if (IsWordMode(m_state.mode) || m_state.selectedWord >= 0) {
        const int word = GlossaryWordForCommand();
        if (m_state.mode == kPronLessonPhrase || m_state.mode == kPronCoursePhrase) {
            bool playable = false;
            CContexte c(m_state.context.GetCode());
            c.SetWord(m_state.selectedWord + 1);
            c.SetText(m_state.selectedText);
            services.FindWord(c, &playable);
            if (pronunciation && playable) menu->AppendItem(4889, 184, kCmdWordMenu, g_Glossaire.GetMotText(word));
        } else if (m_state.mode == kPronRuleSentence && pronunciation && WordIndexValid(word)) {
            // A context holding just the index is enough to ask whether the word can be trained.
            CContexte c;
            c.SetGlossaryIndex(word);
            if (g_Glossaire.IsWordAvailable(&c, nullptr))
                menu->AppendItem(4889, 184, kCmdWordMenu, g_Glossaire.GetMotText(word));
        }
    }
    int form = -1;
    if ((IsWordMode(m_state.mode) || m_state.selectedWord >= 0) && IsCommandEnabled(kCmdReference) &&
        g_Glossaire.IsFormAvailable(&copy, &form))
        menu->AppendItem(4891, 186, kCmdFormMenu, g_Glossaire.GetFormeNeutreText(form));
    if (WordIndexValid(m_state.glossaryIndex) && g_Glossaire.HasSound(m_state.glossaryIndex) &&
        FileExists(g_GlossarySoundFile))
        menu->AppendItem(4893, 180, kGlossaryWord, g_Glossaire.GetMotText(m_state.glossaryIndex));
    if (m_state.mode == kPronRuleWord && pronunciation && secondMenu) {
        const int exercise = m_state.context.GetExerciseNumber(), item = m_state.context.GetItemNumber();
        // Lists the rule item's sentences up to the first gap. The command carries the sub-item,
        // which OnContextMenuCommand turns back into a choice.
        for (int sub = 1; sub <= kMaxRuleSentences; ++sub) {
            const WORD sentence = RuleSentence(services, exercise, item, sub);
            if (sentence == 0) break;
            CBaseCours* course = Course();
            secondMenu->AppendText("%s", 184, kFirstRuleSentence + static_cast<UINT>(sub),
                                   course ? course->GetSentenceText(sentence) : CString());
        }
        menu->AppendPopupItem(4888, 184, secondMenu->GetSafeHmenu(), CString());
    }
    if (pronunciation) menu->AppendItem(4887, 212, kCmdPronMenu, CString());
}

// Notes what was chosen in menuChoice, then replaces the command with one the frame knows.
// HandedContext later reads the choice, so it must be set before the frame asks for the context.
void CEntraineDlg::OnContextMenuCommand(UINT* command) {
    if (!command) return;
    const UINT id = *command;
    if (id == kCmdPronMenu) {
        m_state.menuChoice = 2;
        *command = kCmdPronunciation;
    } else if (id == kCmdWordMenu) {
        m_state.menuChoice = 3;
        *command = kCmdPronunciation;
    } else if (id == kCmdFormMenu) {
        m_state.menuChoice = 4;
        *command = kCmdReference;
    } else if (id > kFirstRuleSentence && id <= kFirstRuleSentence + kMaxRuleSentences) {
        // Command 1142 gives 5 and 1148 gives 11, the range in which HandedContext subtracts 4 to
        // get sub-items 1 to 7.
        m_state.menuChoice = static_cast<int>(id) - 1137;
        *command = kCmdPronunciation;
    }
}

// ---- drawing ----

void CEntraineDlg::Draw(const RECT* clip) {
    if (m_state.mode == kPronNone) return;
    // The base picture comes first, because everything after it is painted on top.
    CVueAvecReco::Draw(clip);
    DrawItemText(clip);
    if (g_pReco) g_pReco->DrawPanel(clip);
    CDibDC* buffer = GetBackBuffer();
    if (!buffer) return;
    POINT origin{m_nOriginX, m_nOriginY};
    m_attemptCurve.PaintCurve(buffer, &origin, clip);
    m_modelCurve.PaintCurve(buffer, &origin, clip);
    m_score.PaintScore(buffer, &origin, clip, GetBackground());
}

void CEntraineDlg::DrawItemText(const RECT* clip) {
    CDibDC* buffer = GetBackBuffer();
    if (!buffer || m_rcItemText.IsRectEmpty()) return;
    // Larger than the text's rectangle, so that damage to the frame around it also causes a
    // redraw. A null clip draws without this test.
    const CRect reach(m_rcItemText.left - 2, m_rcItemText.top - 2, m_rcItemText.right + 1, m_rcItemText.bottom + 1);
    CRect meet;
    if (clip && !meet.IntersectRect(reach, clip)) return;
    CRect r = m_rcItemText;
    r.OffsetRect(m_nOriginX, m_nOriginY);
    Draw3DFrame(buffer, r);
    buffer->FillSolidRect(&r, RGB(255, 255, 255));
    LOGFONTA base = TableFont(14).GetLogFontData();
    base.lfHeight = r.Height() - 3;
    base.lfWeight = 400;
    base.lfClipPrecision = 0x40;
    base.lfQuality = 1;
    base.lfPitchAndFamily = 0x31;
    base.lfFaceName[0] = 0;
    const int width = r.Width();
    const int oldMode = buffer->SetBkMode(TRANSPARENT);
    // Makes a font for one piece of text with the character width asked for, which stretches the
    // piece over the time it sounds.
    auto write = [&](int x, const CString& text, int charWidth, COLORREF colour) {
        LOGFONTA lf = base;
        lf.lfWidth = charWidth;
        CFont font;
        if (!font.CreateFontIndirect(&lf)) return;
        CFont* old = buffer->SelectObject(&font);
        buffer->SetTextColor(colour);
        buffer->TextOut(x, r.top + 1, text);
        // The font must be out of the buffer before it is destroyed at the end of this call.
        buffer->SelectObject(old);
    };
    constexpr COLORREF kBlue = RGB(0, 0, 255), kBlack = RGB(0, 0, 0);
    CBaseCours* course = Course();
    if (IsPhraseMode(m_state.mode) && course) {
        const WORD sentence = ItemSentence(m_state, ApplicationPronServices());
        if (course->HasWordTiming()) {
            CStringArray words;
            const int count = course->SplitWords(sentence, &words, nullptr);
            // Start and width of a word are computed for the width of the text field, so the words
            // stand where they sound. The selected word is blue.
            for (int i = 0; i < count && i < words.GetSize(); ++i)
                write(r.left + course->GetWordStart(width, sentence, i), words[i],
                      course->GetWordDuration(width, sentence, i), i == m_state.selectedWord ? kBlue : kBlack);
        } else {
            const CString text = course->GetSentenceText(sentence);
            // Without timing the width is shared out evenly: 400 pixels for 20 characters gives 20
            // each. The empty test also prevents a division by zero.
            if (!text.IsEmpty()) write(r.left, text, width / text.GetLength(), kBlack);
        }
    } else if (IsWordMode(m_state.mode) && WordIndexValid(m_state.glossaryIndex)) {
        const CMot& entry = g_Glossaire.m_words[static_cast<size_t>(m_state.glossaryIndex)];
        const CString text = g_Glossaire.GetMotText(m_state.glossaryIndex);
        const int n = std::max(1, text.GetLength());
        // The start is a share of 65535 and the character width is in thousandths of the field. In
        // 400 pixels, a start of 13107 gives 80 and a width of 50 gives 20. The wide type keeps
        // the product from overflowing.
        int start = static_cast<int>(static_cast<long long>(entry.timingStart) * width / 65535);
        int charWidth = entry.timingChar * width / 1000;
        int x = r.left + start;
        if (charWidth == 0) {
            // For entries without a usable width: the text gets at most a tenth of the field per
            // character and is centred. Five letters in 400 pixels from start 0 get min(80, 40) =
            // 40 each and begin at 100.
            charWidth = std::min((width - start) / n, width / 10);
            x = r.left + (width - charWidth * n) / 2;
        }
        write(x, text, charWidth, m_state.selectedWord == 0 ? kBlue : kBlack);
    }
    buffer->SetTextColor(kBlack);
    buffer->SetBkMode(oldMode);
}
