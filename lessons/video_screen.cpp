// CVueVideo: the files of the course video, the player's life, the
// segment texts and the student's commands.
#include "lessons/video_screen.h"

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/glossary.h"
#include "core/session/session_host.h"
#include "display/bitmaps/dib.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "lessons/dialogue_script.h"
#include "media/video_subtitles.h"
#include "media/xmedia.h"
#include "platform/afx/app.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "platform/registry/profile.h"
#include "platform/ui/cursor.h"
#include "platform/ui/input.h"
#include "platform/video/hook_module.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"

using kestrova::lessons::VideoSegments;

IMPLEMENT_SERIAL(CVueVideo, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueVideo, CVueSprite)
    ON_COMMAND(CVueVideo::kNextButton, OnNextSegment)
    ON_COMMAND(51, OnNextSegment)
    ON_COMMAND(CVueVideo::kPreviousButton, OnPreviousSegment)
    ON_COMMAND(50, OnPreviousSegment)
    ON_COMMAND(CVueVideo::kPauseButton, OnPause)
    ON_COMMAND(52, OnPause)
    ON_COMMAND(CVueVideo::kFullScreenButton, OnFullScreen)
    ON_COMMAND(ID_FRAME_VIDEO, OnRestart)
    ON_MESSAGE(WM_ENDFULLSCREEN, OnEndFullScreen)
    ON_MESSAGE(WM_SHOWSEGMENT, OnShowSegmentMessage)
    ON_WM_TIMER()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

namespace {
constexpr UINT kTextTitle = 5002;
constexpr UINT kCommandVideoExercise = 3902;
constexpr UINT kTextForm = 4891, kTextPractise = 4889;
constexpr WORD kIconForm = 186, kIconMouth = 184;
const char kBlankText[] = "   ";
constexpr int kPlayInWindow = 5;
constexpr int kPlayFullScreen = 3;

BYTE& FullScreenSlot() { return kestrova::session::GetSessionHost().FullScreenVideo(); }

// "HookMsKb.dll", imported by name.
struct HookLibrary {
    // Each pointer stays null when the library or its export is not found. The wrappers below then
    // do nothing or return FALSE, so the screen still plays without the hook.
    kestrova::video::FnStartHook start = nullptr;
    kestrova::video::FnEndHook end = nullptr;
    kestrova::video::FnIsHookActive active = nullptr;
    HookLibrary() {
        HMODULE module = LoadLibraryA("HookMsKb.dll");
        if (!module) return;
        // The export is looked up by its exact string, so the spelling "Keybord" has to match the
        // library and must not be corrected here alone.
        start = reinterpret_cast<kestrova::video::FnStartHook>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "StartHookMouseAndKeybord")));
        end = reinterpret_cast<kestrova::video::FnEndHook>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "EndHookMouseAndKeybord")));
        active = reinterpret_cast<kestrova::video::FnIsHookActive>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "IsHookActive")));
    }
};
HookLibrary& Hook() {
    // The library is loaded at the first call of a wrapper and stays loaded, because nothing here
    // frees it.
    static HookLibrary library;
    return library;
}
BOOL StartHook(HWND window) { return Hook().start ? Hook().start(window) : FALSE; }
void EndHook() {
    if (Hook().end) Hook().end();
}
BOOL HookActive() { return Hook().active ? Hook().active() : FALSE; }

// The course folder of the current course: MAIN "<Id>_Course" among the
// course paths.
CString CourseFolderOrThrow() {
    CString course = g_Parametres.GetMainString(g_CourseConfig.GetIdPrefix() + "Course");
    // Copied before LocateFolder gets hold of `course`, so that the exception names the folder as
    // it was configured.
    const CString asked = course;
    if (!g_Parametres.LocateFolder(course)) AfxThrowFileException(CFileException::badPath, -1, asked);
    return course;
}

