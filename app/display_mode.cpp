// Which page size the course is shown at, and whether the display mode must
// change for it. The modes are the window system's virtual modes: changing
// one changes the program's screen, never the machine's.
#include <vector>

#include "app/app.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/font_table.h"
#include "display/widgets/info_dialog.h"
#include "display/widgets/information.h"

namespace {

using ModeList = std::vector<DEVMODEA*>;

// Fits the course's two page sizes, 640x480 and 1024x768, to the screen at hand. The modes are
// listed and those with a matching home screen file become candidates, unless the running mode
// already serves. Otherwise the best candidate is offered to the user, next to a fallback no
// larger or deeper than the present screen. The outcome goes into the application's screen fields
// and the course configuration together, and fonts and palettes are then reloaded on the paths
// that settle on a candidate.
void DeleteDisplayModeList(ModeList& list) {
    for (DEVMODEA* m : list) delete m;
    list.clear();
}

// FALSE at width 1024 gives "E10ACC.ECR", TRUE at 640 gives "L06ACC.ECR". Any width other than 640
// counts as the large page.
CString HomeFile(BOOL eight, int width) {
    CString folder = g_CourseConfig.GetFolder();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
    return folder + (eight ? "L" : "E") + (width == 640 ? "06ACC.ECR" : "10ACC.ECR");
}

// CDS_TEST only asks whether the mode could be set; nothing on the screen changes.
BOOL Tests(DEVMODEA* m) { return ChangeDisplaySettingsA(m, CDS_TEST) == DISP_CHANGE_SUCCESSFUL; }

BOOL Same(const DEVMODEA& m, int width, int height, int depth) {
    return static_cast<int>(m.dmPelsWidth) == width && static_cast<int>(m.dmPelsHeight) == height &&
           static_cast<int>(m.dmBitsPerPel) == depth;
}

}  // namespace

// Ranks two modes by rules in strict order: one that passes the test, then 16 bits or more, then a
// width of 1024, then fewer bits. Between 1024x768 at 32 and at 16 bits, both passing, the 16-bit
// one wins; 640x480 at 16 loses to 1024x768 at 32. A tie keeps a.
DEVMODEA* BetterDisplayMode(DEVMODEA* a, DEVMODEA* b) {
    const BOOL ta = Tests(a), tb = Tests(b);
    if (ta && !tb) return a;
    if (tb && !ta) return b;
    if (a->dmBitsPerPel >= 16 && b->dmBitsPerPel < 16) return a;
    if (a->dmBitsPerPel < 16 && b->dmBitsPerPel >= 16) return b;
    const auto fewer = [](DEVMODEA* x, DEVMODEA* y) { return y->dmBitsPerPel < x->dmBitsPerPel ? y : x; };
    if (a->dmPelsWidth == 1024) return b->dmPelsWidth != 1024 ? a : fewer(a, b);
    if (b->dmPelsWidth == 1024) return b;
    return fewer(a, b);
}

