/*
 * Runs the options screen: a tab container holds one working copy of the settings that several
 * pages show, and the pages edit it through sliders, check boxes and radio buttons. Enter fills
 * the copy from g_Parametres; a page takes its values in Layout or Activate and gives them back in
 * StoreValues. OK first makes the current page store, then sends each open page the apply message,
 * which writes to g_Parametres and saves. That order matters, as ApplyValues reads the container's
 * copy. Some settings of a single page stay in that page until it applies them.
 */
#include "reference/options_screen.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/config/video_drivers.h"
#include "core/course/glossary.h"
#include "core/session/session_host.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "media/mixer_state.h"
#include "media/reco_front.h"
#include "platform/afx/message_map.h"
#include "platform/afx/win_thread.h"
#include "reference/option_controls.h"
#include "reference/options_lock.h"
#include "reference/options_rules.h"
#include "reference/options_tabs.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"

using namespace kestrova::reference;

namespace {

constexpr UINT kCommandOK = 10365, kCommandCancel = 10366;
constexpr UINT kCommandBackAlways = 3811;
constexpr UINT kTitleText = 10557;
// The same number also names the layout rectangle of the level bar, see CVueMesureBruit::Layout.
constexpr UINT kNoiseButton = 10360;
constexpr UINT kNoiseTimer = 50;
constexpr UINT kNoisePeriod = 200;
// Fifteen readings 200 ms apart take about 3 seconds; the tick after the last reading ends the
// measurement.
constexpr int kNoiseSamples = 15;
// A thumb's button id is its track's id plus 22, so track 10331 has thumb 10353. PressThumb relies
// on this one way and OnMouseMove the other, so the ids have to be changed in pairs.
constexpr UINT kThumbOffset = 22;
constexpr COLORREF kLabelGrey = RGB(160, 160, 160);
constexpr COLORREF kLabelBlack = RGB(0, 0, 0);
// The variant tells ticked from unticked, apart from the button's state, so a disabled box can
// still show its tick.
constexpr int kVariantOff = 1, kVariantOn = 2;

// Without a student record the event is dropped.
void SendTrackingEvent(const EvtSuivi& event) {
    if (CSuiviEleve* student = kestrova::session::GetSessionHost().StudentRecord()) student->OnEvent(event);
}

// The value travels in one byte; the callers pass switches and levels of at most 7.
template <class Event>
void SendParameterEvent(int value) {
    Event event;
    event.m_value = static_cast<BYTE>(value);
    SendTrackingEvent(event);
}

// Timing and MAIN TimingEnable from the screen's values, as every page applies them.
void ApplyTiming(const CVueOptions& options) {
    // Undoes TimingIndex: index 0 gives 2 and index 9 gives 20.
    g_Parametres.Timing = options.m_nTiming * 2 + 2;
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", options.m_bTimingEnabled ? 1 : 0);
}

// The volume is the screen's only when the program adapts the mixer; the
// loudspeaker is set from it in every case.
void ApplyVolume(const CVueOptions& options) {
    if (g_Parametres.GetAdaptMixer()) g_Parametres.Volume = VolumeShown(options.m_nVolume);
    // Needed when the line above did not run: the stored volume is then used, and it too must be
    // within 0..10 before it reaches the mixer.
    g_Parametres.Volume = VolumeShown(g_Parametres.Volume);
    g_Mixer.SetOutputVolume(static_cast<UINT>(g_Parametres.Volume));
}

// TRUE means voice answers are off; CVueOptionsDial keeps the opposite in m_bVoiceAnswers.
BOOL DialogModeStored() { return g_Parametres.GetProfileInt("EXERCISES", "DialogMode", 0) != 0; }

}  // namespace

// ---- CVueOptions ----

IMPLEMENT_DYNCREATE(CVueOptions, CVueAOnglet)

BEGIN_MESSAGE_MAP(CVueOptions, CVueAOnglet)
ON_COMMAND(kCommandOK, OnOK)
ON_COMMAND(kCommandCancel, OnCancel)
ON_COMMAND(kNoiseButton, OnMeasureNoise)
ON_COMMAND_RANGE(kOptionsTabReco, kOptionsTabDialogue, OnTabCommand)
END_MESSAGE_MAP()

CVueOptions::CVueOptions() : CVueAOnglet("Opt", kOptionsTabReco, kOptionsTabDialogue) {
    // The pages are given as runtime classes, so a page added here needs IMPLEMENT_DYNCREATE like
    // these three.
    m_TabClasses.Add(RUNTIME_CLASS(CVueOptionsReco));
    m_TabClasses.Add(RUNTIME_CLASS(CVueOptionsAudioVideo));
    m_TabClasses.Add(RUNTIME_CLASS(CVueOptionsDial));
}

// Loads the working copy from the settings, each value turned into the index or 0/1 switch its
// control uses. Edits given up by Cancel need no undoing in this copy, since the next Enter fills
// it again.
BOOL CVueOptions::Enter() {
    CVueAOnglet::Enter();
    m_nTiming = static_cast<short>(TimingIndex(g_Parametres.Timing));
    m_bTone = g_Parametres.ToneEnable ? 1 : 0;
    m_bReco = g_Parametres.RecoEnable ? 1 : 0;
    m_bTimingEnabled = g_Parametres.IsTimingEnabled() ? 1 : 0;
    // Speed is later added to the first of three radio ids, so it must stay within 0..2.
    m_nSpeed = static_cast<DWORD>(std::clamp(g_Parametres.Speed, 0, 2));
    const int volume = VolumeShown(g_Parametres.Volume);
    // The setting itself is corrected too, but written only when it was out of range.
    if (volume != g_Parametres.Volume) g_Parametres.Volume = volume;
    m_nVolume = static_cast<short>(volume);
    m_nAccept = static_cast<short>(AcceptIndex(g_Parametres.AcceptLevel));
    // Seven cells stand for dimensions 5..11; CVueOptionsAudioVideo::ApplyValues adds the 5 again.
    m_nCrossWord = static_cast<short>(g_Parametres.GetCrossWordDim() - 5);
    return TRUE;
}

// Keeps its own clone and frees the former one first, so the argument must not be the screen's
// present m_pContext. A null context leaves none stored and is handed to FirstOptionsTab as it is.
void CVueOptions::SetContext(CContexte* context) {
    delete m_pContext;
    m_pContext = context ? context->Clone() : nullptr;
    const int tab = FirstOptionsTab(context);
    // One less than CreateTab's result indexes m_Tabs; a result of 0 leaves -1, which OnOK and
    // OnMeasureNoise take as no current page.
    m_nCurrent = CreateTab(tab) - 1;
}