// Appends to the lists instead of replacing them: the blank entry that Enter puts at index 0
// stays, and text i of the file lands at index i + 1.
void FrameTexts(const kestrova::media::VideoSubtitles& file, std::vector<int32_t>* starts,
                std::vector<CString>& texts) {
    for (size_t i = 0; i < file.texts.size(); ++i) {
        if (starts) starts->push_back(file.starts[i]);
        texts.emplace_back(file.texts[i].c_str());
    }
}

// Returns a reference, so an index outside the list needs an object that outlives the call: the
// static empty string.
const CString& TextAt(const std::vector<CString>& texts, long index) {
    static const CString empty;
    return index >= 0 && static_cast<size_t>(index) < texts.size() ? texts[static_cast<size_t>(index)] : empty;
}
}  // namespace

// The flag lives in the session host, apart from the view's own m_bFullScreen. Layout tests this
// one, so both have to be changed together when full screen starts or ends.
void SetVideoFullScreenFlag(BOOL on) { FullScreenSlot() = on ? 1 : 0; }
BOOL GetVideoFullScreenFlag() { return FullScreenSlot() != 0; }

CVueVideo::CVueVideo() : CVueSprite("Video", IDD_SCREEN_FORM) {
    SetVideoFullScreenFlag(FALSE);
    m_bTranslationShown = g_Parametres.GetProfileBool("PRO", "VideoTranslation", FALSE) ? 1 : 0;
}

CVueVideo::~CVueVideo() {
    // The counterpart of the constructor's read: the student's choice about the translation lasts
    // from one video screen to the next through the profile.
    g_Parametres.WriteProfileBool("PRO", "VideoTranslation", m_bTranslationShown != 0);
    ReleaseFullScreen();
    SetVideoFullScreenFlag(FALSE);
    if (m_pPlayer) {
        m_pPlayer->Close();
        delete m_pPlayer;
    }
}

BOOL CVueVideo::KeepInHistory() { return m_bKeepInHistory; }

CString CVueVideo::GetTitle() {
    CString title;
    return LoadUiText(title, kTextTitle);
}

BOOL CVueVideo::CanTranslate() { return m_bTranslationAvailable; }

void CVueVideo::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        // Only the segment and the position are kept; the texts and start times are read again
        // from the course files by Enter.
        ar << static_cast<DWORD>(m_segments.next) << m_dwPosition;
    } else {
        DWORD next = 0;
        ar >> next >> m_dwPosition;
        m_segments.next = static_cast<long>(next);
    }
}

// ---- entering and leaving

BOOL CVueVideo::Enter() {
    CVueSprite::Enter();
    // A screen entered again after a switch that did not happen plays again.
    m_bLeft = FALSE;
    m_pSubtitleFont = &TableFont(9);
    m_pTranslationFont = &TableFont(11);
    const CString course = CourseFolderOrThrow();
    const CString ini = course + "video.ini";
    if (!FileExists(ini)) AfxThrowFileException(CFileException::fileNotFound, -1, ini);
    char value[MAX_PATH + 1] = {};
    GetPrivateProfileStringA("MAIN", "VIDEO", "", value, sizeof value, ini);
    CString base(value);
    const CString asked = base;
    if (base.IsEmpty() || !g_Parametres.LocateFolder(base)) AfxThrowFileException(CFileException::badPath, -1, asked);
    CString subtitles;
    subtitles.Format("%s001.txt", (LPCSTR)base);
    if (!FileExists(subtitles)) AfxThrowFileException(CFileException::fileNotFound, -1, subtitles);
    CString translation;
    translation.Format("%s001%s.txt", (LPCSTR)base, (LPCSTR)g_Parametres.GetStudentLang());

    m_nSpeed = g_Parametres.Speed;
    // A missing translation is no error, unlike a missing subtitle file, which throws above. It
    // just makes CanTranslate answer FALSE.
    if (!FileExists(translation)) m_bTranslationAvailable = FALSE;
    m_strBase = base + "001";
    CXMedia::ChooseEngine(m_strBase, nullptr);
    m_bActiveMovie = g_bActiveMovie != 0;
    if (m_bActiveMovie) m_nTolerance = 500;

    // The lists start with a blank lead-in at index 0. With three subtitles the texts become
    // blank, a, b, c, blank, and OpenPlayer later adds the film length, so that the five texts
    // have five start times.
    m_segments.next = 0;
    m_segments.starts.assign(1, 0);
    m_subtitleTexts.assign(1, kBlankText);
    m_translationStarts.assign(1, 0);
    m_translationTexts.assign(1, kBlankText);
    kestrova::media::VideoSubtitles file;
    if (kestrova::media::load_video_subtitles(subtitles, file)) {
        FrameTexts(file, &m_segments.starts, m_subtitleTexts);
        kestrova::media::VideoSubtitles translated;
        if (kestrova::media::load_video_subtitles(translation, translated))
            FrameTexts(translated, &m_translationStarts, m_translationTexts);
    }
    m_subtitleTexts.emplace_back(kBlankText);
    // The closing blank is added once subtitles were read. Without a translation the list then has
    // two entries, and that is why the translation methods take a size below 3 as nothing to show.
    if (m_subtitleTexts.size() > 2) m_translationTexts.emplace_back(kBlankText);

    if (!m_pPlayer) OpenPlayer();
    if (m_pPlayer) {
        // The start event is sent once the player is open; Leave sends the matching end event
        // under the same condition.
        if (CSuiviEleve* student = kestrova::lessons::CurrentStudentRecord()) student->OnEvent(EvtDebutVideo());
    }
    return TRUE;
}

