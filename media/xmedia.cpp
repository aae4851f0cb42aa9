/*
 * Carries out player operations either as MCI command strings or as COM calls on a filter graph.
 * ChooseEngine leaves its choice in two globals, which Create and the MCI Open read later, so it
 * has to run first. SetNotifyWindow comes before Open, because Open hands m_hNotify to the video
 * as its parent or owner. Open also records the natural size from which SetRect computes the
 * placement, and SetRect keeps its rectangle so that the picture can be put back after full
 * screen. Command results are 0 on success.
 */
#include "media/xmedia.h"

#include <cstdio>
#include <cstdlib>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/config/video_drivers.h"
#include "display/bitmaps/image.h"
#include "media/wave_waits.h"
#include "platform/base/code_page.h"
#include "platform/base/format_message.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/media/mmsystem.h"
#include "platform/registry/registry.h"
#include "platform/ui/cursor.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/ui.h"
#include "platform/video/filter_graph.h"

BYTE g_bActiveMovie = 0;
CString g_strMciDeviceType = "AVIVIDEO";

namespace {

constexpr const char* kAviOptionsKey = "Software\\Microsoft\\Multimedia\\Video For Windows\\MCIAVI";

// A palette without a GDI handle counts as none, so callers need just one null test before they
// use the handle.
CPalette* display_palette() {
    return g_pSharedImagePalette && g_pSharedImagePalette->GetSafeHandle() ? g_pSharedImagePalette : nullptr;
}

unsigned long handle_number(const void* h) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(h)); }

}  // namespace

// ---- CXMedia

CXMedia::CXMedia() {
    m_dwSavedAviOptions = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAviOptionsKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return;
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExA(key, "DefaultOptions", nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && value != 0) {
        // Zero doubles as "nothing to restore": when the value is absent, of another type or
        // already 0, the member stays 0 and the destructor leaves the registry alone.
        m_dwSavedAviOptions = value;
        DWORD zero = 0;
        RegSetValueExA(key, "DefaultOptions", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    }
    RegCloseKey(key);
}

CXMedia::~CXMedia() {
    if (m_dwSavedAviOptions == 0) return;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAviOptionsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    RegSetValueExA(key, "DefaultOptions", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_dwSavedAviOptions),
                   sizeof m_dwSavedAviOptions);
    RegCloseKey(key);
}

DWORD CXMedia::SetWindowHandle(HWND) { return 0; }
DWORD CXMedia::SetFlag() {
    m_nFlag = 1;
    return 0;
}
DWORD CXMedia::ClearFlag() {
    m_nFlag = 0;
    return 0;
}

// The device is asked for its state only when the position is still below the length. If neither
// number can be read both are 0, and 0 >= 0 reports the end, so a loop waiting on this does not
// hang on a dead device.
BOOL CXMedia::IsAtEnd() { return GetPosition() >= GetLength() || IsStoppedDevice(); }

BOOL CXMedia::ChooseEngine(CString& path, BOOL* avi) {
    if (path.IsEmpty()) return FALSE;
    CString configured = g_Parametres.GetVideoDriver();
    CStringArray installed;
    EnumVideoDrivers(nullptr, &installed);
    // Cleared before any choice is made: take_avi does not touch this flag and relies on it being
    // 0 already.
    g_bActiveMovie = 0;
    if (avi) *avi = FALSE;
    CString chosen;
    // The first driver whose name contains ACTIVEMOVIE in any case wins, otherwise the last one
    // installed. Only the copy is put in upper case, so chosen keeps the spelling under which the
    // driver is listed.
    for (int i = 0; i < installed.GetSize(); ++i) {
        CString upper = installed[i];
        upper.MakeUpper();
        if (upper.Find("ACTIVEMOVIE") >= 0) {
            chosen = installed[i];
            break;
        }
    }
    if (chosen.IsEmpty() && installed.GetSize() > 0) chosen = installed[installed.GetSize() - 1];
    // Both helpers test for the file before they change path, so a failed first try leaves the
    // bare name intact for the second.
    auto take_avi = [&]() {
        if (!FileExists(path + ".avi")) return FALSE;
        path += ".avi";
        if (avi) *avi = TRUE;
        g_strMciDeviceType = "AVIVIDEO";
        return TRUE;
    };
    auto take_mpg = [&](const CString& type) {
        if (!FileExists(path + ".mpg")) return FALSE;
        path += ".mpg";
        g_strMciDeviceType = type;
        // The whole name must match, ignoring case, for the filter graph to be used; any other
        // type is passed to MCI as the device type.
        g_bActiveMovie = type.CompareNoCase("ActiveMovie") == 0 ? 1 : 0;
        return TRUE;
    };
    if (installed.GetSize() == 0) return take_avi();
    // Type 1 prefers the .mpg file and the configured driver, except that a configured AVIVIDEO is
    // replaced by the driver found above. Other types look for the .avi file first.
    if (g_Parametres.VideoType == 1) {
        if (take_mpg(configured.CompareNoCase("AVIVIDEO") == 0 ? chosen : configured)) return TRUE;
        return take_avi();
    }
    if (take_avi()) return TRUE;
    return take_mpg(chosen);
}