void CVueOptions::OnOK() {
    // SendMessage returns only after the page has copied its values, so the apply round below
    // finds them in this object. Other pages store through Deactivate.
    if (m_nCurrent >= 0 && m_Tabs[m_nCurrent] && m_Tabs[m_nCurrent]->m_hWnd)
        m_Tabs[m_nCurrent]->SendMessage(WM_OPTIONSSTORE, 0, 0);
    // Slots without a page or a window are skipped, so a tab that was never opened leaves its own
    // settings as they are. Several pages may write the same timing, volume or speed, with the
    // same result, since each takes it from this object.
    for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i)
        if (m_Tabs[i] && m_Tabs[i]->m_hWnd) m_Tabs[i]->SendMessage(WM_OPTIONSAPPLY, 0, 0);
    // Posted rather than sent, so this handler has returned before the main window acts on it.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCommandBackAlways, 0);
}

// Applies nothing: edits stay behind in the pages and the working copy.
void CVueOptions::OnCancel() {
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCommandBackAlways, 0);
}

void CVueOptions::OnMeasureNoise() {
    if (m_nCurrent < 0) return;
    // The audio and video page does not derive from CVueMesureBruit, so there the cast gives null
    // and the command is ignored.
    if (auto* page = dynamic_cast<CVueMesureBruit*>(m_Tabs[m_nCurrent])) page->OnMeasureNoise();
}

// ---- COptionPage ----

IMPLEMENT_DYNAMIC(COptionPage, CVueSprite)

BEGIN_MESSAGE_MAP(COptionPage, CVueSprite)
ON_MESSAGE(WM_OPTIONSSTORE, OnStoreValues)
ON_MESSAGE(WM_OPTIONSAPPLY, OnApplyValues)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

COptionPage::COptionPage() : COptionPage("") {}

COptionPage::COptionPage(LPCTSTR pageName) : CVueSprite(pageName, IDD_SCREEN_FORM) {
    m_labelFont.CreateCopy(TableFont(0));
}

COptionPage::~COptionPage() = default;

// Copies the page's values to the container, where the other pages and OK find them.
BOOL COptionPage::Deactivate() {
    StoreValues();
    return TRUE;
}

LRESULT COptionPage::OnStoreValues(WPARAM, LPARAM) {
    StoreValues();
    return 0;
}

LRESULT COptionPage::OnApplyValues(WPARAM, LPARAM) {
    ApplyValues();
    return 0;
}

CString COptionPage::GetTitle() { return GetUiText(kTitleText); }

// Hands out a new clone, while the page keeps its own object.
CContexte* COptionPage::GetContext() { return m_pContext ? m_pContext->Clone() : nullptr; }

// The clone is made before reset frees the old object, so even the page's own context may be
// passed.
void COptionPage::SetContext(CContexte* context) { m_pContext.reset(context ? context->Clone() : nullptr); }

void COptionPage::EnterViewStorage(StorageStack* screenFile) { screenFile->OpenStorage(GetName(), FALSE, TRUE); }

// Null when the parent screen is of another class; the pages then neither load, store nor apply
// shared values.
CVueOptions* COptionPage::Options() const { return DYNAMIC_DOWNCAST(CVueOptions, GetParentScreen()); }

void COptionPage::LoadPageScreen(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                                 int originY) {
    CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("Opt"));
    // Keeps the present indexes and adds zeros only where a slider has none, so m_values can be
    // indexed by any slider of the page.
    m_values.resize(m_sliders.size(), 0);
    if (out) *out = m_rcView;
}

// Also sets the text black, so a SetLabelGrey has to come after it, as in the Layout methods. An
// id without a text control is passed over.
void COptionPage::SetLabel(UINT window, UINT text) {
    if (auto* label = dynamic_cast<CFenTexte*>(GetControl(window))) {
        label->SetColors(kLabelBlack, CFenTexte::kNoColor);
        label->SetText(GetUiText(text), &m_labelFont, 0, TRUE, nullptr, TRUE, FALSE);
    }
}

void COptionPage::SetLabelGrey(UINT window, BOOL grey) {
    if (auto* label = dynamic_cast<CFenTexte*>(GetControl(window)))
        label->SetColors(grey ? kLabelGrey : kLabelBlack, CFenTexte::kNoColor);
}

void COptionPage::EnableControl(UINT id, BOOL enable) {
    if (CBoutonDeSprite* b = FindButton(id)) b->Enable(enable);
}

// A missing button counts as disabled.
BOOL COptionPage::IsButtonEnabled(UINT id) {
    CBoutonDeSprite* b = FindButton(id);
    return b && b->GetState() != CBoutonDeSprite::kDisabled;
}

// Changes just the tick and keeps the button's state, so a disabled button stays disabled. A
// button in state kNone is given kUp along with its tick.
void COptionPage::ShowCheck(UINT id, BOOL on) {
    CBoutonDeSprite* b = FindButton(id);
    if (!b) return;
    const int state = b->GetState() == CBoutonDeSprite::kNone ? CBoutonDeSprite::kUp : b->GetState();
    b->SetState(state, on ? kVariantOn : kVariantOff);
}

// The ids from first to last must be consecutive. A chosen id outside them, such as 0, leaves
// every button of the group unticked, which CVueOptionsAudioVideo::Activate uses.
void COptionPage::SelectRadio(UINT first, UINT last, UINT chosen) {
    for (UINT id = first; id <= last; ++id) ShowCheck(id, id == chosen);
}

// A press counts on the button's picture or on the label window with the same id. GetWindowRect
// gives screen coordinates, so the label's rectangle has to be converted before it is compared
// with the point.
BOOL COptionPage::IsPressOn(UINT id, CPoint point) {
    if (CBoutonDeSprite* b = FindButton(id); b && b->GetSprite()) {
        CRect r;
        b->GetSprite()->GetRect(&r, FALSE);
        if (r.PtInRect(point)) return TRUE;
    }
    if (CWnd* label = GetControl(id)) {
        CRect r;
        label->GetWindowRect(&r);
        ScreenToClient(&r);
        if (r.PtInRect(point)) return TRUE;
    }
    return FALSE;
}

// Zero means no hit, which lets the OnLButtonDown methods test and keep the id in a single
// condition; the ids must therefore be above 0.
UINT COptionPage::RadioUnder(UINT first, UINT last, CPoint point) {
    for (UINT id = first; id <= last; ++id)
        if (IsPressOn(id, point)) return id;
    return 0;
}