// Opens the film and completes the segment times with the device's own values. On failure the
// player is left null, which the other methods test, and the frame is asked to go back. That
// command is posted, so it runs after Enter or Activate has returned.
void CVueVideo::OpenPlayer() {
    m_pPlayer = CXMedia::Create();
    if (!m_pPlayer) {
        PostFrameCommand(ID_FRAME_BACK);
        return;
    }
    m_pPlayer->SetNotifyWindow(GetSafeHwnd());
    if (m_pPlayer->Open(m_strBase, &m_rcVideo) != 0) {
        m_pPlayer->GetErrorText(m_strError);
        m_pPlayer->Close();
        delete m_pPlayer;
        m_pPlayer = nullptr;
        // Activate tests this flag, so a film that could not be opened is not tried again and its
        // message is not shown a second time.
        m_bOpenFailed = TRUE;
        CInformation::ShowMessageText(m_strError, 0, FALSE, 0);
        PostFrameCommand(ID_FRAME_BACK);
        return;
    }
    m_pPlayer->SetTimeFormatMs();
    const auto length = static_cast<int32_t>(m_pPlayer->GetLength());
    const auto start = static_cast<int32_t>(m_pPlayer->GetStart());
    // The length becomes the start of the closing blank, which gives the last real segment an end.
    // This adds one entry per opening, so Enter has to rebuild both lists before a film is opened
    // again.
    m_segments.starts.push_back(length);
    m_translationStarts.push_back(length);
    m_segments.starts.front() = start;
    m_translationStarts.front() = start;
    m_pPlayer->SetSpeed(m_nSpeed);
    // The position comes from the archive or from the last poll before the screen was left, so the
    // film resumes there; Layout then catches up with the texts.
    m_pPlayer->Seek(m_dwPosition);
    // The poll runs twice a second, so a segment's text can appear about half a second after its
    // start.
    SetTimer(kPollTimer, 500);
}

void CVueVideo::ReleaseFullScreen() {
    if (!m_bFullScreen) return;
    // The hook would go on swallowing every press and key for a window
    // that is no longer shown.
    EndHook();
    m_bFullScreen = FALSE;
}

BOOL CVueVideo::Leave() {
    // Set first, so that an Activate or Deactivate arriving from here on returns at once and does
    // not open the film again.
    m_bLeft = TRUE;
    ReleaseFullScreen();
    SetVideoFullScreenFlag(FALSE);
    if (GetSafeHwnd()) KillTimer(kPollTimer);
    if (m_pPlayer) {
        m_pPlayer->Close();
        delete m_pPlayer;
        m_pPlayer = nullptr;
        if (CSuiviEleve* student = kestrova::lessons::CurrentStudentRecord()) student->OnEvent(EvtFinVideo());
    }
    return CVueSprite::Leave();
}

