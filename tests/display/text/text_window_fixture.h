/*
 * Starts a headless 640 by 480 screen for each test, with a parent window and one font, and builds
 * text windows sized in characters and lines of that font. SetUp measures the advance and the line
 * height, which make() needs to turn its counts into pixels. The windows stay in a list that
 * TearDown empties before it destroys their parent. A finished layout can be flattened to one
 * string for comparison, and the parent logs a chosen set of messages.
 */
#pragma once
// Text windows on a plain parent window under the headless screen, in the
// monospaced face "Courier New" maps to: every width is a whole number of
// one advance, read once from the font.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/afx/afx.h"
#include "platform/backend/headless_backend.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/clock.h"
#include "platform/gdi/afx_dc.h"
#include "platform/ui/display.h"

namespace kestrova::test {

// A parent that records the messages it receives.
class RecordingParent : public CWnd {
public:
    struct Message {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK ||
            message == WM_CONTEXTMENU || message == WM_TEXTCLICK || message == WM_TEXTDBLCLICK) {
            log.push_back({message, wParam, lParam});
            // Runs after the entry is logged and before the base class handles the message, so a
            // hook already finds it in the log.
            if (on_message) on_message(message);
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<UINT> messages() const {
        std::vector<UINT> out;
        for (const Message& m : log) out.push_back(m.message);
        return out;
    }
    std::vector<Message> log;
    std::function<void(UINT)> on_message;
};

class TextWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock::use_manual(1'000'000'000'000LL);
        display::ScreenSurface::instance().set_format({640, 480, 8});
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Screen", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        ASSERT_TRUE(font.Create(FALSE, courier(), 12.0, FALSE, FALSE, TRUE));
        CClientDC dc(&parent);
        CFont* old = dc.SelectObject(&font);
        advance = dc.GetTextExtent("a", 1).cx;
        ASSERT_GT(advance, 0);
        // Ten different letters must measure ten times "a", since tests compute word positions and
        // widths as multiples of the advance.
        ASSERT_EQ(dc.GetTextExtent("abcdefghij", 10).cx, 10 * advance) << "the face is not monospaced";
        dc.SelectObject(old);
        lineHeight = font.GetAscent() + font.GetDescent() + font.GetExternalLeading();
        ASSERT_GT(lineHeight, 0);
    }
    void TearDown() override {
        windows.clear();
        // TearDown also runs after an assertion has stopped SetUp early, when the parent may have
        // no handle yet.
        if (parent.m_hWnd) parent.DestroyWindow();
        pump();
        afx::delete_temporary_windows();
        ui::stop_display();
        clock::use_real();
    }

    static FontDescription courier() {
        FontDescription d;
        d.face = "Courier New";
        return d;
    }

    // A window whose room between the margins (2 left, 2 right) is `chars`
    // advances plus `extra` pixels, and `lines` line heights tall.
    CFenTexte* make(int chars, int lines, BOOL several = TRUE, int align = 0, BOOL spread = FALSE, int extra = 0,
                    CListeFenTexte* group = nullptr, POINT at = {10, 10}) {
        auto w = std::make_unique<CFenTexte>();
        // With chars 10 and extra 0 the width is 4 + 10 * advance. With chars 0 and extra -3 it is
        // 1 pixel, narrower than the two margins.
        const CRect r(at.x, at.y, at.x + 4 + chars * advance + extra, at.y + lines * lineHeight);
        EXPECT_TRUE(w->Create(&r, &parent, 100 + static_cast<UINT>(windows.size()), group, align, spread, FALSE,
                              several));
        windows.push_back(std::move(w));
        // The list owns the window; the pointer survives later make() calls but not
        // windows.clear().
        return windows.back().get();
    }

    // Each line as the concatenation of its words.
    static std::string lines_of(const CFenTexte& w) {
        // Two lines give "aaa bbb|ccc ddd"; a newline kept as a word stays in the string before
        // the bar.
        std::string out;
        for (INT_PTR l = 0; l < w.m_Lignes.GetSize(); ++l) {
            if (l) out += '|';
            for (INT_PTR k = 0; k < w.m_Lignes[l].m_Mots.GetSize(); ++k)
                out += w.m_Lignes[l].m_Mots[k].m_strText.GetString();
        }
        return out;
    }

    void pump() {
        MSG m;
        // The bound ends the loop even if handlers keep posting messages.
        for (int guard = 0; guard < 10000 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
            if (m.message == WM_QUIT) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    // Declared before the windows, so the parent and font are destroyed after them.
    RecordingParent parent;
    CPolice font;
    int advance = 0;
    int lineHeight = 0;
    std::vector<std::unique_ptr<CFenTexte>> windows;
};

}  // namespace kestrova::test
