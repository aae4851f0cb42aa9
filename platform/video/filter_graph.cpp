/*
 * Implements the COM entry points and the single object behind them, a graph that plays a film
 * through a VideoPlayer in a window of its own. CoCreateInstance builds the object for a thread
 * that has initialised; RenderFile then opens the film, creates the window and sets rendered_.
 * Most other methods depend on that flag and answer VFW_E_NOT_CONNECTED until it is set. The four
 * interfaces are bases of one object and share its player, window and reference count.
 */
#include "platform/video/filter_graph.h"

#include <atomic>
#include <string>

#include "platform/base/code_page.h"
#include "platform/fs/native_file.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/ui.h"
#include "platform/video/video_player.h"

const CLSID CLSID_FilterGraph = {0xe436ebb3, 0x524f, 0x11ce, {0x9f, 0x53, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const CLSID CLSID_ModexRenderer = {0x07167665, 0x5011, 0x11cf, {0xbf, 0x33, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IGraphBuilder = {0x56a868a9, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IVideoWindow = {0x56a868b4, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IMediaControl = {0x56a868b1, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IMediaPosition = {0x56a868b2, 0x0ad4, 0x11ce, {0xb0, 0x3a, 0x00, 0x20, 0xaf, 0x0b, 0xa7, 0x70}};
const IID IID_IFullScreenVideo = {0xdd1d7110, 0x7836, 0x11cf, {0xbf, 0x47, 0x00, 0xaa, 0x00, 0x55, 0x59, 0x5a}};

namespace {

using kestrova::video::OpenResult;
using kestrova::video::PlayerMode;
using kestrova::video::VideoPlayer;

// Being thread-local, the count lets a thread create objects only after its own CoInitialize; a
// call on another thread does not help it.
thread_local int t_com_inits = 0;

constexpr const char* kRendererClass = "KestrovaVideoRenderer";

// Each interface base brings its own IUnknown, so a plain conversion from FilterGraph* to
// IUnknown* would be ambiguous and callers name a base first. The single AddRef and Release here
// override those of the four bases.
class FilterGraph final : public IGraphBuilder, public IVideoWindow, public IMediaControl, public IMediaPosition {
public:
    // One IUnknown for the object: the graph builder's.
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // The casts matter because out is untyped: each base has its own address inside the
        // object, and storing plain this would hand callers the wrong method table.
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IGraphBuilder))
            *out = static_cast<IGraphBuilder*>(this);
        else if (IsEqualGUID(iid, IID_IVideoWindow))
            *out = static_cast<IVideoWindow*>(this);
        else if (IsEqualGUID(iid, IID_IMediaControl))
            *out = static_cast<IMediaControl*>(this);
        else if (IsEqualGUID(iid, IID_IMediaPosition))
            *out = static_cast<IMediaPosition*>(this);
        else
            return E_NOINTERFACE;
        // The returned pointer carries its own reference, which the caller must release. An
        // unknown interface leaves *out null and the count unchanged.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The new count is kept in a local because refs_ no longer exists after the delete.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // IGraphBuilder
    HRESULT RenderFile(LPCWSTR file, LPCWSTR) override {
        if (!file) return E_POINTER;
        // One film per object. A failed attempt leaves rendered_ false, so RenderFile may be
        // called again after it.
        if (rendered_) return VFW_E_WRONG_STATE;
        char ansi_buf[1024];
        // The length -1 makes the conversion include the terminator, so the buffer holds at most
        // 1023 bytes of path. A longer path converts to nothing and is reported as not found.
        int n = WideCharToMultiByte(CP_ACP, 0, file, -1, ansi_buf, sizeof ansi_buf, nullptr, nullptr);
        if (n <= 0) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        std::string ansi(ansi_buf);
        switch (player_.open(kestrova::fs::native_path(ansi.c_str()))) {
        case OpenResult::ok: break;
        case OpenResult::not_found: return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        default: return VFW_E_INVALID_FILE_FORMAT;
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = kRendererClass;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        // The result is not checked because a second graph finds the class already registered;
        // CreateWindowExA below works with it either way.
        RegisterClassA(&wc);
        // The renderer's own window: a hidden popup until it gets an owner.
        window_ = CreateWindowExA(0, kRendererClass, "ActiveMovie Window", WS_POPUP | WS_CLIPSIBLINGS, 0, 0,
                                  player_.width(), player_.height(), nullptr, nullptr, nullptr, nullptr);
        if (!window_) return E_FAIL;
        player_.set_window(window_);
        player_.show();
        // Until put_StopTime changes it, the stop time is the film's length: 90500 ms is reported
        // as 90.5 s.
        stop_time_ = player_.length_ms() / 1000.0;
        // Set last, so a failure above leaves the object unrendered.
        rendered_ = true;
        return S_OK;
    }

    // IVideoWindow
    HRESULT put_Owner(OAHWND owner) override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        HWND h = reinterpret_cast<HWND>(owner);
        // A null owner is accepted and detaches the window from its parent; another handle must
        // name an existing window.
        if (h && !IsWindow(h)) return E_INVALIDARG;
        SetParent(window_, h);
        owner_ = h;
        return S_OK;
    }
    HRESULT get_Owner(OAHWND* owner) override {
        if (!owner) return E_POINTER;
        *owner = reinterpret_cast<OAHWND>(owner_);
        return rendered_ ? S_OK : VFW_E_NOT_CONNECTED;
    }
    HRESULT put_WindowStyle(LONG style) override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        // The caller's WS_VISIBLE bit is replaced by the window's present state, so a style change
        // cannot show or hide it. WS_CHILD | WS_VISIBLE on a hidden window is stored as WS_CHILD;
        // put_Visible and Run do the showing.
        bool shown = IsWindowVisible(window_);
        SetWindowLongA(window_, GWL_STYLE, (style & ~WS_VISIBLE) | (shown ? WS_VISIBLE : 0));
        return S_OK;
    }
    HRESULT put_MessageDrain(OAHWND drain) override {
        drain_ = reinterpret_cast<HWND>(drain);
        return rendered_ ? S_OK : VFW_E_NOT_CONNECTED;
    }
    HRESULT get_Width(LONG* w) override {
        if (!w) return E_POINTER;
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        RECT r;
        // These are outer window edges in screen coordinates, with right exclusive: 100 to 420
        // gives a width of 320.
        GetWindowRect(window_, &r);
        *w = r.right - r.left;
        return S_OK;
    }
    HRESULT get_Height(LONG* h) override {
        if (!h) return E_POINTER;
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        RECT r;
        GetWindowRect(window_, &r);
        *h = r.bottom - r.top;
        return S_OK;
    }
    HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        if (width < 0 || height < 0) return E_INVALIDARG;
        MoveWindow(window_, left, top, width, height, TRUE);
        // The destination is relative to the window, so it starts at 0,0 whatever left and top
        // are. A call with 10, 20, 320, 240 moves the window and fills it with a 320 by 240
        // picture.
        player_.set_destination(RECT{0, 0, width, height});
        return S_OK;
    }
    HRESULT put_FullScreenMode(LONG mode) override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        // A nonzero value other than OATRUE also switches full screen on; get_FullScreenMode
        // reports it back as OATRUE.
        player_.set_fullscreen(mode != OAFALSE);
        return S_OK;
    }
    HRESULT get_FullScreenMode(LONG* mode) override {
        if (!mode) return E_POINTER;
        *mode = player_.fullscreen() ? OATRUE : OAFALSE;
        return S_OK;
    }
    // The picture is shown in true colour over the screen: no palette.
    HRESULT put_BackgroundPalette(LONG) override { return rendered_ ? S_OK : VFW_E_NOT_CONNECTED; }
    HRESULT put_Visible(LONG visible) override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        // SW_SHOWNA shows the window without activating it, so the keyboard focus stays where it
        // was.
        ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
        return S_OK;
    }

    // IMediaControl
    HRESULT Run() override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        // Shows the window for callers that never used put_Visible.
        if (!IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNA);
        // Cleared here and in Pause, so that a later arrival at the end counts as running to the
        // end and not as a stop.
        stopped_by_call_ = false;
        player_.play();
        return S_OK;
    }
    HRESULT Pause() override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        stopped_by_call_ = false;
        player_.pause();
        return S_OK;
    }
    HRESULT Stop() override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        // This flag is how ran_to_end() tells an explicit stop from a film that finished by
        // itself.
        stopped_by_call_ = true;
        player_.stop();
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* state) override {
        if (!state) return E_POINTER;
        // The state is read at once and the timeout argument is not used.
        switch (player_.mode()) {
        case PlayerMode::playing: *state = State_Running; break;
        case PlayerMode::paused: *state = State_Paused; break;
        default:
            // A graph that ran to its end is still running (it only stopped
            // delivering frames); an explicit Stop is stopped.
            *state = ran_to_end() ? State_Running : State_Stopped;
            break;
        }
        return S_OK;
    }

    // IMediaPosition
    HRESULT get_Duration(REFTIME* length) override {
        if (!length) return E_POINTER;
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        *length = player_.length_ms() / 1000.0;
        return S_OK;
    }
    HRESULT put_CurrentPosition(REFTIME t) override {
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        // Written as a negation so that NaN is refused along with negative times.
        if (!(t >= 0)) return E_INVALIDARG;
        // Seconds become milliseconds, rounded to the nearest: 1.2346 s is 1234.6, plus 0.5 and
        // cut gives 1235.
        player_.seek(static_cast<uint32_t>(t * 1000 + 0.5));
        return S_OK;
    }
    HRESULT get_CurrentPosition(REFTIME* t) override {
        if (!t) return E_POINTER;
        if (!rendered_) return VFW_E_NOT_CONNECTED;
        *t = player_.position() / 1000.0;
        return S_OK;
    }
    HRESULT get_StopTime(REFTIME* t) override {
        if (!t) return E_POINTER;
        *t = stop_time_;
        return S_OK;
    }
    // Playing always runs to the end of the film; the stop time is kept.
    HRESULT put_StopTime(REFTIME t) override {
        if (!(t >= 0)) return E_INVALIDARG;
        stop_time_ = t;
        return S_OK;
    }
    HRESULT get_PrerollTime(REFTIME* t) override {
        if (!t) return E_POINTER;
        *t = preroll_;
        return S_OK;
    }
    HRESULT put_PrerollTime(REFTIME t) override {
        preroll_ = t;
        return S_OK;
    }
    HRESULT put_Rate(double rate) override {
        // Accepts rates above 0 up to and including 4; NaN fails the first test. A refused rate
        // leaves the speed as it was.
        if (!(rate > 0) || rate > 4) return E_INVALIDARG;
        player_.set_speed(rate);
        return S_OK;
    }
    HRESULT get_Rate(double* rate) override {
        if (!rate) return E_POINTER;
        *rate = player_.speed();
        return S_OK;
    }
    HRESULT CanSeekForward(LONG* can) override {
        if (!can) return E_POINTER;
        *can = rendered_ ? OATRUE : OAFALSE;
        return S_OK;
    }
    HRESULT CanSeekBackward(LONG* can) override { return CanSeekForward(can); }