BOOL CVueVideo::Activate() {
    if (m_bLeft || m_bOpenFailed) return TRUE;
    if (!m_pPlayer) OpenPlayer();
    if (!m_pPlayer) return TRUE;
    // A hook still active means the student comes back from full screen. OnEndFullScreen does the
    // whole return, including the play in the window, so the normal start below is skipped.
    if (HookActive()) {
        ShowCursor(TRUE);
        OnEndFullScreen(0, 0);
        return TRUE;
    }
    m_bFullScreen = FALSE;
    m_bPaused = FALSE;
    m_bStudentPaused = FALSE;
    SetPauseVariant(1);
    m_pPlayer->Play(kPlayInWindow);
    return TRUE;
}

// Pauses the film when the screen loses activation. m_bStudentPaused is left as it is, because
// this pause is not the student's and Layout must not show the Play button for it.
BOOL CVueVideo::Deactivate() {
    if (m_bLeft || !m_pPlayer || m_bFullScreen) return TRUE;
    m_pPlayer->Pause();
    m_bPaused = TRUE;
    m_dwPosition = m_pPlayer->GetPosition();
    // The segment on screen becomes due again when the film resumes: with next = 3, text 2 is
    // showing, and next = 2 has it shown once more.
    if (m_segments.next != 0) --m_segments.next;
    return TRUE;
}

// ---- layout and texts

void CVueVideo::BuildSprites(StorageStack* screenFile) {
    CVueSprite::BuildSprites(screenFile);
    try {
        m_rcVideo = screenFile->GetLayoutRect(kVideoRect);
    } catch (CException* e) {
        // A screen file without this rectangle is accepted, and m_rcVideo keeps the value it had.
        // An MFC exception caught by pointer has to be released with Delete().
        e->Delete();
    }
}

void CVueVideo::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                       int originY) {
    // In full screen the view rectangle is reported and nothing else is done; going on would give
    // the film its window rectangle again.
    if (GetVideoFullScreenFlag()) {
        if (out) *out = GetViewRect();
        return;
    }
    Freeze();
    CVueSprite::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("Video"));
    // The buttons were made again: a paused film keeps its Play button.
    if (m_bStudentPaused) SetPauseVariant(2);
    // The colours are set before the texts are written, and after LoadScreen, which supplies both
    // the background and the text windows.
    ColourTextsForTheirBand();
    if (m_segments.next != 0) WriteSegmentTexts(m_segments.next - 1);
    if (m_pPlayer) {
        m_pPlayer->SetRect(m_rcVideo, TRUE);
        // A paused film is placed, not played: a layout again (a display
        // change, a screen given back) is not the student's resume.
        PlayInWindow();
        // Every segment the kept position has reached shows at once: the
        // first one starts with the video, and a screen from the history
        // resumes with its segment's texts.
        CatchUp(m_dwPosition);
    }
    Unfreeze();
    if (out) *out = GetViewRect();
}

namespace {
// Black or white, whichever reads better on the picture's pixels under the
// rectangle: black without a palette picture to look at.
COLORREF ReadableTextColour(CDib* picture, const CRect& r) {
    auto* indexed = dynamic_cast<CDib256*>(picture);
    RGBQUAD* table = indexed ? indexed->GetColorTable() : nullptr;
    if (!table) return RGB(0, 0, 0);
    const int colours = indexed->GetColorCount();
    double sum = 0;
    long n = 0;
    // The rectangle is clipped to the picture, so that no pixel outside it is read. If nothing
    // remains, n stays 0 and the answer is black.
    const int top = std::max(0, static_cast<int>(r.top)), left = std::max(0, static_cast<int>(r.left));
    const int bottom = std::min(static_cast<int>(r.bottom), indexed->GetHeight());
    const int right = std::min(static_cast<int>(r.right), indexed->GetWidth());
    for (int y = top; y < bottom; y += 2)
        for (int x = left; x < right; x += 2) {
            const BYTE i = indexed->GetPixel(x, y);
            // A pixel value beyond the colour table has no entry to read, so it is left out of the
            // average.
            if (i >= colours) continue;
            // The usual luma weights, which add up to 1, so the average runs from 0 to 255. A band
            // averaging 100 gets white text, one averaging 128 gets black.
            sum += 0.299 * table[i].rgbRed + 0.587 * table[i].rgbGreen + 0.114 * table[i].rgbBlue;
            ++n;
        }
    return n > 0 && sum / n < 128 ? RGB(255, 255, 255) : RGB(0, 0, 0);
}
}  // namespace