BOOL CPravettoApp::NegotiateDisplayMode(BOOL keepResolution, BOOL afterDisplayChange) {
    DoWaitCursor(-1);
    HDC dc = ::GetDC(nullptr);
    const int width = ::GetDeviceCaps(dc, HORZRES), height = ::GetDeviceCaps(dc, VERTRES);
    // Planes are multiplied in because a planar screen spreads a pixel's bits: 4 planes of 1 bit
    // make a depth of 4.
    m_nColorDepth = static_cast<SHORT>(::GetDeviceCaps(dc, BITSPIXEL) * ::GetDeviceCaps(dc, PLANES));
    ::ReleaseDC(nullptr, dc);
    m_nScreenWidth = width;
    m_nScreenHeight = height;
    m_b256Colours = m_nColorDepth >= 8;

    ModeList candidates;
    BOOL accepted = FALSE;
    for (DWORD i = 0; !accepted; ++i) {
        auto* mode = new DEVMODEA{};
        // The structure's size must be filled in before the call, which uses it to know what it
        // may write.
        mode->dmSize = sizeof(DEVMODEA);
        // Failure is the normal end of the list: the index has passed the last mode.
        if (!EnumDisplaySettingsA(nullptr, i, mode)) {
            delete mode;
            break;
        }
        const int bits = static_cast<int>(mode->dmBitsPerPel);
        const BOOL pageSize = (mode->dmPelsWidth == 640 && mode->dmPelsHeight == 480) ||
                              (mode->dmPelsWidth == 1024 && mode->dmPelsHeight == 768);
        const BOOL current = Same(*mode, width, height, m_nColorDepth);
        BOOL kept = FALSE;
        if (bits >= 8 && pageSize) {
            const int w = static_cast<int>(mode->dmPelsWidth);
            if (bits > 8) {
                if (FileExists(HomeFile(FALSE, w))) {
                    if (current)
                        accepted = TRUE;
                    else {
                        candidates.push_back(mode);
                        kept = TRUE;
                    }
                } else if (FileExists(HomeFile(TRUE, w)) && static_cast<int>(mode->dmPelsWidth) == width &&
                           static_cast<int>(mode->dmPelsHeight) == height) {
                    m_nColorDepth = 8;
                    accepted = TRUE;
                }
            } else if (FileExists(HomeFile(TRUE, w))) {
                if (current)
                    accepted = TRUE;
                else {
                    candidates.push_back(mode);
                    kept = TRUE;
                }
            }
        }
        // Each mode record has one owner: the candidate list, m_pSavedMode, or nobody, in which
        // case it is deleted here. The saved mode is therefore never in the list that is freed
        // later.
        if (!kept) {
            if (!m_pSavedMode && current)
                m_pSavedMode = mode;
            else
                delete mode;
        }
    }
    // Keeps the application's fields and the course configuration in step, so a page size should
    // be set through here and not field by field.
    auto finish = [&](int pageWidth, int pageHeight, int depth) {
        m_nScreenWidth = pageWidth;
        m_nScreenHeight = pageHeight;
        m_nColorDepth = static_cast<SHORT>(depth);
        g_CourseConfig.SetScreenMetrics(pageWidth, pageHeight, static_cast<WORD>(depth));
    };
    if (accepted) {
        DeleteDisplayModeList(candidates);
        finish(width, height, m_nColorDepth);
        DoWaitCursor(1);
        if (afterDisplayChange) ReloadDisplayResources();
        return TRUE;
    }
    if (candidates.empty()) {
        // No listed mode fits, but the page can still be shown on a screen of another size. At
        // 1920x1080 and 32 bits with E10ACC.ECR present, the result is a 1024x768 page and no mode
        // change. Depths between 8 and 16 have no file prefix and fail.
        const char* prefix = m_nColorDepth == 8 ? "L" : (m_nColorDepth >= 16 ? "E" : nullptr);
        if (prefix) {
            CString folder = g_CourseConfig.GetFolder();
            if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
            if (FileExists(folder + prefix + (width < 1024 ? "06ACC.ECR" : "10ACC.ECR"))) {
                if (width < 1024)
                    finish(640, 480, m_nColorDepth);
                else
                    finish(1024, 768, m_nColorDepth);
                return TRUE;
            }
        }
        if (!afterDisplayChange) {
            StopSplash();
            CInformation::ShowMessage(4781, 0, 1);
        }
        return FALSE;
    }
    DEVMODEA* best = candidates[0];
    for (size_t i = 1; i < candidates.size(); ++i) best = BetterDisplayMode(best, candidates[i]);
    LONG change = ChangeDisplaySettingsA(best, CDS_TEST);
    DEVMODEA* fallback = nullptr;
    for (DEVMODEA* c : candidates) {
        // The fallback must fit in the present screen in depth, width and height, so it can be
        // used without switching. best has no such bound.
        if (static_cast<int>(c->dmBitsPerPel) > m_nColorDepth || static_cast<int>(c->dmPelsWidth) > width ||
            static_cast<int>(c->dmPelsHeight) > height)
            continue;
        fallback = fallback ? BetterDisplayMode(fallback, c) : c;
    }
    // After a change of display nothing is asked: the fitting candidate is taken, or the call
    // fails. The saved mode described the earlier screen and is dropped.
    if (afterDisplayChange) {
        if (!fallback) {
            DeleteDisplayModeList(candidates);
            return FALSE;
        }
        finish(static_cast<int>(fallback->dmPelsWidth), static_cast<int>(fallback->dmPelsHeight),
               static_cast<int>(fallback->dmBitsPerPel));
        ReloadDisplayResources();
        delete m_pSavedMode;
        m_pSavedMode = nullptr;
        DeleteDisplayModeList(candidates);
        return TRUE;
    }
    // Stays 0 when no question is asked, which leads to the fallback just as answer 2 does.
    int answer = 0;
    if (!keepResolution && (change == DISP_CHANGE_SUCCESSFUL || change == DISP_CHANGE_RESTART)) {
        StopSplash();
        std::vector<InfoDlgButton> buttons{{1, 4786}};
        // Going on in the present mode is offered only if a fallback exists and the screen holds
        // at least the small page.
        if (fallback && width >= 640 && height >= 480) buttons.push_back({2, 4787});
        buttons.push_back({3, 4788});
        buttons.push_back({0, 0});
        InfoDlg question(change == DISP_CHANGE_SUCCESSFUL ? 4782 : 4783, buttons.data(), 1, 1, nullptr, 1);
        answer = static_cast<int>(question.DoModal());
    }
    if (answer == 3) {
        DeleteDisplayModeList(candidates);
        return FALSE;
    }
    DEVMODEA* chosen = nullptr;
    if (answer == 1) {
        // The test result is replaced by that of the real switch, which the check further down
        // then judges.
        change = ChangeDisplaySettingsA(best, CDS_UPDATEREGISTRY);
        m_bDisplayModeChanged = 1;
        chosen = best;
    } else {
        if (!fallback) {
            StopSplash();
            CInformation::ShowMessage(4781, 0, 1);
            DeleteDisplayModeList(candidates);
            return FALSE;
        }
        chosen = fallback;
    }
    // The values are copied out before the list is freed, because chosen points into it.
    finish(static_cast<int>(chosen->dmPelsWidth), static_cast<int>(chosen->dmPelsHeight),
           static_cast<int>(chosen->dmBitsPerPel));
    if (answer == 1) LoadInterfaceFonts(m_nInterfaceLanguage, 17);
    ReloadDisplayResources();
    DeleteDisplayModeList(candidates);
    if (change != DISP_CHANGE_SUCCESSFUL) {
        delete m_pSavedMode;
        m_pSavedMode = nullptr;
        // With answer 2 the present screen is kept on purpose, so a best mode that could not be
        // set at once is no failure.
        if (answer != 2) {
            // A change that would need the machine restarted is never made.
            CInformation::ShowMessage(4784, 0, 1);
            return FALSE;
        }
    }
    m_bSplashWanted = 1;
    StartSplash(FALSE);
    DoWaitCursor(1);
    return TRUE;
}

void CPravettoApp::ReloadDisplayResources() {
    LoadInterfaceFonts(m_nInterfaceLanguage, 17);
    LoadCourseFonts(m_nCourseLanguage);
    CString folder = g_CourseConfig.GetFolder();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '\\') folder += '\\';
    m_palette.ReadFile(folder + "palette.bmp");
    m_accentPalette.ReadFile(folder + "palacc.bmp");
    // Combines the two palettes, so both files must have been read before it. The course palette
    // is then loaded separately from the same palette.bmp.
    MakeDisplayPalette(&m_palette, &m_accentPalette);
    m_coursePalette.LoadFile(folder + "palette.bmp", CString(), FALSE);
    m_coursePalette.SetSharedPalette(TRUE);
}