CXMedia* CXMedia::Create() {
    if (g_bActiveMovie) return new CXMAmovie;
    return new CXMMci;
}

// Example: on an 800 x 600 course screen, a 320 x 240 film in a 600 x 400 rectangle at (100, 50)
// becomes 800 * 320 / 640 = 400 wide and 600 * 240 / 480 = 300 high, centred at (200, 100). The
// multiplication comes before the division so that the integer arithmetic keeps its precision.
CRect CXMedia::PlaceIn(const CRect& r, int natural_width, int natural_height) {
    const int sw = g_CourseConfig.GetScreenWidth(), sh = g_CourseConfig.GetScreenHeight();
    int w = natural_width <= r.Width() ? sw * natural_width / 640 : r.Width();
    int h = natural_height <= r.Height() ? sh * natural_height / 480 : r.Height();
    int left = r.left + (r.Width() - w) / 2, top = r.top + (r.Height() - h) / 2;
    if (natural_width > r.Width()) left = r.left;
    if (natural_height > r.Height()) top = r.top;
    return CRect(left, top, left + w, top + h);
}

// ---- CXMMci

CXMMci::CXMMci() = default;
CXMMci::~CXMMci() = default;

// Each call overwrites the reply and the last error, so a caller that needs either one must save
// it before sending again. The reply is emptied first, so that text from an earlier command cannot
// be taken for the answer to one that failed.
DWORD CXMMci::Send(const CString& command) {
    m_strCommand = command;
    m_szReply[0] = '\0';
    m_dwLastError = mciSendStringA(command, m_szReply, sizeof m_szReply, m_hNotify);
    return m_dwLastError;
}

BOOL CXMMci::IsAvi() const { return g_strMciDeviceType.CompareNoCase("AviVideo") == 0; }

// A result of 0 may be a real zero or a failed command; m_dwLastError tells them apart until the
// next Send.
DWORD CXMMci::ReadNumber(const CString& command) {
    if (Send(command)) return 0;
    return static_cast<DWORD>(std::strtoul(m_szReply, nullptr, 10));
}

void CXMMci::SendPaletteCommands() {
    CPalette* palette = display_palette();
    if (!palette) return;
    CString c;
    c.Format("setVideo Movies palette handle to %lu", handle_number(palette->GetSafeHandle()));
    // The palette is realized only once the device has accepted the handle.
    if (Send(c)) Send("realize Movies background wait");
}

DWORD CXMMci::Open(LPCSTR file, const RECT*) {
    m_strFile = file;
    const int screen_w = g_CourseConfig.GetScreenWidth();
    CString c;
    // A non-AVI film on a course screen that fills the display opens without a parent, except at
    // width 1024: 640 on a 640 display has none, 1024 on 1024 gets m_hNotify. SetRect attaches the
    // window later in the first case.
    if (!IsAvi() && screen_w >= GetSystemMetrics(SM_CXSCREEN) && screen_w != 1024)
        c.Format("open \"%s\" type %s alias Movies style child wait", file, (LPCSTR)g_strMciDeviceType);
    else
        c.Format("open \"%s\" type %s alias Movies style child parent %lu wait", file, (LPCSTR)g_strMciDeviceType,
                 handle_number(m_hNotify));
    if (DWORD r = Send(c)) return r;
    // The size is taken before any SetRect changes the destination. A reply of "0 0 320 240" gives
    // 320 by 240; one without four numbers leaves the stored size as it was.
    if (Send("where Movies destination") == 0) {
        int l = 0, t = 0, w = 0, h = 0;
        if (std::sscanf(m_szReply, "%d %d %d %d", &l, &t, &w, &h) == 4) {
            m_nNaturalWidth = w;
            m_nNaturalHeight = h;
        }
    }
    if (Send("status Movies window handle") == 0) {
        m_hVideo = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::strtoull(m_szReply, nullptr, 10)));
        // The parent the device gave its window is remembered because full-screen play may have to
        // hand the window back to it.
        m_hFirstParent = GetParent(m_hVideo);
    }
    SendPaletteCommands();
    return 0;
}