void CVueVideo::ColourTextsForTheirBand() {
    // The screen file gives its text windows no colour: the subtitle and its
    // translation take the one that reads on the band behind them.
    for (UINT id : {kSubtitleText, kTranslationText})
        if (CFenTexte* text = TextWindow(id))
            text->SetColors(ReadableTextColour(GetBackground(), text->GetRectInParent()), CFenTexte::kNoColor);
}

// Null both when the screen has no such control and when the control is of another type, so
// callers have to test the result.
CFenTexte* CVueVideo::TextWindow(UINT id) { return dynamic_cast<CFenTexte*>(GetControl(id)); }

void CVueVideo::WriteSegmentTexts(long index) {
    if (g_Parametres.GetProfileBool("EXERCISES", "SubTitleEnable", TRUE)) {
        if (CFenTexte* text = TextWindow(kSubtitleText)) {
            CContexte context;
            context.SetVideoParagraph(static_cast<int>(index));
            text->ClearSelection(FALSE);
            text->m_dwStyle |= CFenTexte::kPressable;
            text->SetText(TextAt(m_subtitleTexts, index), m_pSubtitleFont, context.GetCode(), FALSE, nullptr, TRUE,
                          FALSE);
        }
    }
    // Outside the subtitle test: with subtitles switched off in the profile, the translation still
    // follows the segments under its own setting.
    ShowSegmentTranslation(index);
}

void CVueVideo::ShowSegmentTranslation(long index) {
    if (!g_Parametres.GetProfileBool("PRO", "TranslationEnable", TRUE) || m_translationTexts.size() < 3 ||
        !IsTranslationShown())
        return;
    if (CFenTexte* text = TextWindow(kTranslationText))
        text->SetText(TextAt(m_translationTexts, index), m_pTranslationFont, kTranslationText, FALSE, nullptr, TRUE,
                      FALSE);
}

BOOL CVueVideo::ShowTranslation(BOOL show) {
    CVueSprite::ShowTranslation(show);
    if (m_translationTexts.size() < 3) return TRUE;
    // `next` is the segment to come, so the one on screen is next - 1; before the first segment,
    // index 0 gives the blank lead-in.
    const long index = m_segments.next > 0 ? m_segments.next - 1 : 0;
    if (show) {
        ShowSegmentTranslation(index);
    } else if (CFenTexte* text = TextWindow(kTranslationText)) {
        text->Clear(TRUE);
    }
    return TRUE;
}

// The segment list decides from the position whether anything is due, and this method carries the
// result to the texts and buttons. The poll, the catching up and the segment commands all come
// through here, so that texts and buttons stay in step.
void CVueVideo::OnShowSegment(DWORD position) {
    const VideoSegments::Shown shown = m_segments.show(static_cast<int32_t>(position));
    if (!shown.acted) return;
    if (shown.texts) {
        WriteSegmentTexts(shown.index);
        EnableButton(kPreviousButton, TRUE);
    }
    if (m_segments.next != shown.index) EnableButton(kNextButton, TRUE);
}

void CVueVideo::CatchUp(DWORD position) {
    // `before` ends the loop when a pass leaves `next` where it was; without it, a position that
    // stays reached would loop for ever.
    for (long before = -1; before != m_segments.next && m_segments.reached(static_cast<int32_t>(position));) {
        before = m_segments.next;
        OnShowSegment(position);
    }
}

