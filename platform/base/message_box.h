#pragma once
// The message-box entry points every part of the system calls. A box goes
// to the test hook when one is set, else to the shower installed for it
// (set_message_box_shower); with none, it is traced (standard error) and
// answered with its default button.
#include <functional>
#include <string>

#include "platform/base/win_types.h"

// Button sets (the low nibble of the type).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_CANCELTRYCONTINUE 0x00000006u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
// Default button.
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFBUTTON4 0x00000300u
#define MB_DEFMASK 0x00000F00u
// Modality and placement.
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_HELP 0x00004000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

// Results.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
inline int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}
// The framework's boxes: the caption is the application's title.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT help_id = 0);
int AfxMessageBox(UINT text_id, UINT type = MB_OK, UINT help_id = (UINT)-1);

namespace kestrova {

struct MessageBoxRequest {
    enum class Source { message_box, afx_text, afx_id, information };
    Source source = Source::message_box;
    HWND owner = nullptr;
    std::string text;     // the text when it was given as text
    std::string caption;
    UINT text_id = 0;     // the text id when it was given by id (0 otherwise)
    UINT caption_id = 0;  // likewise for a caption given by id
    UINT type = MB_OK;
    UINT help_id = 0;
    // The answer when nobody answers; 0: the default button of the type's
    // button set. A box that shows fewer buttons than its type names sets it.
    int unanswered = 0;
};

// The result of a box that nobody answers: its default button (MB_DEFBUTTONn
// of its button set; the first button when n is beyond the set).
int default_message_box_answer(UINT type);

// Every box goes to the hook when one is set (an empty function removes it);
// its result is the box's result. Returns the previous hook.
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
MessageBoxHook set_message_box_hook(MessageBoxHook hook);

// Who draws a box when no hook answers: a shower per source, else the
// general shower, else the box is traced (standard error) and answered with
// its default button. The framework's dialog boxes fill the general slot
// (kestrova::afx::use_dialog_message_boxes); the system's own message box
// fills the slot of Source::information. Showers are installed by start-up
// (or a fixture) before other threads ask for boxes; an empty function
// empties the slot. Each returns the slot's previous shower.
using MessageBoxShower = std::function<int(const MessageBoxRequest&)>;
MessageBoxShower set_message_box_shower(MessageBoxShower shower);
MessageBoxShower set_message_box_shower(MessageBoxRequest::Source source, MessageBoxShower shower);

// Shows a box: the one door of every entry point above and of the system's
// own message box. Order: the test hook, the source's shower, the general
// shower, the trace.
int show_message_box(const MessageBoxRequest& request);

}  // namespace kestrova