DWORD CXMMci::Close() { return Send("close Movies wait"); }

void CXMMci::GetErrorText(CString& text) {
    text.Empty();
    if (!m_dwLastError) return;
    char buf[256] = "";
    if (mciGetErrorStringA(m_dwLastError, buf, sizeof buf)) text = buf;
}

BOOL CXMMci::IsCapable() {
    if (Send("capability Movies device type wait") || CString(m_szReply) != "digitalvideo") return FALSE;
    // One refused query or any answer other than the exact text "true" rejects the device.
    for (const char* item : {"can test", "compound device", "has audio", "has video", "uses files"}) {
        CString c;
        c.Format("capability Movies %s", item);
        if (Send(c) || CString(m_szReply) != "true") return FALSE;
    }
    return TRUE;
}

DWORD CXMMci::SetTimeFormatMs() { return Send("set Movies time format milliseconds wait"); }

DWORD CXMMci::SetRect(const CRect& rect, BOOL window) {
    // The caller's rectangle is stored, not the computed placement, so that Play can run the whole
    // calculation again when it leaves full screen.
    m_rect = rect;
    CRect p = PlaceIn(rect, m_nNaturalWidth, m_nNaturalHeight);
    CString c;
    if (!window) {
        c.Format("put Movies destination at %d %d %d %d", p.left, p.top, p.Width(), p.Height());
    } else if (IsAvi()) {
        c.Format("put Movies window client at %d %d %d %d", p.left, p.top, p.Width(), p.Height());
    } else {
        // The window is attached before it is moved, because a child window's position is measured
        // from its parent.
        if (m_hVideo) SetParent(m_hVideo, m_hNotify);
        c.Format("put Movies window at %d %d %d %d", p.left, p.top, p.Width(), p.Height());
    }
    return Send(c);
}

