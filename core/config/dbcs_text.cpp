#include "core/config/dbcs_text.h"

#include <atomic>

#include "platform/base/code_page.h"

namespace {

std::atomic<bool> g_dbcs_enabled{true};
std::atomic<bool> g_mideast_enabled{true};

}  // namespace

void SetSystemTextSupport(BOOL dbcsEnabled, BOOL midEastEnabled) {
    g_dbcs_enabled = dbcsEnabled != FALSE;
    g_mideast_enabled = midEastEnabled != FALSE;
}

BOOL IsLanguageSupported(BYTE languageRow) {
    switch (languageRow) {
        case 2:
        case 20: return g_mideast_enabled ? TRUE : FALSE;
        case 9:
        case 24:
        case 25: return g_dbcs_enabled ? TRUE : FALSE;
        default: return TRUE;
    }
}

void FixDbcsTrailingLeadByte(CString& text) {
    if (!g_dbcs_enabled) return;
    // Walked from the start: a trail byte may take the value of a lead byte,
    // and a text ending in a whole double-byte character needs nothing.
    const std::string_view bytes = text.view();
    size_t i = 0;
    while (i < bytes.size()) {
        if (IsDBCSLeadByte(static_cast<BYTE>(bytes[i]))) {
            if (i + 1 == bytes.size()) {
                text += ' ';
                return;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}
