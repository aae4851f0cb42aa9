#pragma once
// What a student does while a waiting dialog is up (a course being opened):
// one message posted to a window as the program's thread takes its first
// message with a waiting dialog running. A step cannot do it, since every
// step waits for the dialog's worker. In-process runs only (the hook is the
// program's).
#include <atomic>

#include "display/widgets/wait_dialog.h"
#include "platform/ui/hooks.h"
#include "platform/ui/message.h"

namespace kestrova::test {

class PostUnderWaitDialog {
public:
    PostUnderWaitDialog(HWND to, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
        : to_(to), message_(message), wParam_(wParam), lParam_(lParam) {
        instance_ = this;
        hook_ = ::SetWindowsHookExA(WH_GETMESSAGE, &PostUnderWaitDialog::Seen, nullptr, 0);
    }
    ~PostUnderWaitDialog() {
        ::UnhookWindowsHookEx(hook_);
        instance_ = nullptr;
    }
    PostUnderWaitDialog(const PostUnderWaitDialog&) = delete;
    PostUnderWaitDialog& operator=(const PostUnderWaitDialog&) = delete;

    bool hooked() const { return hook_ != nullptr; }
    bool posted() const { return posted_; }

private:
    static LRESULT Seen(int code, WPARAM remove, LPARAM lp) {
        PostUnderWaitDialog* self = instance_;
        if (code >= 0 && remove == PM_REMOVE && self && !self->posted_ && WaitDialogsRunning() > 0) {
            self->posted_ = true;
            ::PostMessageA(self->to_, self->message_, self->wParam_, self->lParam_);
        }
        return ::CallNextHookEx(nullptr, code, remove, lp);
    }

    static inline PostUnderWaitDialog* instance_ = nullptr;
    HWND to_;
    UINT message_;
    WPARAM wParam_;
    LPARAM lParam_;
    HHOOK hook_ = nullptr;
    std::atomic<bool> posted_{false};
};

}  // namespace kestrova::test