// Polls at most 50 times and gives up without telling the caller. On success the previous cursor
// returns; after the last try it becomes the arrow. The polling replaces m_szReply and
// m_dwLastError, which is why Stop saves its result before calling this.
void CXMMci::WaitReady() {
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    for (int i = 0; i < 50; ++i)
        if (Send("status Movies ready wait") == 0 && CString(m_szReply) == "true") {
            SetCursor(old);
            return;
        }
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

DWORD CXMMci::SetSpeed(int speed) {
    WaitReady();
    // 1000 is normal speed in MCI's scale, so 950 and 900 play at 95% and 90%.
    m_dSpeed = speed == 2 ? 900 : speed == 1 ? 950 : 1000;
    CString c;
    c.Format("set Movies speed %d", static_cast<int>(m_dSpeed));
    return Send(c);
}

DWORD CXMMci::Play(int mode) {
    AttenteWavOut(500, 22050, 2);
    const int screen_w = g_CourseConfig.GetScreenWidth();
    const int horz = GetSystemMetrics(SM_CXSCREEN), vert = GetSystemMetrics(SM_CYSCREEN);
    if (mode == 3) {
        m_bFullScreen = TRUE;
        if (!IsAvi() && m_hVideo) {
            // The two conditions exclude each other. A course screen of at most 640 that fills the
            // display returns the window to its first parent; one smaller than the display, or
            // 1024 wide, detaches it to the desktop. Otherwise, as with 800 on 800, the parent
            // stays.
            if (screen_w >= horz && screen_w <= 640) SetParent(m_hVideo, m_hFirstParent);
            if (screen_w < horz || screen_w == 1024) SetParent(m_hVideo, nullptr);
        }
        // The result is saved here because the "break" command that follows overwrites
        // m_dwLastError.
        DWORD r = Send("play Movies fullscreen");
        Send("break Movies on");
        if (r) {
            // When the device refuses full-screen play, the window itself is detached and
            // stretched over the whole display, and ordinary play inside it takes the place of the
            // refused command.
            if (m_hVideo) SetParent(m_hVideo, nullptr);
            CString c;
            c.Format("put Movies window at %d %d %d %d", 0, 0, horz, vert);
            Send(c);
            SendPaletteCommands();
            return Send("play Movies");
        }
        return r;
    }
    // The first ordinary play after full screen puts things back: parent, then playback, then the
    // stored rectangle and the palette.
    if (m_bFullScreen) {
        m_bFullScreen = FALSE;
        if (!IsAvi()) WaitReady();
        if (m_hVideo) SetParent(m_hVideo, m_hNotify);
        DWORD r = Send("play Movies");
        WaitReady();
        SetRect(m_rect, TRUE);
        SendPaletteCommands();
        // If play succeeded, the result is that of the last command sent, from SetRect or from the
        // palette commands.
        return r ? r : m_dwLastError;
    }
    DWORD r = Send("play Movies");
    if (r) return r;
    CString mode_text;
    // An accepted "play" may not have taken effect yet, so it is sent again until the device
    // reports playing or seeking, at most 50 times. A failed status query ends the loop.
    for (int i = 0; i < 50; ++i) {
        if (Send("status Movies mode wait")) break;
        mode_text = m_szReply;
        if (mode_text == "playing" || mode_text == "seeking") break;
        Send("play Movies");
    }
    // A device that is still seeking is only watched here, without another "play". Running out of
    // tries still returns 0, since the first command was accepted.
    for (int i = 0; i < 50 && mode_text != "playing"; ++i) {
        if (Send("status Movies mode wait")) break;
        mode_text = m_szReply;
    }
    return 0;
}

DWORD CXMMci::Pause() { return Send("pause Movies"); }

DWORD CXMMci::Stop(LONG position) {
    // The device is cued to the wanted position before it is stopped; -1 skips the cue.
    if (position != -1) Seek(static_cast<DWORD>(position));
    WaitReady();
    DWORD r = Send("stop Movies wait");
    WaitReady();
    return r;
}

DWORD CXMMci::Show(int) { return Send("window Movies state show"); }
DWORD CXMMci::GetStart() { return ReadNumber("status Movies position start wait"); }
DWORD CXMMci::GetLength() { return ReadNumber("status Movies length wait"); }
DWORD CXMMci::GetPosition() { return ReadNumber("status Movies position"); }

DWORD CXMMci::Seek(DWORD ms) {
    CString c;
    c.Format("cue Movies output to %lu wait", static_cast<unsigned long>(ms));
    return Send(c);
}

DWORD CXMMci::SetNotifyWindow(HWND window) {
    m_hNotify = window;
    return 0;
}

DWORD CXMMci::SetWindowHandle(HWND window) {
    CString c;
    c.Format("window Movies handle %lu", handle_number(window));
    return Send(c);
}

BOOL CXMMci::IsStoppedDevice() {
    // A local buffer keeps this query from overwriting the reply and last error held by the
    // object. A command that fails, as after Close, counts as stopped.
    char reply[64] = "";
    if (mciSendStringA("status Movies mode", reply, sizeof reply, nullptr)) return TRUE;
    return CString(reply) == "stopped";
}

// ---- CXMAmovie

CXMAmovie::CXMAmovie() {
    m_hrLast = CoInitialize(nullptr);
    // Success includes S_FALSE, for a thread where COM was already started; that too has to be
    // matched by one CoUninitialize. After a failure there is nothing to match.
    m_bComStarted = SUCCEEDED(m_hrLast);
    MakeGraph();
}

CXMAmovie::~CXMAmovie() {
    // The graph must have been released (Close or Release); a forgotten
    // one is released here rather than leaked.
    if (m_pGraph) Close();
    else if (m_bComStarted) CoUninitialize();
}

BOOL CXMAmovie::MakeGraph() {
    if (m_pGraph) return TRUE;
    // Close shuts COM down along with the graph, so a player used again after Close has to start
    // it once more.
    if (!m_bComStarted) {
        m_hrLast = CoInitialize(nullptr);
        m_bComStarted = SUCCEEDED(m_hrLast);
    }
    m_hrLast = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_pGraph));
    return SUCCEEDED(m_hrLast);
}