// Flips the tick and returns the new value for the caller to keep. The variant shown decides, not
// the page's member, so the two have to agree beforehand; the ShowCheck calls in Activate see to
// that.
BOOL COptionPage::ToggleCheck(UINT id) {
    CBoutonDeSprite* b = FindButton(id);
    if (!b) return FALSE;
    const BOOL on = b->m_nVariant != kVariantOn;
    Freeze();
    ShowCheck(id, on);
    Unfreeze();
    return on;
}

// Gives -1 for an id that is no slider of this page.
int COptionPage::SliderOf(UINT track) const {
    for (size_t i = 0; i < m_sliders.size(); ++i)
        if (m_sliders[i].track == track) return static_cast<int>(i);
    return -1;
}

CRect COptionPage::TrackRect(int slider) { return m_screenFile.GetLayoutRect(static_cast<int>(m_sliders[slider].track)); }

// Moves the thumb to the cell of the slider's current value. The picture may lie off its button's
// m_position, and that distance is measured first and kept: a picture at 103 for a button at 100
// goes to 143 when the button goes to 140.
void COptionPage::PlaceThumb(int slider) {
    CBoutonDeSprite* thumb = FindButton(m_sliders[slider].track + kThumbOffset);
    if (!thumb || !thumb->GetSprite()) return;
    const SliderTrack track{TrackRect(slider), m_sliders[slider].max};
    const POINT to = track.ThumbPosition(m_values[slider]);
    CSprite* picture = thumb->GetSprite();
    const int dx = picture->GetX() - thumb->m_position.x;
    const int dy = picture->GetY() - thumb->m_position.y;
    // PressTrack compares the pointer with this position, so it has to move along with the
    // picture.
    thumb->m_position = to;
    picture->MoveTo(to.x + dx, to.y + dy);
}

void COptionPage::PlaceThumbs() {
    m_values.resize(m_sliders.size(), 0);
    for (size_t i = 0; i < m_sliders.size(); ++i) PlaceThumb(static_cast<int>(i));
}

int COptionPage::AcceptMini() const { return g_Parametres.AcceptLevelMini; }

// Starts a drag when the thumb's picture is hit, without changing the value yet; OnMouseMove then
// finds the slider again from m_nDragThumb.
BOOL COptionPage::PressThumb(int slider, CPoint point) {
    const UINT id = m_sliders[slider].track + kThumbOffset;
    CSprite* picture = FindSprite(id);
    if (!picture) return FALSE;
    CRect r;
    picture->GetRect(&r, FALSE);
    if (!r.PtInRect(point)) return FALSE;
    m_nDragThumb = id;
    m_bDragging = 1;
    return TRUE;
}

// Answers TRUE for a press anywhere within the track, even when the step is refused or the thumb
// is missing, so that the caller looks no further.
BOOL COptionPage::PressTrack(int slider, CPoint point) {
    const CRect rect = TrackRect(slider);
    if (!rect.PtInRect(point)) return FALSE;
    CBoutonDeSprite* thumb = FindButton(m_sliders[slider].track + kThumbOffset);
    if (!thumb) return TRUE;
    const SliderTrack track{rect, m_sliders[slider].max};
    // Acceptance sliders pass the lowest level allowed; 0 switches that limit off for the others.
    const auto next = StepTowards(track, m_values[slider], thumb->m_position.x, point,
                                  m_sliders[slider].acceptance ? AcceptMini() : 0);
    if (next) {
        m_values[slider] = static_cast<WORD>(*next);
        Freeze();
        PlaceThumb(slider);
        Unfreeze();
    }
    return TRUE;
}

// During a drag the base class is not told of the movement, and the value follows the pointer from
// cell to cell.
void COptionPage::OnMouseMove(UINT flags, CPoint point) {
    if (!m_bDragging) {
        CVueSprite::OnMouseMove(flags, point);
        return;
    }
    // Goes back from thumb to track id, for example 10353 - 22 = 10331, the timing track.
    const int slider = SliderOf(m_nDragThumb - kThumbOffset);
    if (slider < 0) return;
    const SliderTrack track{TrackRect(slider), m_sliders[slider].max};
    const auto index = DragIndex(track, point, m_sliders[slider].acceptance ? AcceptMini() : 0);
    // At or beyond the left edge there is no index, so the last value stands.
    if (!index) return;
    m_values[slider] = static_cast<WORD>(*index);
    Freeze();
    PlaceThumb(slider);
    Unfreeze();
}

// Ends a drag without telling the base class, which was not given the press that began it either.
void COptionPage::OnLButtonUp(UINT flags, CPoint point) {
    if (m_bDragging) {
        m_bDragging = 0;
        return;
    }
    CVueSprite::OnLButtonUp(flags, point);
}

// ---- CVueMesureBruit ----

IMPLEMENT_DYNCREATE(CVueMesureBruit, COptionPage)

BEGIN_MESSAGE_MAP(CVueMesureBruit, COptionPage)
ON_COMMAND(kNoiseButton, OnMeasureNoise)
ON_WM_TIMER()
END_MESSAGE_MAP()

CVueMesureBruit::CVueMesureBruit() : CVueMesureBruit("") { m_strScreen.Empty(); }

CVueMesureBruit::CVueMesureBruit(LPCTSTR pageName) : COptionPage(pageName) {}

CVueMesureBruit::~CVueMesureBruit() = default;

// Loads the screen file named by m_strScreen, unlike LoadPageScreen, then prepares the
// measurement: the bar takes the layout rectangle of the noise button's id, and the button is
// usable only if the recogniser exists and its engine is idle.
void CVueMesureBruit::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                             int originY) {
    CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName(m_strScreen));
    m_values.resize(m_sliders.size(), 0);
    m_rcBar = m_screenFile.GetLayoutRect(static_cast<int>(kNoiseButton));
    EnableControl(kNoiseButton, g_pReco && g_pReco->IsEngineIdle());
    if (out) *out = m_rcView;
}

BOOL CVueMesureBruit::Activate() { return TRUE; }

// Stores first, then ends a running measurement, so that the timer and the acquisition do not go
// on after the page is left.
BOOL CVueMesureBruit::Deactivate() {
    COptionPage::Deactivate();
    StopMeasure();
    return TRUE;
}