private:
    // Private, so outside code cannot delete the object or put it on the stack; Release destroys
    // it.
    ~FilterGraph() {
        player_.hide();
        // The window may already be gone, since destroying an owner set by put_Owner destroys its
        // children too.
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
    }
    // A 5000 ms film at position 5000 has run to its end unless Stop was called. Before RenderFile
    // the answer is false, which makes GetState fall back to stopped.
    bool ran_to_end() const { return rendered_ && player_.position() >= player_.length_ms() && !stopped_by_call_; }

    // Starts at one: the reference of the creator, which CoCreateInstance gives up before
    // returning.
    std::atomic<ULONG> refs_{1};
    VideoPlayer player_;
    bool rendered_ = false;
    bool stopped_by_call_ = false;
    HWND window_ = nullptr, owner_ = nullptr, drain_ = nullptr;
    REFTIME stop_time_ = 0, preroll_ = 0;
};

}  // namespace

HRESULT CoInitialize(LPVOID) { return t_com_inits++ == 0 ? S_OK : S_FALSE; }

// Surplus calls are ignored, so the count cannot go negative and spoil a later CoInitialize.
void CoUninitialize() {
    if (t_com_inits > 0) --t_com_inits;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (t_com_inits == 0) return CO_E_NOTINITIALIZED;
    if (!IsEqualGUID(clsid, CLSID_FilterGraph)) return REGDB_E_CLASSNOTREG;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* graph = new FilterGraph;
    // The new object has one reference; a successful query makes it two and the Release below
    // leaves the caller's one. If the interface is unknown, the same Release drops the count to
    // zero and deletes the object.
    HRESULT hr = static_cast<IGraphBuilder*>(graph)->QueryInterface(iid, out);
    static_cast<IGraphBuilder*>(graph)->Release();
    return hr;
}