DWORD CXMAmovie::SetNotifyWindow(HWND window) {
    if (!MakeGraph()) return 1;
    m_hNotify = window;
    return 0;
}

DWORD CXMAmovie::Open(LPCSTR file, const RECT*) {
    if (!MakeGraph()) return 1;
    m_strFile = file;
    // The limit of 1024 includes the terminator; a longer path makes the conversion return 0, and
    // Open fails before it renders anything.
    WCHAR wide[1024];
    if (MultiByteToWideChar(CP_ACP, 0, file, -1, wide, 1024) <= 0) return 1;
    if (FAILED(m_hrLast = m_pGraph->RenderFile(wide, nullptr))) return 1;
    // The chain stops at the first failure with its code in m_hrLast. Interfaces obtained up to
    // then stay in their members, where Close finds and releases them.
    if (FAILED(m_hrLast = m_pGraph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&m_pWindow))) ||
        FAILED(m_hrLast = m_pGraph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_pControl))) ||
        FAILED(m_hrLast = m_pGraph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&m_pPosition))))
        return 1;
    m_pWindow->put_Owner(reinterpret_cast<OAHWND>(m_hNotify));
    m_pWindow->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // The drain passes mouse and keyboard messages of the video window on to the notify window.
    m_pWindow->put_MessageDrain(reinterpret_cast<OAHWND>(m_hNotify));
    // Read before SetRect resizes the window; later the same properties would give the placed size
    // instead of the film's own.
    m_pWindow->get_Height(&m_nNaturalHeight);
    m_pWindow->get_Width(&m_nNaturalWidth);
    if (display_palette()) m_pWindow->put_BackgroundPalette(OATRUE);
    // The full-screen renderer is not registered here: its modes are
    // simply not set up, as on a machine without it.
    IUnknown* modex = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ModexRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IFullScreenVideo,
                                   reinterpret_cast<void**>(&modex))) &&
        modex)
        modex->Release();
    m_hrLast = S_OK;
    return 0;
}

// The order matters: the video window gives up its owner before its interface is released, the
// graph goes after the interfaces taken from it, and COM ends last because each Release still
// needs it. A second call finds no graph and returns at once, which keeps CoUninitialize balanced.
DWORD CXMAmovie::Close() {
    if (!m_pGraph) return 0;
    if (m_pWindow) {
        OAHWND owner = 0;
        m_pWindow->get_Owner(&owner);
        if (owner) m_pWindow->put_Owner(0);
        m_pWindow->Release();
        m_pWindow = nullptr;
    }
    if (m_pPosition) m_pPosition->Release();
    if (m_pControl) m_pControl->Release();
    m_pPosition = nullptr;
    m_pControl = nullptr;
    m_pGraph->Release();
    m_pGraph = nullptr;
    if (m_bComStarted) CoUninitialize();
    m_bComStarted = FALSE;
    return 0;
}

void CXMAmovie::GetErrorText(CString& text) {
    text.Empty();
    char buf[512] = "";
    if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, static_cast<DWORD>(m_hrLast), 0, buf, sizeof buf, nullptr))
        text = buf;
}

BOOL CXMAmovie::IsCapable() {
    if (!m_pPosition) return FALSE;
    // Starting from OAFALSE makes a failed query count as "cannot seek".
    LONG back = OAFALSE, forward = OAFALSE;
    m_pPosition->CanSeekBackward(&back);
    m_pPosition->CanSeekForward(&forward);
    return back == OATRUE && forward == OATRUE;
}

// The graph counts in seconds as a double, and the other methods convert to milliseconds
// themselves. What is set here is the play range: stop at the full duration, with no preroll.
DWORD CXMAmovie::SetTimeFormatMs() {
    if (!m_pPosition) return 1;
    REFTIME length = 0;
    m_pPosition->get_Duration(&length);
    m_pPosition->put_StopTime(length);
    m_pPosition->put_PrerollTime(0);
    return 0;
}