// Does nothing when no timer runs, so Deactivate can call it without asking. Setting the level to
// 0 makes Draw leave the bar out, and the dirty rectangle has the old one painted over.
void CVueMesureBruit::StopMeasure() {
    if (!m_nTimer) return;
    KillTimer(m_nTimer);
    if (g_pReco) g_pReco->StopAcquisition();
    m_nLevel = 0;
    m_nTimer = 0;
    AddDirtyRect(&m_rcBar);
    EnableControl(kNoiseButton, TRUE);
}

// While a measurement runs, or when the acquisition does not start, nothing changes. m_nTimer
// doubles as the running flag, and OnTimer takes the readings.
void CVueMesureBruit::OnMeasureNoise() {
    if (m_nTimer) return;
    if (!g_pReco || !g_pReco->StartAcquisition()) return;
    m_nSamples = 0;
    EnableControl(kNoiseButton, FALSE);
    m_nTimer = SetTimer(kNoiseTimer, kNoisePeriod, nullptr);
}

void CVueMesureBruit::OnTimer(UINT_PTR id) {
    if (id == kNoiseTimer && m_nTimer) {
        // Ticks 1 to 15 each take a reading; tick 16 finds the count full and stops, so the last
        // reading stays visible for one more period.
        if (m_nSamples >= kNoiseSamples) {
            StopMeasure();
        } else {
            const int level = g_pReco ? g_pReco->GetSignalLevel() : 0;
            // A negative reading would turn into a huge unsigned level and fill the bar, so it is
            // raised to 0, which draws none.
            m_nLevel = static_cast<DWORD>(std::max(level, 0));
            AddDirtyRect(&m_rcBar);
            ++m_nSamples;
        }
        Refresh(nullptr);
    }
    CVueSprite::OnTimer(id);
}

void CVueMesureBruit::Draw(const RECT* clip) {
    // The page is drawn first, as the bar lies on top of it.
    CVueSprite::Draw(clip);
    CDibDC* buffer = GetBackBuffer();
    if (!buffer || m_nLevel == 0) return;
    const NoiseBar bar = MeasureNoiseBar(m_rcBar, m_nLevel);
    // A level of 1..149 becomes 150 here, which gives a bar of no width.
    m_nLevel = bar.level;
    CRect fill(bar.fill);
    // MeasureNoiseBar works in page coordinates, while the buffer has an origin of its own.
    fill.OffsetRect(GetBufferOrigin());
    buffer->FillSolidRect(&fill, bar.colour);
}

// ---- CVueOptionsReco ----

namespace {
constexpr UINT kCheckReco = 10356, kCheckTiming = 10357, kCheckTone = 10290, kCheckImageWord = 10294;
constexpr UINT kRadioPictures = 10297, kRadioPicturesLast = 10299;
constexpr UINT kTrackCrossWord = 10330, kTrackTiming = 10331, kTrackVolume = 10332, kTrackAccept = 10333;
// The recognition page's acceptance slider has the track the other pages give the volume.
constexpr UINT kTrackRecoAccept = 10332;
// Each is its track's id plus kThumbOffset. kThumbSecond belongs to track 10332, so it moves the
// acceptance on the recognition page and the volume on the other two.
constexpr UINT kThumbCrossWord = 10352, kThumbTiming = 10353, kThumbSecond = 10354, kThumbAccept = 10355;
// Within a radio group the ids run on without a gap, as the value kept is the chosen id less the
// first one.
constexpr UINT kRadioSpeed = 10349, kRadioSpeedLast = 10351;
constexpr UINT kRadioDictation = 10335, kRadioDictationLast = 10336;
constexpr UINT kRadioCrossWord = 10337, kRadioCrossWordLast = 10338;
constexpr UINT kCheckQcm = 10342, kRadioWrong = 10345, kRadioWrongLast = 10348;
constexpr UINT kCheckSubtitles = 10339, kRadioVideo = 10340, kRadioVideoLast = 10341;
}  // namespace

// The thumb is usable only while timing is on and the page is unlocked, but the check shows the
// value either way.
void COptionPage::ShowTiming() {
    EnableControl(kThumbTiming, !m_bLocked && m_bTimingEnabled);
    ShowCheck(kCheckTiming, m_bTimingEnabled);
}

// Looks at no lock itself; the three OnLButtonDown methods call it only after they have returned
// for a locked page.
BOOL COptionPage::PressTimingCheck(CPoint point) {
    if (!IsPressOn(kCheckTiming, point)) return FALSE;
    m_bTimingEnabled = ToggleCheck(kCheckTiming) ? 1 : 0;
    EnableControl(kThumbTiming, m_bTimingEnabled);
    return TRUE;
}

IMPLEMENT_DYNCREATE(CVueOptionsReco, CVueMesureBruit)

BEGIN_MESSAGE_MAP(CVueOptionsReco, CVueMesureBruit)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CVueOptionsReco::CVueOptionsReco() : CVueMesureBruit("OptRe") {
    // Each entry gives the track id, the largest index and whether the acceptance limit applies.
    // The position in the list is the index used for m_values and in the press calls, so here 0 is
    // timing and 1 acceptance.
    m_sliders = {{kTrackTiming, 9, false}, {kTrackRecoAccept, 6, true}};
    m_values.assign(m_sliders.size(), 0);
    m_nDragThumb = kThumbTiming;
}

BOOL CVueOptionsReco::Enter() {
    CVueSprite::Enter();
    m_bImageWordMode = g_Parametres.GetImageWordMode() ? 1 : 0;
    // Settings 2..4 become 0..2 for the three radio buttons; ApplyValues adds the 2 again.
    m_nPictureCount = static_cast<DWORD>(g_Parametres.GetImageWordNbActif() - 2);
    m_bLocked = IsOptionsLocked();
    m_bDragging = 0;
    m_nDragThumb = kThumbTiming;
    return TRUE;
}

void CVueOptionsReco::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                             int originY) {
    CVueMesureBruit::Layout(out, buffer, left, top, right, bottom, originX, originY);
    if (CVueOptions* options = Options()) {
        m_values[0] = static_cast<WORD>(options->m_nTiming);
        m_values[1] = static_cast<WORD>(options->m_nAccept);
    }
    SetLabel(kCheckReco, 10367);
    SetLabel(kCheckTiming, 10325);
    SetLabel(kCheckTone, 10289);
    SetLabel(kCheckImageWord, 10294);
    SetLabel(kNoiseButton, 10360);
    SetLabel(10326, 10327);
    SetLabel(10306, 10306);
    SetLabel(10307, 10307);
    m_bLocked = IsOptionsLocked();
    if (m_bLocked) {
        for (UINT id : {kCheckTiming, kCheckReco, kCheckImageWord, kRadioPictures, kRadioPictures + 1, kRadioPicturesLast})
            EnableControl(id, FALSE);
        // Has to follow the SetLabel calls above, which would turn these labels black again.
        for (UINT id : {kNoiseButton, kCheckTone, 10307u}) SetLabelGrey(id, TRUE);
    }
    if (out) *out = m_rcView;
}

