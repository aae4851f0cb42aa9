#pragma once
// Unicode windows. The window system speaks ANSI; a window made with
// CreateWindowExW is marked Unicode, and the framework's edit and list box
// then take and give their text in UTF-16 through the W calls below (other
// windows get the text converted through the ANSI code page).
#include <string>

#include "platform/ui/ui.h"

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL IsWindowUnicode(HWND hwnd);
// The text messages (WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH, EM_REPLACESEL,
// EM_GETLINE, LB_ADDSTRING, LB_INSERTSTRING, LB_GETTEXT, LB_GETTEXTLEN,
// LB_FINDSTRING, LB_FINDSTRINGEXACT, LB_SELECTSTRING) carry UTF-16; the
// others go as SendMessageA.
LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text);
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count);
int GetWindowTextLengthW(HWND hwnd);

namespace kestrova::afx {

// A text message in UTF-16 handed to a control that understands it.
struct WideTextCall {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool handled = false;
};
UINT wide_text_message();
bool is_text_message(UINT msg);

// UTF-16 <-> the ANSI code page (or another code page).
std::u16string to_utf16(const char* text, UINT code_page = 0, int length = -1);
std::string from_utf16(const std::u16string& text, UINT code_page = 0);
size_t wide_length(LPCWSTR text);

}  // namespace kestrova::afx
