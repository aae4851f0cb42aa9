/*
 * Offers films as MCI devices over VideoPlayer. open_video creates a device, which opens its film
 * and makes a hidden window; later requests arrive at command() and are turned into player calls
 * or answers. A play with MCI_NOTIFY arms one pending notification in the Shared block, and it is
 * settled once: by the player's end handler as successful, or by abort_notify() as aborted or
 * superseded. The end handler refers to Shared and not to the device, so it can be called after
 * the device is gone.
 */
#include "platform/video/mci_video.h"

#include <memory>
#include <mutex>

#include "platform/base/tick.h"
#include "platform/fs/native_file.h"
#include "platform/gdi/gdi.h"
#include "platform/media/mci_driver.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/ui.h"
#include "platform/video/video_player.h"

namespace kestrova::video {

namespace {

constexpr const char* kWindowClass = "KestrovaVideoWindow";

void register_window_class() {
    WNDCLASSA wc{};
    // Black under and around the picture (the overlay covers the rest).
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = kWindowClass;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    RegisterClassA(&wc);  // fails harmlessly once registered
}

// The message carries the outcome in wParam and the device id in lParam; without a window it is
// dropped.
void post_notify(HWND hwnd, MCIDEVICEID id, WPARAM flag) {
    if (hwnd) PostMessageA(hwnd, MM_MCINOTIFY, flag, static_cast<LPARAM>(id));
}

HWND callback_of(DWORD_PTR flags, DWORD_PTR params) {
    if (!(flags & MCI_NOTIFY) || !params) return nullptr;
    // MCI parameter blocks start with dwCallback, so a block can be read through the generic type
    // whatever its command.
    return reinterpret_cast<HWND>(reinterpret_cast<const MCI_GENERIC_PARMS*>(params)->dwCallback);
}

class VideoDevice : public media::MciDevice {
public:
    VideoDevice() : state_(std::make_shared<Shared>()) {}
    // A device destroyed without MCI_CLOSE still gets the full shutdown. After an MCI_CLOSE this
    // second close finds nothing pending and no window.
    ~VideoDevice() override { close(); }

    MCIERROR open(DWORD_PTR flags, const MCI_OPEN_PARMSA* p) {
        std::string element = (flags & MCI_OPEN_ELEMENT) && p->lpstrElementName ? p->lpstrElementName : "";
        if (element.empty()) return MCIERR_MISSING_PARAMETER;
        std::string native = fs::native_path(element.c_str());
        switch (player_.open(native)) {
        case OpenResult::ok: break;
        case OpenResult::not_found: return MCIERR_FILE_NOT_FOUND;
        default: return MCIERR_INVALID_FILE;
        }
        HWND parent = nullptr;
        DWORD style = WS_POPUP;
        // These flags tell that the caller passed the larger digital-video block; without them its
        // extra fields must not be read. A zero dwStyle keeps the popup default.
        if (flags & (MCI_DGV_OPEN_WS | MCI_DGV_OPEN_PARENT)) {
            auto* dp = static_cast<const MCI_DGV_OPEN_PARMSA*>(p);
            if (flags & MCI_DGV_OPEN_PARENT) parent = dp->hWndParent;
            if ((flags & MCI_DGV_OPEN_WS) && dp->dwStyle) style = dp->dwStyle;
        }
        if (parent && !IsWindow(parent)) return MCIERR_INVALID_DEVICE_NAME;
        // A child needs a parent; without one the window is a popup.
        if (!parent) style = (style & ~static_cast<DWORD>(WS_CHILD)) | WS_POPUP;
        // The caller's visible bit is dropped: a parent with WS_CHILD | WS_VISIBLE gives a hidden
        // child window, which play() shows later.
        style &= ~static_cast<DWORD>(WS_VISIBLE);
        register_window_class();
        window_ = CreateWindowExA(0, kWindowClass, "", style | WS_CLIPSIBLINGS, 0, 0, player_.width(), player_.height(),
                                  parent, nullptr, nullptr, nullptr);
        if (!window_) return MCIERR_CANNOT_LOAD_DRIVER;
        player_.set_window(window_);
        player_.show();
        return 0;
    }

    // The id is set apart from open() and kept in Shared, where the end handler can read it for
    // its message.
    void set_id(MCIDEVICEID id) override { state_->id = id; }