// Tone, noise measurement, acceptance and image words depend on recognition and are disabled
// together when it is off or the page is locked. The image word tick is redrawn too, because
// switching recognition off changes its value.
void CVueOptionsReco::ShowRecoDependants() {
    const BOOL on = m_bReco && !m_bLocked;
    for (UINT id : {10326u, kCheckTone, kNoiseButton, kCheckImageWord}) SetLabelGrey(id, !on);
    for (UINT id : {kCheckTone, kNoiseButton, kThumbSecond, kCheckImageWord}) EnableControl(id, on);
    ShowCheck(kCheckImageWord, m_bImageWordMode);
}

BOOL CVueOptionsReco::Activate() {
    Freeze();
    if (CVueOptions* options = Options()) {
        // Read again although Layout did so, because another page may have stored newer values
        // since.
        m_values[0] = static_cast<WORD>(options->m_nTiming);
        m_values[1] = static_cast<WORD>(options->m_nAccept);
        m_bTimingEnabled = options->m_bTimingEnabled;
        m_bTone = options->m_bTone;
        m_bReco = options->m_bReco;
    }
    PlaceThumbs();
    ShowTiming();
    ShowCheck(kCheckTone, m_bTone);
    ShowCheck(kCheckReco, m_bReco);
    // Has to come before ShowRecoDependants, which draws this tick.
    if (!m_bReco || m_bLocked) m_bImageWordMode = 1;
    ShowRecoDependants();
    SelectRadio(kRadioPictures, kRadioPicturesLast, kRadioPictures + m_nPictureCount);
    Unfreeze();
    return TRUE;
}

void CVueOptionsReco::OnLButtonDown(UINT flags, CPoint point) {
    // No slider here works under the lock, as this page has no volume.
    if (m_bLocked) {
        CVueSprite::OnLButtonDown(flags, point);
        return;
    }
    // Thumbs are asked before tracks: a press on a thumb can also lie inside its track and would
    // otherwise move it one cell instead of starting a drag.
    if ((m_bTimingEnabled && PressThumb(0, point)) || (m_bReco && PressThumb(1, point))) return;
    if ((m_bTimingEnabled && PressTrack(0, point)) || (m_bReco && PressTrack(1, point))) return;
    if (PressTimingCheck(point)) return;
    if (IsPressOn(kCheckReco, point)) {
        m_bReco = ToggleCheck(kCheckReco) ? 1 : 0;
        // Same rule as in Activate: without recognition the mode is 1. Switching recognition on
        // again keeps that 1 until the image word check is pressed.
        if (!m_bReco) m_bImageWordMode = 1;
        Freeze();
        ShowRecoDependants();
        Unfreeze();
        return;
    }
    if (m_bReco && IsPressOn(kCheckTone, point)) {
        m_bTone = ToggleCheck(kCheckTone) ? 1 : 0;
        return;
    }
    if (m_bReco && IsPressOn(kCheckImageWord, point)) {
        m_bImageWordMode = ToggleCheck(kCheckImageWord) ? 1 : 0;
        return;
    }
    // Only the picture counts as a hit here, not the label as in RadioUnder.
    for (UINT id = kRadioPictures; id <= kRadioPicturesLast; ++id) {
        CSprite* picture = FindSprite(id);
        CRect r;
        if (!picture) continue;
        picture->GetRect(&r, FALSE);
        if (!r.PtInRect(point)) continue;
        Freeze();
        SelectRadio(kRadioPictures, kRadioPicturesLast, id);
        Unfreeze();
        m_nPictureCount = id - kRadioPictures;
        return;
    }
    CVueSprite::OnLButtonDown(flags, point);
}

// Image word mode and picture count are not shared, so they stay in the page until ApplyValues.
void CVueOptionsReco::StoreValues() {
    CVueOptions* options = Options();
    if (!options) return;
    options->m_nTiming = static_cast<short>(m_values[0]);
    options->m_nAccept = static_cast<short>(m_values[1]);
    options->m_bTimingEnabled = m_bTimingEnabled;
    options->m_bTone = m_bTone;
    options->m_bReco = m_bReco;
}

void CVueOptionsReco::ApplyValues() {
    CVueOptions* options = Options();
    if (!options) return;
    // Compared before the assignments, here and further down, overwrite the setting, so the event
    // is sent only when the switch has changed.
    if (m_bReco != (g_Parametres.RecoEnable ? 1 : 0)) {
        g_Parametres.RecoEnable = m_bReco;
        SendParameterEvent<EvtActivationRecoExo>(m_bReco);
    }
    if (m_values[1] + 1 != g_Parametres.AcceptLevel) {
        // The level written can differ from index + 1: index 1 with a minimum of 3 gives level 3,
        // and the event reports that 3.
        g_Parametres.AcceptLevel = AppliedAcceptLevel(options->m_nAccept, g_Parametres.AcceptLevelMini);
        SendParameterEvent<EvtSeuil>(g_Parametres.AcceptLevel);
    }
    ApplyTiming(*options);
    g_Parametres.ToneEnable = options->m_bTone;
    g_Parametres.RecoEnable = options->m_bReco;
    g_Parametres.WriteProfileBool("EXERCISES", "ImageWordMode", m_bImageWordMode ? TRUE : FALSE);
    g_Parametres.WriteProfileInt("EXERCISES", "ImageWordNbActif", static_cast<int>(m_nPictureCount) + 2);
    // Saved last, once all the values above are in place.
    g_Parametres.SaveSettings();
}

// ---- CVueOptionsAudioVideo ----

IMPLEMENT_DYNCREATE(CVueOptionsAudioVideo, COptionPage)

BEGIN_MESSAGE_MAP(CVueOptionsAudioVideo, COptionPage)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CVueOptionsAudioVideo::CVueOptionsAudioVideo() : COptionPage("OptAV") {
    // Position 0 is the crossword dimension, 1 timing and 2 volume, an order that StoreValues and
    // OnLButtonDown count on. A maximum of 10 gives eleven volume cells, 0..10.
    m_sliders = {{kTrackCrossWord, 6, false}, {kTrackTiming, 9, false}, {kTrackVolume, 10, false}};
    m_values.assign(m_sliders.size(), 0);
    m_nDragThumb = kThumbCrossWord;
}

