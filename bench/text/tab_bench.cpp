// The grammar corner's tab switch: an already created tab shown, laid out
// into the container's back buffer and refreshed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "bench/support/bench_display.h"
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/tab_screen.h"
#include "platform/afx/afx.h"
#include "platform/afx/message_map.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/kit/sample_build.h"

namespace {

// A tab laid out the standard way from the container's screen file.
class FileTab : public CVueSprite {
public:
    explicit FileTab(LPCTSTR name) : CVueSprite(name, IDD_SCREEN_FORM) {}
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override {
        // The base layout runs before LoadScreen, and the file name is made from GetName, so the
        // name given to the constructor decides which screen file is read.
        Freeze();
        CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
        LoadScreen(g_CourseConfig.MakeScreenFileName(GetName()));
        Unfreeze();
        // The rectangle is copied last, after the base layout and the screen load, so the caller
        // gets m_rcView as both have left it. A caller with no use for it passes null.
        if (out) *out = m_rcView;
    }
};

class GrammarTab : public FileTab {
    DECLARE_DYNCREATE(GrammarTab)
public:
    // The constructor takes no argument because dynamic creation through the runtime class can
    // only call a default constructor.
    GrammarTab() : FileTab("GraDi") {}
    void EnterViewStorage(StorageStack* screenFile) override { screenFile->OpenStorage("Grammaire", FALSE, TRUE); }
    void BuildSprites(StorageStack* screenFile) override { LoadSprite(screenFile, 2140); }
};
// The base named here is CVueSprite although the class derives from FileTab: FileTab declares no
// runtime class of its own, so the macro could not refer to it.
IMPLEMENT_DYNCREATE(GrammarTab, CVueSprite)

class GrammarCorner : public CVueAOnglet {
public:
    GrammarCorner() : CVueAOnglet("GraDi", 2100, 2102) {
        // The same class is added three times, so the tabs that the loop switches between load the
        // same sprite number and each switch has like work to do.
        for (int i = 0; i < 3; ++i) m_TabClasses.Add(RUNTIME_CLASS(GrammarTab));
    }
};

class Page : public CFrameWnd {
public:
    CDibDC buffer;
};

void BM_SwitchToACreatedTab(benchmark::State& state) {
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::display::SystemPalette::instance().reset();
    kestrova::bench::start_headless_display();
    kestrova::test::TempFolder files;
    kestrova::kit::write_sample_screen(files, "GraDi");
    {
        CWinApp app("TabBench");
        // The path is copied to the heap because the joined std::string is a temporary that ends
        // with this statement. It points into the temporary folder with the sample screen and is
        // set before RefreshFolder and before a screen file name is made.
        app.m_pszHelpFilePath = strdup((files.str() + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        auto* page = new Page;
        page->buffer.Create(640, 480, 8);
        page->Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, nullptr);
        app.m_pMainWnd = page;
        auto* corner = new GrammarCorner;
        corner->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), page, 0, nullptr);
        CContexte sentence(3);
        corner->SetContext(&sentence);
        corner->Enter();
        CRect out;
        corner->Layout(&out, &page->buffer, 0, 0, 640, 480, 0, 0);
        corner->Activate();
        // Tab 2 is selected outside the timed loop, so the first pass, which asks for tab 1, is
        // already a change of tab.
        corner->SelectTab(2);
        int tab = 1;
        for (auto _ : state) {
            corner->SelectTab(tab);
            corner->Refresh(nullptr);
            // Alternates between the two tabs: 3 - 1 gives 2, then 3 - 2 gives 1, so no pass
            // selects the tab that is already shown.
            tab = 3 - tab;
        }
        corner->Deactivate();
        corner->Leave();
        page->DestroyWindow();
        // The page is gone once DestroyWindow returns, so the application must not keep its
        // pointer while it is itself destroyed at the end of this block.
        app.m_pMainWnd = nullptr;
    }
    // The application and the sentence context have ended with the inner block by now; the display
    // is stopped only after the leftover temporary windows are deleted.
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
}
BENCHMARK(BM_SwitchToACreatedTab)->Unit(benchmark::kMillisecond);

}  // namespace
