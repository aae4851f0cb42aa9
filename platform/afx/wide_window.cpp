/*
 * Lets UTF-16 callers use the wide window calls on windows that are created and driven through the
 * ANSI ones. A text message is first offered as UTF-16, wrapped in a WideTextCall whose address
 * travels in a registered message; if the receiver does not mark it handled, the call falls back
 * to the plain message through send_converted. Other messages pass straight through. Setting and
 * reading window text goes through SendMessageW too, so it follows the same two steps.
 */
#include "platform/afx/wide_window.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/afx/afx_constants.h"
#include "platform/base/code_page.h"

namespace kestrova::afx {

namespace {
const char kUnicodeProp[] = "KestrovaUnicodeWindow";
}

UINT wide_text_message() {
    static const UINT message = RegisterWindowMessageA("KestrovaWideText");
    return message;
}

// Decides which messages SendMessageW offers as UTF-16. A message missing here goes to
// SendMessageA with its parameters untouched, so a new text message needs an entry, and a case in
// send_converted if its string has to be converted.
bool is_text_message(UINT msg) {
    switch (msg) {
        case WM_SETTEXT:
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
        case EM_REPLACESEL:
        case EM_GETLINE:
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_GETTEXT:
        case LB_GETTEXTLEN:
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING:
            return true;
        default:
            return false;
    }
}

// Counts UTF-16 units, not characters, so a surrogate pair counts as two. Null counts as 0.
size_t wide_length(LPCWSTR text) {
    size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// Converts in two passes, one to measure and one to fill. A negative length means the text ends at
// its terminator; otherwise exactly that many bytes are read. Null, empty or failed input gives an
// empty string.
std::u16string to_utf16(const char* text, UINT code_page, int length) {
    if (text == nullptr) return {};
    const int bytes = length < 0 ? static_cast<int>(std::strlen(text)) : length;
    if (bytes == 0) return {};
    const UINT cp = code_page == 0 ? CP_ACP : code_page;
    const int n = MultiByteToWideChar(cp, MB_USEGLYPHCHARS, text, bytes, nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0) MultiByteToWideChar(cp, MB_USEGLYPHCHARS, text, bytes, reinterpret_cast<LPWSTR>(out.data()), n);
    return out;
}

std::string from_utf16(const std::u16string& text, UINT code_page) {
    if (text.empty()) return {};
    const UINT cp = code_page == 0 ? CP_ACP : code_page;
    const auto* w = reinterpret_cast<LPCWSTR>(text.data());
    // The explicit size leaves the terminator out of the count, so the result holds no extra zero
    // byte at its end.
    const int n = WideCharToMultiByte(cp, 0, w, static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(cp, 0, w, static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

}  // namespace kestrova::afx

using kestrova::afx::from_utf16;
using kestrova::afx::to_utf16;

HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    const std::string cls =
        from_utf16(std::u16string(reinterpret_cast<const char16_t*>(class_name),
                                  kestrova::afx::wide_length(class_name)));
    HWND h = CreateWindowExA(ex_style, cls.c_str(), "", style, x, y, width, height, parent, menu, instance, param);
    if (h == nullptr) return nullptr;
    // Only the presence of this property matters, not its value; IsWindowUnicode looks for it.
    SetPropA(h, kestrova::afx::kUnicodeProp, reinterpret_cast<HANDLE>(1));
    // The title is set only now, through SetWindowTextW, so that it is offered as UTF-16 first.
    // Code that runs during creation does not see it yet.
    if (window_name && *window_name) SetWindowTextW(h, window_name);
    return h;
}

BOOL IsWindowUnicode(HWND hwnd) { return GetPropA(hwnd, kestrova::afx::kUnicodeProp) != nullptr; }

namespace {

// A window that does not take UTF-16 gets the text converted.
LRESULT send_converted(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    auto in = [](LPARAM l) {
        auto* w = reinterpret_cast<LPCWSTR>(l);
        return from_utf16(std::u16string(reinterpret_cast<const char16_t*>(w), kestrova::afx::wide_length(w)));
    };
    switch (msg) {
        case WM_SETTEXT:
        case EM_REPLACESEL:
        case LB_ADDSTRING:
        case LB_INSERTSTRING:
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
        case LB_SELECTSTRING: {
            const std::string s = in(lparam);
            // s must live until the send returns, which it does because SendMessageA waits. A null
            // lparam stays null instead of becoming a pointer to an empty string.
            return SendMessageA(hwnd, msg, wparam, lparam ? reinterpret_cast<LPARAM>(s.c_str()) : 0);
        }
        case WM_GETTEXT: {
            const int max = static_cast<int>(wparam);
            auto* out = reinterpret_cast<char16_t*>(lparam);
            if (!out || max <= 0) return 0;
            const int n = static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
            // WM_GETTEXTLENGTH leaves out the terminator, hence the extra byte; the buffer is
            // sized by the window's text, not by the caller's limit.
            std::vector<char> buf(static_cast<size_t>(std::max(n, 0)) + 1, 0);
            SendMessageA(hwnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
            const std::u16string w = to_utf16(buf.data());
            // The limit counts the terminator and applies after conversion: with max 5 and nine
            // units of text, four are copied, out[4] is 0 and 4 is returned.
            const size_t count = std::min(w.size(), static_cast<size_t>(max - 1));
            std::copy(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(count), out);
            out[count] = 0;
            return static_cast<LRESULT>(count);
        }
        case LB_GETTEXT: {
            const LRESULT n = SendMessageA(hwnd, LB_GETTEXTLEN, wparam, 0);
            // A negative length is the list box's error, for example for an index out of range,
            // and goes back as it is.
            if (n < 0) return n;
            std::vector<char> buf(static_cast<size_t>(n) + 1, 0);
            SendMessageA(hwnd, LB_GETTEXT, wparam, reinterpret_cast<LPARAM>(buf.data()));
            const std::u16string w = to_utf16(buf.data());
            auto* out = reinterpret_cast<char16_t*>(lparam);
            // LB_GETTEXT carries no buffer size, so the caller must provide room for the converted
            // text and its terminator.
            if (out) {
                std::copy(w.begin(), w.end(), out);
                out[w.size()] = 0;
            }
            return static_cast<LRESULT>(w.size());
        }
        default:
            return SendMessageA(hwnd, msg, wparam, lparam);
    }
}

}  // namespace

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (!kestrova::afx::is_text_message(msg)) return SendMessageA(hwnd, msg, wparam, lparam);
    // call stays on this stack while SendMessageA waits, so the receiver can write to it. The
    // handled flag is needed because 0 may be a real result as well as the answer of a window that
    // does not know the message.
    kestrova::afx::WideTextCall call{msg, wparam, lparam};
    const LRESULT r = SendMessageA(hwnd, kestrova::afx::wide_text_message(), 0, reinterpret_cast<LPARAM>(&call));
    if (call.handled) return r;
    return send_converted(hwnd, msg, wparam, lparam);
}

BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    static const char16_t empty[1] = {0};
    // A null text becomes a pointer to a lone terminator, so the receiver gets a string to read
    // and the window's text is cleared.
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : reinterpret_cast<LPCWSTR>(empty)))
               ? TRUE
               : FALSE;
}

int GetWindowTextW(HWND hwnd, LPWSTR buffer, int max_count) {
    if (!buffer || max_count <= 0) return 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) { return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0)); }