BOOL CVueOptionsAudioVideo::Enter() {
    CVueSprite::Enter();
    // Both modes are held to 0 or 1, so that adding one to its first radio id stays inside a group
    // of two.
    m_nCrossWordMode = static_cast<DWORD>(ModeValue(g_Parametres.GetProfileInt("EXERCISES", "CrossWordMode", 0)));
    m_nDictationMode = static_cast<DWORD>(ModeValue(g_Parametres.GetProfileInt("EXERCISES", "DictationMode", 0)));
    m_bLocked = IsOptionsLocked();
    return TRUE;
}

void CVueOptionsAudioVideo::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                                   int originY) {
    LoadPageScreen(out, buffer, left, top, right, bottom, originX, originY);
    if (CVueOptions* options = Options()) {
        m_values[0] = static_cast<WORD>(options->m_nCrossWord);
        m_values[1] = static_cast<WORD>(options->m_nTiming);
        m_values[2] = static_cast<WORD>(options->m_nVolume);
        m_nSpeed = options->m_nSpeed;
        m_bTimingEnabled = options->m_bTimingEnabled;
    }
    SetLabel(kCheckTiming, 10325);
    SetLabel(kRadioSpeed, 10370);
    SetLabel(kRadioSpeed + 1, 10371);
    SetLabel(kRadioSpeedLast, 10372);
    SetLabel(kRadioDictation, 10334);
    SetLabel(kRadioDictationLast, 10336);
    SetLabel(kRadioCrossWord, 10337);
    SetLabel(kRadioCrossWordLast, 10338);
    for (UINT id : {10362u, 10326u, 10310u, 10312u, 10313u}) SetLabel(id, id);
    // The volume thumb is not in the list because it stays usable under the lock. The timing thumb
    // is settled by ShowTiming and the crossword mode buttons by Activate.
    if (m_bLocked) {
        for (UINT id : {kCheckTiming, kThumbCrossWord, kRadioSpeed, kRadioSpeed + 1, kRadioSpeedLast, kRadioDictation,
                        kRadioDictationLast})
            EnableControl(id, FALSE);
        for (UINT id : {10312u, kRadioCrossWord, kRadioCrossWordLast, kRadioDictation, kRadioDictationLast, kRadioSpeed,
                        kRadioSpeed + 1, kRadioSpeedLast})
            SetLabelGrey(id, TRUE);
    }
    if (out) *out = m_rcView;
}

BOOL CVueOptionsAudioVideo::Activate() {
    Freeze();
    PlaceThumbs();
    ShowTiming();
    SelectRadio(kRadioSpeed, kRadioSpeedLast, kRadioSpeed + m_nSpeed);
    const DWORD kind = g_Glossaire.m_state;
    // Crossword mode can be chosen only in state 2 and unlocked. Otherwise both buttons are first
    // unticked and disabled; state 1 then forces mode 1, so 10338 is ticked, state 0 leaves both
    // unticked, and a locked state 2 shows the mode it had.
    if (kind != 2 || m_bLocked) {
        SetLabelGrey(kRadioCrossWord, TRUE);
        SetLabelGrey(kRadioCrossWordLast, TRUE);
        SelectRadio(kRadioCrossWord, kRadioCrossWordLast, 0);
        EnableControl(kRadioCrossWord, FALSE);
        EnableControl(kRadioCrossWordLast, FALSE);
        if (kind == 1) m_nCrossWordMode = 1;
    }
    if (kind != 0) SelectRadio(kRadioCrossWord, kRadioCrossWordLast, kRadioCrossWord + m_nCrossWordMode);
    SelectRadio(kRadioDictation, kRadioDictationLast, kRadioDictation + m_nDictationMode);
    Unfreeze();
    return TRUE;
}

void CVueOptionsAudioVideo::OnLButtonDown(UINT flags, CPoint point) {
    const BOOL timing = m_bTimingEnabled && !m_bLocked;
    // Index 2, the volume, is tested without regard to the lock, and for that reason the locked
    // case returns only after the sliders.
    if ((!m_bLocked && PressThumb(0, point)) || (timing && PressThumb(1, point)) || PressThumb(2, point)) return;
    if ((!m_bLocked && PressTrack(0, point)) || (timing && PressTrack(1, point)) || PressTrack(2, point)) return;
    if (m_bLocked) {
        CVueSprite::OnLButtonDown(flags, point);
        return;
    }
    if (PressTimingCheck(point)) return;
    Freeze();
    // A flag instead of early returns, so that Unfreeze matches Freeze on each path and the base
    // class gets an unhandled press after it.
    BOOL handled = TRUE;
    if (const UINT speed = RadioUnder(kRadioSpeed, kRadioSpeedLast, point)) {
        SelectRadio(kRadioSpeed, kRadioSpeedLast, speed);
        m_nSpeed = speed - kRadioSpeed;
    } else if (const UINT dictation = RadioUnder(kRadioDictation, kRadioDictationLast, point)) {
        SelectRadio(kRadioDictation, kRadioDictationLast, dictation);
        m_nDictationMode = dictation - kRadioDictation;
    } else if (const UINT mode = g_Glossaire.m_state == 2 ? RadioUnder(kRadioCrossWord, kRadioCrossWordLast, point) : 0) {
        SelectRadio(kRadioCrossWord, kRadioCrossWordLast, mode);
        m_nCrossWordMode = mode - kRadioCrossWord;
    } else {
        handled = FALSE;
    }
    Unfreeze();
    if (!handled) CVueSprite::OnLButtonDown(flags, point);
}

void CVueOptionsAudioVideo::StoreValues() {
    CVueOptions* options = Options();
    if (!options) return;
    options->m_nTiming = static_cast<short>(m_values[1]);
    options->m_bTimingEnabled = m_bTimingEnabled;
    options->m_nVolume = static_cast<short>(m_values[2]);
    options->m_nSpeed = m_nSpeed;
    options->m_nCrossWord = static_cast<short>(m_values[0]);
}