    MCIERROR command(UINT message, DWORD_PTR flags, DWORD_PTR params) override {
        switch (message) {
        case MCI_CLOSE:
            close();
            return 0;
        case MCI_PLAY: return play(flags, reinterpret_cast<const MCI_PLAY_PARMS*>(params));
        // Resume and pause leave a pending notification alone, so a play that was paused and
        // resumed still reports success at its end.
        case MCI_RESUME:
            player_.play();
            return 0;
        case MCI_PAUSE:
            player_.pause();
            return 0;
        case MCI_STOP:
            player_.stop();
            abort_notify(MCI_NOTIFY_ABORTED);
            return 0;
        case MCI_SEEK: {
            auto* p = reinterpret_cast<const MCI_SEEK_PARMS*>(params);
            // The end takes precedence over MCI_TO, and without either the target is 0, the start.
            uint32_t to = (flags & MCI_SEEK_TO_END) ? player_.length_ms()
                          : (flags & MCI_TO) && p   ? p->dwTo
                                                    : 0;
            if ((flags & MCI_TO) && to > player_.length_ms()) return MCIERR_OUTOFRANGE;
            if (!(flags & (MCI_SEEK_TO_START | MCI_SEEK_TO_END | MCI_TO))) return MCIERR_MISSING_PARAMETER;
            // Reached only when the checks above have passed, so a refused seek neither stops the
            // film nor aborts its notification.
            abort_notify(MCI_NOTIFY_ABORTED);
            player_.stop();
            player_.seek(to);
            return 0;
        }
        case MCI_CUE: {
            auto* p = reinterpret_cast<const MCI_DGV_CUE_PARMS*>(params);
            if (!(flags & MCI_TO)) return 0;
            if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
            if (p->dwTo > player_.length_ms()) return MCIERR_OUTOFRANGE;
            // Unlike MCI_SEEK, which stops the film, a cue leaves it paused at the target and
            // keeps a pending notification.
            player_.pause();
            player_.seek(p->dwTo);
            return 0;
        }
        case MCI_SET: {
            auto* p = reinterpret_cast<const MCI_DGV_SET_PARMS*>(params);
            // The block is required only for the two flags that read it; other settings are
            // accepted without effect.
            if ((flags & (MCI_SET_TIME_FORMAT | MCI_DGV_SET_SPEED)) && !p) return MCIERR_NULL_PARAMETER_BLOCK;
            if ((flags & MCI_SET_TIME_FORMAT) && p->dwTimeFormat != MCI_FORMAT_MILLISECONDS)
                return MCIERR_BAD_TIME_FORMAT;
            if (flags & MCI_DGV_SET_SPEED) {
                // Speed is in thousandths: 1000 is normal, 500 becomes 0.5 and 4000, the limit,
                // becomes 4.0. The time format is checked first, so a bad format leaves the speed
                // unchanged.
                if (p->dwSpeed == 0 || p->dwSpeed > 4000) return MCIERR_OUTOFRANGE;
                player_.set_speed(p->dwSpeed / 1000.0);
            }
            return 0;
        }
        case MCI_STATUS: return status(flags, reinterpret_cast<MCI_STATUS_PARMS*>(params));
        case MCI_WHERE: return where(flags, reinterpret_cast<MCI_DGV_RECT_PARMS*>(params));
        case MCI_PUT: return put(flags, reinterpret_cast<const MCI_DGV_RECT_PARMS*>(params));
        case MCI_WINDOW: return window(flags, reinterpret_cast<const MCI_DGV_WINDOW_PARMSA*>(params));
        case MCI_GETDEVCAPS: return caps(flags, reinterpret_cast<MCI_GETDEVCAPS_PARMS*>(params));
        case MCI_BREAK:
        case MCI_REALIZE:
        case MCI_SETVIDEO:
            // Break keys, palettes and their realisation change nothing here:
            // the picture is shown in true colour over the screen.
            return 0;
        default: return MCIERR_UNRECOGNIZED_COMMAND;
        }
    }

private:
    // The part of the device that the end handler shares, guarded by m. Whoever turns pending from
    // true to false under the lock posts the message, so one play cannot be reported twice.
    struct Shared {
        std::mutex m;
        MCIDEVICEID id = 0;
        HWND notify = nullptr;
        bool pending = false;
    };

    void close() {
        // The waiting caller is told first, then the handler is removed so that stopping cannot
        // call it, and the window goes last, once the player has been hidden.
        abort_notify(MCI_NOTIFY_ABORTED);
        player_.set_end_handler(nullptr);
        player_.stop();
        player_.hide();
        // Destroying the parent also destroys a child window, so the handle may no longer be valid
        // here.
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        window_ = nullptr;
    }