LRESULT CVueVideo::OnShowSegmentMessage(WPARAM, LPARAM position) {
    OnShowSegment(static_cast<DWORD>(position));
    return 0;
}

void CVueVideo::EnableButton(UINT command, BOOL enable) {
    if (CBoutonDeSprite* button = FindButton(command)) button->Enable(enable);
}

void CVueVideo::SetPauseVariant(int variant) {
    CBoutonDeSprite* pause = FindButton(kPauseButton);
    if (!pause) return;
    // Keeps the button's state and changes its picture alone: variant 1 goes with a playing film,
    // 2 with a paused one.
    pause->SetState(pause->GetState(), variant);
}

void CVueVideo::PostFrameCommand(UINT command) {
    // Posted, not sent: the frame may replace this view on such a command, and the method that
    // asked for it should return first.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, command, 0);
}

void CVueVideo::PlayInWindow() {
    // A paused film stays paused, so moving between segments changes the position and the texts
    // without starting playback.
    if (m_pPlayer && !m_bPaused) m_pPlayer->Play(kPlayInWindow);
}

// ---- the poll and the end

void CVueVideo::OnTimer(UINT_PTR id) {
    if (id == kPollTimer && m_segments.next != 0 && m_pPlayer) {
        m_dwPosition = m_pPlayer->GetPosition();
        const auto position = static_cast<int32_t>(m_dwPosition);
        // A device that stopped by itself short of the length has ended too.
        const bool stopped = !m_bPaused && m_segments.next >= m_segments.last() - 1 && m_pPlayer->IsAtEnd();
        if (m_segments.ended(position) || stopped) {
            if (m_bFullScreen) {
                SetFocus();
                SetVideoFullScreenFlag(FALSE);
                EndHook();
            }
            // Stopped before the switch is asked for; otherwise the next tick could find the film
            // ended again and post the command twice.
            KillTimer(kPollTimer);
            SendToExercise();
            return;
        }
        // The position travels in the message, so the text shown belongs to the moment of the
        // poll, not to the time the message is handled.
        if (m_segments.reached(position)) PostMessage(WM_SHOWSEGMENT, 0, static_cast<LPARAM>(m_dwPosition));
    }
    CVueSprite::OnTimer(id);
}

void CVueVideo::SendToExercise() {
    PostFrameCommand(kCommandVideoExercise);
    // From here on KeepInHistory answers FALSE for this screen.
    m_bKeepInHistory = FALSE;
}

// ---- commands

void CVueVideo::OnNextSegment() {
    if (m_bFullScreen) return;
    if (m_segments.next >= m_segments.last() || !m_pPlayer) {
        SetVideoFullScreenFlag(FALSE);
        SendToExercise();
        return;
    }
    if (!m_bPaused) m_pPlayer->Pause();
    m_dwPosition = m_pPlayer->GetPosition();
    // The last start time is the film's length, so a position beyond it leaves no segment to go to
    // and the exercise follows.
    if (static_cast<int32_t>(m_dwPosition) > m_segments.start(m_segments.last())) {
        SetVideoFullScreenFlag(FALSE);
        SendToExercise();
        return;
    }
    CWaitCursor wait;
    m_dwPosition = static_cast<DWORD>(m_segments.start(m_segments.next));
    m_pPlayer->Seek(m_dwPosition);
    // The largest 32-bit signed position lies past any start time, so the segment just sought
    // counts as reached at once, without waiting for the player to report it.
    OnShowSegment(0x7FFFFFFF);
    PlayInWindow();
}

void CVueVideo::OnPreviousSegment() {
    if (m_bFullScreen || m_segments.next == 0 || !m_pPlayer) return;
    CWaitCursor wait;
    if (!m_bPaused) m_pPlayer->Pause();
    const DWORD position = m_pPlayer->GetPosition();
    // The position is read before the seek, since it decides how far to go back. The tolerance is
    // in the player's milliseconds, 500 with ActiveMovie.
    const long target = m_segments.back(static_cast<int32_t>(position), m_nTolerance);
    m_dwPosition = static_cast<DWORD>(m_segments.start(target));
    m_pPlayer->Seek(m_dwPosition);
    OnShowSegment(position);
    PlayInWindow();
}