void CVueOptionsAudioVideo::ApplyValues() {
    CVueOptions* options = Options();
    if (!options) return;
    g_Parametres.Speed = static_cast<int>(options->m_nSpeed);
    ApplyVolume(*options);
    ApplyTiming(*options);
    // The modes and the dimension are taken from the page itself, as no other page edits them;
    // speed, volume and timing above come from the container.
    g_Parametres.WriteProfileInt("EXERCISES", "CrossWordMode", static_cast<int>(m_nCrossWordMode));
    g_Parametres.WriteProfileInt("EXERCISES", "DictationMode", static_cast<int>(m_nDictationMode));
    g_Parametres.WriteProfileInt("EXERCISES", "CrossWordDim", m_values[0] + 5);
    g_Parametres.SaveSettings();
}

// ---- CVueOptionsDial ----

IMPLEMENT_DYNCREATE(CVueOptionsDial, CVueMesureBruit)

BEGIN_MESSAGE_MAP(CVueOptionsDial, CVueMesureBruit)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CVueOptionsDial::CVueOptionsDial() : CVueMesureBruit("OptDl") {
    // This page has both volume and acceptance, so acceptance takes track 10333 at position 2,
    // whereas the recognition page has it on 10332 at position 1.
    m_sliders = {{kTrackTiming, 9, false}, {kTrackVolume, 10, false}, {kTrackAccept, 6, true}};
    m_values.assign(m_sliders.size(), 0);
    m_nDragThumb = kThumbTiming;
}

BOOL CVueOptionsDial::Enter() {
    CVueSprite::Enter();
    m_bLocked = IsOptionsLocked();
    m_bSubtitles = g_Parametres.GetProfileBool("EXERCISES", "SubTitleEnable", TRUE) ? 1 : 0;
    m_bVoiceAnswers = DialogModeStored() ? 0 : 1;
    // The default 0 is raised to 1, which is index 0, so the first radio button is chosen.
    m_nWrongAnswers = static_cast<DWORD>(WrongAnswerIndex(g_Parametres.GetProfileInt("EXERCISES", "DialogNbFalse", 0)));
    m_bQcm = g_Parametres.GetProfileBool("EXERCISES", "DialogQCMEnable", FALSE) ? 1 : 0;
    // Taken as possible until Activate finds no driver installed.
    m_bVideoChoice = 1;
    m_bDragging = 0;
    m_nDragThumb = kThumbTiming;
    return TRUE;
}

void CVueOptionsDial::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                             int originY) {
    CVueMesureBruit::Layout(out, buffer, left, top, right, bottom, originX, originY);
    if (CVueOptions* options = Options()) {
        m_values[0] = static_cast<WORD>(options->m_nTiming);
        m_values[1] = static_cast<WORD>(options->m_nVolume);
        m_values[2] = static_cast<WORD>(options->m_nAccept);
        m_bTone = options->m_bTone;
        m_nSpeed = options->m_nSpeed;
        m_bTimingEnabled = options->m_bTimingEnabled;
    }
    // Voice answers in dialogues: a text of its own, the recognition page's
    // 10367 names the exercises' switch.
    SetLabel(kCheckReco, 10368);
    SetLabel(kCheckTone, 10289);
    SetLabel(kNoiseButton, 10360);
    SetLabel(kCheckTiming, 10325);
    SetLabel(kRadioSpeed, 10370);
    SetLabel(kRadioSpeed + 1, 10371);
    SetLabel(kRadioSpeedLast, 10372);
    SetLabel(kCheckQcm, 10342);
    SetLabel(kCheckSubtitles, 10339);
    SetLabel(kRadioVideo, 10374);
    SetLabel(kRadioVideoLast, 10375);
    for (UINT id : {10362u, 10326u, 10327u, 10321u, 10314u}) SetLabel(id, id);
    if (m_bLocked) {
        // The volume is left out on purpose of the lock's rule, and the acceptance thumb and wrong
        // answer buttons are left to ShowVoiceGroup and ShowQcmGroup.
        for (UINT id : {kCheckTiming, kCheckReco, kCheckQcm, kCheckSubtitles, kRadioVideo, kRadioVideoLast, kNoiseButton,
                        kCheckTone, kRadioSpeed, kRadioSpeed + 1, kRadioSpeedLast})
            EnableControl(id, FALSE);
        for (UINT id : {10327u, kNoiseButton, kCheckTone, 10321u, kCheckSubtitles, kRadioVideo, kRadioVideoLast,
                        kRadioSpeed, kRadioSpeed + 1, kRadioSpeedLast})
            SetLabelGrey(id, TRUE);
    }
    if (out) *out = m_rcView;
}

// Called from Activate and again when the voice check is pressed, so it works in both directions:
// labels and controls come back as well as go grey.
void CVueOptionsDial::ShowVoiceGroup() {
    const BOOL on = m_bVoiceAnswers && !m_bLocked;
    for (UINT id : {kCheckTone, 10327u, kNoiseButton}) SetLabelGrey(id, !on);
    for (UINT id : {kCheckTone, kNoiseButton, kThumbAccept}) EnableControl(id, on);
}

// Only usability changes; the chosen number of wrong answers stays ticked and can be edited again
// once the check is set.
void CVueOptionsDial::ShowQcmGroup() {
    const BOOL on = m_bQcm && !m_bLocked;
    SetLabelGrey(10321, !on);
    for (UINT id = kRadioWrong; id <= kRadioWrongLast; ++id) EnableControl(id, on);
}

BOOL CVueOptionsDial::Activate() {
    Freeze();
    PlaceThumbs();
    ShowTiming();
    ShowVoiceGroup();
    ShowQcmGroup();
    ShowCheck(kCheckQcm, m_bQcm);
    ShowCheck(kCheckReco, m_bVoiceAnswers);
    ShowCheck(kCheckTone, m_bTone);
    ShowCheck(kCheckSubtitles, m_bSubtitles);
    SelectRadio(kRadioWrong, kRadioWrongLast, kRadioWrong + m_nWrongAnswers);
    SelectRadio(kRadioSpeed, kRadioSpeedLast, kRadioSpeed + m_nSpeed);
    // Reduced to 0 or 1, the offset of one of the two video buttons.
    m_nVideoType = static_cast<DWORD>(ModeValue(g_Parametres.VideoType));
    // Made usable first, since an earlier Activate may have disabled it for want of a driver.
    EnableControl(kRadioVideoLast, TRUE);
    SetLabelGrey(kRadioVideoLast, FALSE);
    CStringArray drivers;
    EnumVideoDrivers(nullptr, &drivers);
    // With no driver the settings are changed at once, without waiting for OK. m_bVideoChoice goes
    // to 0, which stops both presses on the video buttons and the driver choice in ApplyValues.
    if (drivers.GetSize() == 0) {
        m_nVideoType = 0;
        g_Parametres.VideoType = 0;
        g_Parametres.SetVideoDriver("AVIVIDEO");
        EnableControl(kRadioVideoLast, FALSE);
        SetLabelGrey(kRadioVideoLast, TRUE);
        m_bVideoChoice = 0;
    }
    // Comes after the driver check so that the lock wins over the enabling above.
    if (m_bLocked) {
        EnableControl(kRadioVideo, FALSE);
        EnableControl(kRadioVideoLast, FALSE);
        SetLabelGrey(kRadioVideo, TRUE);
        SetLabelGrey(kRadioVideoLast, TRUE);
    }
    // Ticked only now, when m_nVideoType has its final value.
    SelectRadio(kRadioVideo, kRadioVideoLast, kRadioVideo + m_nVideoType);
    Unfreeze();
    return TRUE;
}