    void abort_notify(WPARAM flag) {
        HWND h = nullptr;
        MCIDEVICEID id;
        {
            std::lock_guard g(state_->m);
            // With nothing pending this does nothing, which lets stop, seek, play and close call
            // it freely. The message is posted after the lock is released.
            if (!state_->pending) return;
            state_->pending = false;
            h = state_->notify;
            id = state_->id;
        }
        post_notify(h, id, flag);
    }

    MCIERROR play(DWORD_PTR flags, const MCI_PLAY_PARMS* p) {
        if ((flags & MCI_FROM) && p) {
            // Checked before anything changes, so a bad start leaves the running film and its
            // notification as they were. A start equal to the length is accepted.
            if (p->dwFrom > player_.length_ms()) return MCIERR_OUTOFRANGE;
            player_.stop();
            player_.seek(p->dwFrom);
        }
        // Must come before the new request is armed, or that request would be superseded at once.
        abort_notify(MCI_NOTIFY_SUPERSEDED);
        if (flags & MCI_NOTIFY) {
            std::lock_guard g(state_->m);
            state_->notify = callback_of(flags, reinterpret_cast<DWORD_PTR>(p));
            state_->pending = true;
        }
        // A weak reference, so the handler does not keep Shared alive; once the device is
        // destroyed, lock() yields null and the handler returns.
        std::weak_ptr<Shared> weak = state_;
        player_.set_end_handler([weak] {
            auto s = weak.lock();
            if (!s) return;
            HWND h;
            MCIDEVICEID id;
            {
                std::lock_guard g(s->m);
                // A play without MCI_NOTIFY, or one already aborted, has nothing pending and ends
                // silently.
                if (!s->pending) return;
                s->pending = false;
                h = s->notify;
                id = s->id;
            }
            post_notify(h, id, MCI_NOTIFY_SUCCESSFUL);
        });
        // Set from the flags of this play, so a later play without the flag goes back to the
        // window.
        player_.set_fullscreen((flags & MCI_MCIAVI_PLAY_FULLSCREEN) != 0);
        if (window_ && !IsWindowVisible(window_)) ShowWindow(window_, SW_SHOWNA);
        player_.play();
        // Blocks the calling thread, looking every 10 ms. A pause or stop from another thread ends
        // the wait as well, because the mode is then no longer playing.
        if (flags & MCI_WAIT)
            while (player_.mode() == PlayerMode::playing) Sleep(10);
        return 0;
    }

