// Text windows: laying out a paragraph, with and without shrinking, and
// drawing a screen's worth of windows into the back buffer.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/bench_display.h"
#include "display/bitmaps/dib_dc.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"

namespace {

// A parent window, a font and the back buffer, once for every benchmark.
struct Scene {
    Scene() {
        kestrova::clock::use_manual(1'000'000'000'000LL);
        kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
        // The display comes up before the window and the fonts are created, since both depend on
        // its drawing host. Moving this line down would leave the fonts without metrics.
        kestrova::bench::start_headless_display();
        parent.CreateEx(0, nullptr, "Screen", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr);
        // One description serves both fonts, so they differ in point size alone, 12 against 14.
        FontDescription face;
        face.face = "Courier New";
        font12.Create(FALSE, face, 12.0, FALSE, FALSE, TRUE);
        font14.Create(FALSE, face, 14.0, FALSE, FALSE, TRUE);
        buffer.Create(640, 480, 8);
    }
    CWnd parent;
    CPolice font12, font14;
    CDibDC buffer;
};

// The scene is built on the first call rather than at program start, and then kept until the
// process exits. The benchmarks share its fonts and parent window, so they must leave these as
// they found them.
Scene& scene() {
    static Scene s;
    return s;
}

// `n` words of ordinary French prose.
std::string paragraph(int n) {
    static const char* const words[] = {"Le",    "matin", "nous",   "partons", "vers", "la",   "gare,",
                                        "puis",  "le",    "train",  "roule",   "sans", "bruit", "jusqu'au",
                                        "soir.", "Il",    "fait",   "beau",    "et",   "doux"};
    std::string out;
    for (int i = 0; i < n; ++i) {
        // The space goes before each word but the first, so the text has no space at either end,
        // and n = 0 gives an empty string.
        if (i) out += ' ';
        // The list holds 20 words and starts again after the last: 60 words are three rounds of
        // it, and 15 words stop at "soir.".
        out += words[i % 20];
    }
    return out;
}

void BM_SetTextThatFits(benchmark::State& state) {
    Scene& s = scene();
    CFenTexte w;
    // An area of 620 by 390 pixels, roomy for 60 words at 12 points. The shrinking benchmark below
    // gives the same text only 320 by 120.
    const CRect r(10, 10, 630, 400);
    w.Create(&r, &s.parent, 1, nullptr, 3, FALSE, FALSE, TRUE);
    // The text is built once before the loop, so only SetText is timed and not the joining of
    // words.
    const CString text = paragraph(60).c_str();
    for (auto _ : state) benchmark::DoNotOptimize(w.SetText(text, &s.font12, 0, TRUE, nullptr, FALSE, FALSE));
    w.DestroyWindow();
}
BENCHMARK(BM_SetTextThatFits)->Unit(benchmark::kMicrosecond);

void BM_SetTextShrinkingFrom14Points(benchmark::State& state) {
    Scene& s = scene();
    CFenTexte w;
    const CRect r(10, 10, 330, 130);
    w.Create(&r, &s.parent, 1, nullptr, 0, FALSE, FALSE, TRUE);
    const CString text = paragraph(60).c_str();
    int before = s.font14.GetSize(), after = 0;
    for (auto _ : state) {
        // Each pass hands over font14 again, so the fitting starts from 14 points every time and
        // not from the size the previous pass ended with.
        w.SetText(text, &s.font14, 0, TRUE, nullptr, FALSE, FALSE);
        // The size is read from the window's own font, not from font14, so the two counters below
        // show how far the text was reduced.
        after = w.GetPolice()->GetSize();
    }
    state.counters["from_tenths"] = before;
    state.counters["to_tenths"] = after;
    w.DestroyWindow();
}
BENCHMARK(BM_SetTextShrinkingFrom14Points)->Unit(benchmark::kMicrosecond);

void BM_DrawAllTenWindows150Words(benchmark::State& state) {
    Scene& s = scene();
    CListeFenTexte list;
    for (int i = 0; i < 10; ++i) {
        // Each window is 42 pixels high and starts 46 below the one before, which leaves gaps of
        // 4. The first spans 10 to 52 and the tenth 424 to 466, so all fit in the 480 lines of the
        // buffer.
        const CRect r(10, 10 + 46 * i, 630, 52 + 46 * i);
        CFenTexte* w = list.CreateFenTexte(&r, 1 + i, &s.parent, 0, FALSE, FALSE, TRUE);
        // Ten windows of 15 words make the 150 of the benchmark's name. The text is set here once,
        // so the loop below times drawing without layout calls of its own.
        w->SetText(paragraph(15).c_str(), &s.font12, 0, FALSE, nullptr, FALSE, FALSE);
    }
    POINT origin{0, 0};
    for (auto _ : state) list.DrawAll(&s.buffer, &origin, nullptr, nullptr);
}
BENCHMARK(BM_DrawAllTenWindows150Words)->Unit(benchmark::kMicrosecond);

}  // namespace