void CVueOptionsDial::OnLButtonDown(UINT flags, CPoint point) {
    const BOOL timing = m_bTimingEnabled && !m_bLocked;
    const BOOL voice = m_bVoiceAnswers && !m_bLocked;
    // The timing and acceptance sliders follow their own switches and the lock; the volume, index
    // 1, follows neither.
    if ((timing && PressThumb(0, point)) || PressThumb(1, point) || (voice && PressThumb(2, point))) return;
    if ((timing && PressTrack(0, point)) || PressTrack(1, point) || (voice && PressTrack(2, point))) return;
    if (m_bLocked) {
        CVueSprite::OnLButtonDown(flags, point);
        return;
    }
    if (PressTimingCheck(point)) return;
    Freeze();
    BOOL handled = TRUE;
    if (const UINT speed = RadioUnder(kRadioSpeed, kRadioSpeedLast, point)) {
        SelectRadio(kRadioSpeed, kRadioSpeedLast, speed);
        m_nSpeed = speed - kRadioSpeed;
    } else if (IsPressOn(kCheckQcm, point)) {
        m_bQcm = ToggleCheck(kCheckQcm) ? 1 : 0;
        ShowQcmGroup();
    } else if (const UINT wrong = m_bQcm ? RadioUnder(kRadioWrong, kRadioWrongLast, point) : 0) {
        // Reached only while m_bQcm is set, in step with the buttons that ShowQcmGroup enables.
        SelectRadio(kRadioWrong, kRadioWrongLast, wrong);
        m_nWrongAnswers = wrong - kRadioWrong;
    } else if (IsPressOn(kCheckReco, point)) {
        // On this page kCheckReco switches voice answers, not the container's m_bReco.
        m_bVoiceAnswers = ToggleCheck(kCheckReco) ? 1 : 0;
        ShowVoiceGroup();
    } else if (m_bVoiceAnswers && IsPressOn(kCheckTone, point)) {
        m_bTone = ToggleCheck(kCheckTone) ? 1 : 0;
    } else if (IsPressOn(kCheckSubtitles, point)) {
        m_bSubtitles = ToggleCheck(kCheckSubtitles) ? 1 : 0;
    } else if (const UINT video = m_bVideoChoice ? RadioUnder(kRadioVideo, kRadioVideoLast, point) : 0) {
        SelectRadio(kRadioVideo, kRadioVideoLast, video);
        m_nVideoType = video - kRadioVideo;
    } else {
        handled = FALSE;
    }
    Unfreeze();
    if (!handled) CVueSprite::OnLButtonDown(flags, point);
}

// Voice answers, subtitles, wrong answers and the video choice concern this page alone and wait
// for ApplyValues.
void CVueOptionsDial::StoreValues() {
    CVueOptions* options = Options();
    if (!options) return;
    options->m_nTiming = static_cast<short>(m_values[0]);
    options->m_nVolume = static_cast<short>(m_values[1]);
    options->m_nAccept = static_cast<short>(m_values[2]);
    options->m_nSpeed = m_nSpeed;
    options->m_bTone = m_bTone;
    options->m_bTimingEnabled = m_bTimingEnabled;
}

void CVueOptionsDial::ApplyValues() {
    CVueOptions* options = Options();
    if (!options) return;
    // The index plus 1 is the level asked for; when it equals the setting, both the write and the
    // event are skipped.
    if (options->m_nAccept + 1 != g_Parametres.AcceptLevel) {
        g_Parametres.AcceptLevel = AppliedAcceptLevel(options->m_nAccept, g_Parametres.AcceptLevelMini);
        SendParameterEvent<EvtSeuil>(g_Parametres.AcceptLevel);
    }
    const int mode = m_bVoiceAnswers ? 0 : 1;
    // Both sides are reduced to true or false, so a stored 2 equals mode 1 and causes neither a
    // write nor an event.
    if ((mode != 0) != (DialogModeStored() != 0)) {
        g_Parametres.WriteProfileInt("EXERCISES", "DialogMode", mode);
        // Reports DialogMode as just written, so here 1 tells that voice answers were switched
        // off.
        SendParameterEvent<EvtActivationReco>(g_Parametres.GetProfileInt("EXERCISES", "DialogMode", 0));
    }
    ApplyTiming(*options);
    ApplyVolume(*options);
    g_Parametres.ToneEnable = options->m_bTone;
    g_Parametres.Speed = static_cast<int>(options->m_nSpeed);
    // Undoes WrongAnswerIndex, so index 0..3 is stored as 1..4.
    g_Parametres.WriteProfileInt("EXERCISES", "DialogNbFalse", static_cast<int>(m_nWrongAnswers) + 1);
    g_Parametres.WriteProfileBool("EXERCISES", "DialogQCMEnable", m_bQcm ? TRUE : FALSE);
    if (m_bVideoChoice) {
        CStringArray drivers;
        // The installed drivers are listed anew, as Activate did not keep its list. With page
        // choice 1, a current AVIVIDEO and two drivers of which only the first has ActiveMovie in
        // its name, the first is set.
        EnumVideoDrivers(nullptr, &drivers);
        const VideoChoice choice = ChooseVideoDriver(static_cast<int>(m_nVideoType), g_Parametres.GetVideoDriver(), drivers);
        if (choice.videoType == 0) g_Parametres.VideoType = 0;
        g_Parametres.SetVideoDriver(choice.driver);
    }
    g_Parametres.WriteProfileBool("EXERCISES", "SubTitleEnable", m_bSubtitles ? TRUE : FALSE);
    g_Parametres.VideoType = static_cast<int>(m_nVideoType);
    g_Parametres.SaveSettings();
}