    MCIERROR status(DWORD_PTR flags, MCI_STATUS_PARMS* p) {
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
        switch (p->dwItem) {
        case MCI_STATUS_LENGTH: p->dwReturn = player_.length_ms(); return 0;
        // With MCI_STATUS_START the question is where the film begins, and its time starts at 0.
        case MCI_STATUS_POSITION: p->dwReturn = (flags & MCI_STATUS_START) ? 0 : player_.position(); return 0;
        case MCI_STATUS_MODE:
            switch (player_.mode()) {
            case PlayerMode::playing: p->dwReturn = MCI_MODE_PLAY; break;
            case PlayerMode::paused: p->dwReturn = MCI_MODE_PAUSE; break;
            default: p->dwReturn = MCI_MODE_STOP; break;
            }
            return 0;
        case MCI_STATUS_READY: p->dwReturn = TRUE; return 0;
        case MCI_STATUS_TIME_FORMAT: p->dwReturn = MCI_FORMAT_MILLISECONDS; return 0;
        // This is the player's current window, which MCI_WINDOW may have set to one of the
        // caller's; it need not be window_.
        case MCI_DGV_STATUS_HWND: p->dwReturn = reinterpret_cast<DWORD_PTR>(player_.window()); return 0;
        default: return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

    MCIERROR where(DWORD_PTR flags, MCI_DGV_RECT_PARMS* p) {
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        RECT r{};
        if (flags & MCI_DGV_WHERE_DESTINATION) {
            r = player_.destination();
        } else if (flags & MCI_DGV_WHERE_WINDOW) {
            GetWindowRect(window_, &r);
            HWND parent = GetParent(window_);
            // The rectangle is converted as two corner points from screen to parent client
            // coordinates, the system MoveWindow uses for a child in put().
            if (parent) MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        } else {
            // With neither flag the answer is the film's natural size at 0,0.
            r = RECT{0, 0, player_.width(), player_.height()};
        }
        // MCI rectangles hold width and height in right and bottom: edges 100, 50, 420, 290 are
        // returned as 100, 50, 320, 240.
        p->rc = RECT{r.left, r.top, r.right - r.left, r.bottom - r.top};
        return 0;
    }

    MCIERROR put(DWORD_PTR flags, const MCI_DGV_RECT_PARMS* p) {
        if (!(flags & MCI_DGV_RECT)) return 0;
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        const RECT& rc = p->rc;  // left, top, width, height
        if (rc.right < 0 || rc.bottom < 0) return MCIERR_OUTOFRANGE;
        if (flags & MCI_DGV_PUT_WINDOW) {
            MoveWindow(window_, rc.left, rc.top, rc.right, rc.bottom, TRUE);
            // A window placed anew shows the whole picture in it.
            player_.set_destination(RECT{0, 0, rc.right, rc.bottom});
        } else if (flags & MCI_DGV_PUT_DESTINATION) {
            // The reverse of where(): position and size 10, 20, 320, 240 become the edges 10, 20,
            // 330, 260.
            player_.set_destination(RECT{rc.left, rc.top, rc.left + rc.right, rc.top + rc.bottom});
        }
        return 0;
    }

    MCIERROR window(DWORD_PTR flags, const MCI_DGV_WINDOW_PARMSA* p) {
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        if (flags & MCI_DGV_WINDOW_HWND) {
            if (p->hWnd && !IsWindow(p->hWnd)) return MCIERR_INVALID_DEVICE_NAME;
            // A null handle returns the picture to the device's own window.
            player_.set_window(p->hWnd ? p->hWnd : window_);
        }
        // The show state applies to the device's own window even while the picture is in another
        // one.
        if (flags & MCI_DGV_WINDOW_STATE) ShowWindow(window_, static_cast<int>(p->nCmdShow));
        return 0;
    }

    MCIERROR caps(DWORD_PTR flags, MCI_GETDEVCAPS_PARMS* p) {
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        if (!(flags & MCI_GETDEVCAPS_ITEM)) return MCIERR_MISSING_PARAMETER;
        switch (p->dwItem) {
        case MCI_GETDEVCAPS_DEVICE_TYPE: p->dwReturn = MCI_DEVTYPE_DIGITAL_VIDEO; return 0;
        // Sound depends on the opened film; the other answers here are fixed.
        case MCI_GETDEVCAPS_HAS_AUDIO: p->dwReturn = player_.has_sound(); return 0;
        case MCI_GETDEVCAPS_HAS_VIDEO:
        case MCI_GETDEVCAPS_USES_FILES:
        case MCI_GETDEVCAPS_COMPOUND_DEVICE:
        case MCI_GETDEVCAPS_CAN_PLAY:
        case MCI_DGV_GETDEVCAPS_CAN_TEST: p->dwReturn = TRUE; return 0;
        case MCI_GETDEVCAPS_CAN_RECORD:
        case MCI_GETDEVCAPS_CAN_EJECT:
        case MCI_GETDEVCAPS_CAN_SAVE: p->dwReturn = FALSE; return 0;
        default: return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

    VideoPlayer player_;
    HWND window_ = nullptr;
    std::shared_ptr<Shared> state_;
};

MCIERROR open_video(DWORD_PTR flags, MCI_OPEN_PARMSA* p, std::unique_ptr<media::MciDevice>& out) {
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    auto dev = std::make_unique<VideoDevice>();
    // On failure out is left untouched, and dev goes out of scope, closing whatever open() had set
    // up.
    if (MCIERROR r = dev->open(flags, p)) return r;
    out = std::move(dev);
    return 0;
}

}  // namespace

void register_video_mci_drivers() {
    // The three types share one opener, so the type name does not affect how a film is decoded;
    // the last one lists no file extension.
    media::register_mci_driver({"AVIVIDEO", {"avi"}, open_video});
    media::register_mci_driver({"MPEGVIDEO", {"mpg", "mpeg"}, open_video});
    media::register_mci_driver({"digitalvideo", {}, open_video});
}

void unregister_video_mci_drivers() {
    // These names must match the ones registered above, or a driver stays registered.
    for (const char* t : {"AVIVIDEO", "MPEGVIDEO", "digitalvideo"}) media::unregister_mci_driver(t);
}

}  // namespace kestrova::video