void CVueVideo::OnPause() {
    if (m_bFullScreen || !m_pPlayer) return;
    if (m_bPaused) {
        SetPauseVariant(1);
        m_bPaused = FALSE;
        // m_bPaused covers any pause, m_bStudentPaused just the one made with this button. Layout
        // needs the second to give a rebuilt button its Play picture.
        m_bStudentPaused = FALSE;
        m_pPlayer->Play(kPlayInWindow);
    } else {
        m_bPaused = TRUE;
        m_bStudentPaused = TRUE;
        SetPauseVariant(2);
        m_pPlayer->Pause();
    }
}

void CVueVideo::OnRestart() {
    if (!m_pPlayer) return;
    // Reset before CatchUp, which starts from `next` and shows the first segment again. Activate
    // comes last: it clears the pause and plays from the position sought.
    m_segments.next = 0;
    if (CFenTexte* text = TextWindow(kSubtitleText)) text->Clear(TRUE);
    if (CFenTexte* text = TextWindow(kTranslationText)) text->Clear(TRUE);
    m_bStudentPaused = FALSE;
    SetPauseVariant(1);
    m_dwPosition = static_cast<DWORD>(m_segments.start(0));
    m_pPlayer->Seek(m_dwPosition);
    CatchUp(m_dwPosition);
    Activate();
}

void CVueVideo::OnFullScreen() {
    if (m_bFullScreen || !m_pPlayer) return;
    m_bFullScreen = TRUE;
    SetVideoFullScreenFlag(TRUE);
    m_bPaused = FALSE;
    m_bStudentPaused = FALSE;
    Freeze();
    SetPauseVariant(1);
    CPoint corner(m_rcVideo.right, m_rcVideo.bottom);
    // The video rectangle is in view coordinates, while SetCursorPos expects screen coordinates.
    ClientToScreen(&corner);
    SetCursorPos(corner.x, corner.y);
    Unfreeze();
    m_pPlayer->Pause();
    const auto position = static_cast<int32_t>(m_pPlayer->GetPosition());
    const long shown = m_segments.next > 0 ? m_segments.next - 1 : 0;
    // The position is kept if it lies within the segment on screen, otherwise the film returns to
    // that segment's start. With starts 4000 and 9000, 6500 is kept and 9200 goes back to 4000.
    if (position > m_segments.start(m_segments.next) || position <= m_segments.start(shown)) {
        m_dwPosition = static_cast<DWORD>(m_segments.start(shown));
        m_pPlayer->Seek(m_dwPosition);
    }
    // Play returns 0 on success. The hook starts after that, because it swallows presses and keys
    // that the student still needs in the window if full screen fails. In that case the film plays
    // in the window and the button is disabled.
    if (m_pPlayer->Play(kPlayFullScreen) == 0) {
        StartHook(GetSafeHwnd());
        return;
    }
    m_pPlayer->Pause();
    m_pPlayer->SetRect(m_rcVideo, TRUE);
    SetVideoFullScreenFlag(FALSE);
    m_pPlayer->Play(kPlayInWindow);
    EnableButton(kFullScreenButton, FALSE);
    m_bFullScreen = FALSE;
}

LRESULT CVueVideo::OnEndFullScreen(WPARAM, LPARAM) {
    // Both the posted message and Activate can lead here. The first call clears m_bFullScreen, so
    // a second one does nothing.
    if (!m_bFullScreen || !m_pPlayer) return 0;
    if (m_bActiveMovie) m_pPlayer->Play(kPlayInWindow);
    m_pPlayer->Pause();
    SetFocus();
    EndHook();
    SetVideoFullScreenFlag(FALSE);
    m_bFullScreen = FALSE;
    m_bPaused = FALSE;
    if (m_bActiveMovie && m_segments.next != 0) {
        auto position = static_cast<int32_t>(m_pPlayer->GetPosition());
        const long shown = m_segments.next - 1;
        // After full screen with ActiveMovie the film may stand outside the segment whose text is
        // shown, and is then put back to its start. With starts 4000 and 9000, 9300 becomes 4000
        // while 4000 itself stays.
        if (position > m_segments.start(m_segments.next) || position < m_segments.start(shown))
            position = m_segments.start(shown);
        m_dwPosition = static_cast<DWORD>(position);
        m_pPlayer->Seek(m_dwPosition);
    }
    m_pPlayer->Play(kPlayInWindow);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ShowCursor(TRUE);
    return 0;
}