DWORD CXMAmovie::SetRect(const CRect& rect, BOOL) {
    m_rect = rect;
    if (!m_pWindow) return 1;
    CRect p = PlaceIn(rect, m_nNaturalWidth, m_nNaturalHeight);
    m_hrLast = m_pWindow->SetWindowPosition(p.left, p.top, p.Width(), p.Height());
    return FAILED(m_hrLast) ? 1 : 0;
}

DWORD CXMAmovie::SetSpeed(int speed) {
    // The rate is stored even when there is no graph, so GetSpeed reports it although the call
    // returns 1. Normal is 1.0 here, against 1000 in CXMMci.
    m_dRate = speed == 2 ? 0.9 : speed == 1 ? 0.95 : 1.0;
    if (!m_pPosition) return 1;
    m_hrLast = m_pPosition->put_Rate(m_dRate);
    return FAILED(m_hrLast) ? 1 : 0;
}

DWORD CXMAmovie::Play(int mode) {
    AttenteWavOut(500, 22050, 2);
    // The window is switched to or from full screen before the graph runs; a failure of Show does
    // not prevent playback.
    Show(mode);
    if (!m_pControl) return 1;
    m_hrLast = m_pControl->Run();
    return FAILED(m_hrLast) ? 1 : 0;
}

DWORD CXMAmovie::Pause() {
    if (!m_pControl) return 1;
    m_hrLast = m_pControl->Pause();
    return FAILED(m_hrLast) ? 1 : 0;
}

DWORD CXMAmovie::Stop(LONG position) {
    if (!m_pControl || !m_pPosition) return 1;
    // Positions are compared in whole milliseconds, and the seek is left out when the film is
    // already there. The graph is paused first so that it does not run on from the new position.
    if (position != -1 && static_cast<DWORD>(position) != GetPosition()) {
        m_pControl->Pause();
        Seek(static_cast<DWORD>(position));
    }
    OAFilterState state;
    // State changes finish asynchronously, so each GetState waits up to 1000 ms for the one before
    // it to settle.
    m_pControl->GetState(1000, &state);
    m_pControl->Stop();
    m_pControl->GetState(1000, &state);
    return 0;
}

DWORD CXMAmovie::Show(int mode) {
    if (!m_pWindow) return 1;
    if (mode == 3) {
        m_bFlags |= 1;
        m_pWindow->put_FullScreenMode(OATRUE);
        return 0;
    }
    m_pWindow->put_FullScreenMode(OAFALSE);
    // The bit limits this work to the first call after full screen, which applies again the
    // rectangle, palette, owner and message drain set earlier.
    if (m_bFlags & 1) {
        m_bFlags &= static_cast<BYTE>(~1);
        SetRect(m_rect, TRUE);
        if (display_palette()) m_pWindow->put_BackgroundPalette(OATRUE);
        OAHWND owner = 0;
        m_pWindow->get_Owner(&owner);
        if (owner != reinterpret_cast<OAHWND>(m_hNotify)) m_pWindow->put_Owner(reinterpret_cast<OAHWND>(m_hNotify));
        m_pWindow->put_MessageDrain(reinterpret_cast<OAHWND>(m_hNotify));
    }
    return 0;
}

DWORD CXMAmovie::GetLength() {
    REFTIME t = 0;
    if (m_pPosition) m_pPosition->get_Duration(&t);
    return static_cast<DWORD>(t * 1000);
}

DWORD CXMAmovie::GetPosition() {
    REFTIME t = 0;
    if (m_pPosition) m_pPosition->get_CurrentPosition(&t);
    // The small addition guards against rounding before the cast truncates: 1.005 * 1000 comes out
    // just under 1005 and would read as 1004, so Stop would see a position different from the one
    // sought.
    return static_cast<DWORD>(t * 1000 + 1e-6);
}

DWORD CXMAmovie::Seek(DWORD ms) {
    if (!m_pPosition) return 1;
    m_hrLast = m_pPosition->put_CurrentPosition(ms / 1000.0);
    return FAILED(m_hrLast) ? 1 : 0;
}

BOOL CXMAmovie::IsStoppedDevice() {
    if (!m_pControl) return TRUE;
    OAFilterState state = State_Stopped;
    // A timeout of 0 asks without waiting, and a failed call that leaves state alone reads as
    // stopped.
    m_pControl->GetState(0, &state);
    return state == State_Stopped;
}