// A double click on the Next button skips the rest of the film and goes to the exercise, also from
// full screen, where the hook has to end first.
void CVueVideo::OnLButtonDblClk(UINT, CPoint point) {
    if (CBoutonDeSprite* next = FindButton(kNextButton); next && next->GetSprite()) {
        CRect r;
        next->GetSprite()->GetRect(&r, FALSE);
        if (r.PtInRect(point)) {
            if (m_bFullScreen) {
                SetFocus();
                SetVideoFullScreenFlag(FALSE);
                EndHook();
            }
            SendToExercise();
        }
    }
    Default();
}

// ---- contexts and the right-click menu

CContexte* CVueVideo::GetContext() {
    // The caller owns the result, as AddContextMenuItems shows by putting it in a unique_ptr, so
    // the menu's context is handed out as a clone. It goes before the selected text, and the
    // segment number is the last resort.
    if (m_pMenuContext) return m_pMenuContext->Clone();
    if (CFenTexte* selected = GetTextWindows().m_pSelected)
        if (CContexte* context = selected->GetContext()) return context;
    auto* context = new CContexte;
    context->SetVideoParagraph(static_cast<int>(m_segments.next));
    return context;
}

void CVueVideo::SetContext(CContexte* context) {
    if (context && context->IsVideo()) m_segments.next = context->GetVideoParagraph();
}

void CVueVideo::AddContextMenuItems(CMonMenu* menu, CMonMenu*, CWnd*, int, int) {
    if (!g_Parametres.GetProfileBool("EXERCISES", "SubTitleEnable", TRUE)) return;
    // m_bPaused is left unchanged on purpose of the menu's end: OnContextMenuCommand calls
    // PlayInWindow, which resumes the film if it was playing and leaves it alone if the student
    // had paused it.
    if (m_pPlayer && !m_bPaused) m_pPlayer->Pause();
    // Emptied first, because GetContext would otherwise return a clone of the previous menu's
    // word.
    m_pMenuContext.reset();
    m_pMenuContext.reset(GetContext());
    if (!m_pMenuContext || m_pMenuContext->GetText().IsEmpty()) return;
    AppendVideoWordItems(*this, menu, m_pMenuContext.get());
}

void AppendVideoWordItems(CVueBase& view, CMonMenu* menu, CContexte* context) {
    // The glossary fills in the index of what it finds. The command is tested first, so a view
    // that does not offer it skips the lookup and gets no item.
    int form = -1, word = -1;
    if (view.IsCommandEnabled(ID_FRAME_REFERENCE) && g_Glossaire.IsFormAvailable(context, &form))
        menu->AppendItem(kTextForm, kIconForm, ID_FRAME_REFERENCE, g_Glossaire.GetFormeNeutreText(form));
    if (view.IsCommandEnabled(ID_FRAME_PRONUNCIATION) && g_Glossaire.IsWordAvailable(context, &word))
        menu->AppendItem(kTextPractise, kIconMouth, ID_FRAME_PRONUNCIATION, context->GetText());
}

void CVueVideo::OnContextMenuCommand(UINT* command) {
    // These two commands work on the word clicked, so the menu context stays for GetContext and
    // the film stays stopped. Any other command drops the word and lets the film go on.
    if (*command == ID_FRAME_REFERENCE || *command == ID_FRAME_PRONUNCIATION) return;
    PlayInWindow();
    m_pMenuContext.reset();
}
