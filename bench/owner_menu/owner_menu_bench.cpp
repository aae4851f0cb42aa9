// The system's owner-drawn right-click menu of twelve items (four with a
// course word inserted) measured and drawn item by item on a memory
// device context, as the menu's window asks for them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/text/owner_menu.h"
#include "platform/gdi/gdi.h"

namespace {

// The bitmap, its context and the fonts are made once before the loop. Each pass builds a fresh
// CMonMenu, so the twelve AppendText calls count in the figure along with the measuring and
// drawing.
void BM_OwnerMenuTwelveItemsMeasuredAndDrawn(benchmark::State& state) {
    TableFont(0).Create(TRUE, StandardFonts()[0], 10.0, FALSE, FALSE, FALSE);
    TableFont(9).Create(FALSE, StandardFonts()[1], 10.0, TRUE, FALSE, FALSE);
    // Room for the 40-byte header and 256 palette entries of 4 bytes, 40 + 1024, since BITMAPINFO
    // itself declares only one colour.
    std::vector<BYTE> buf(40 + 1024);
    auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
    // The negative height makes the 300 x 400 bitmap top-down, so row 0 is the top one.
    info->bmiHeader = BITMAPINFOHEADER{40, 300, -400, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bm);
    const WORD icons[] = {174, 178, 180, 184, 186, 0};
    for (auto _ : state) {
        CMonMenu menu;
        for (int i = 0; i < 12; ++i) {
            // Items 0, 3, 6 and 9 carry the word for %s; items 5 and 11 get icon number 0.
            const bool word = i % 3 == 0;
            menu.AppendText(word ? CString("Chercher %s dans le glossaire") : CString("Revenir au menu principal"),
                            icons[i % 6], 3000 + i, word ? CString("l'\xE9t\xE9") : CString());
        }
        int y = 0;
        for (int i = 0; i < 12; ++i) {
            // Width and height go in as 0 and are read back after MeasureItem, so measuring has to
            // come before the item's rectangle is built.
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, static_cast<UINT>(3000 + i), 0, 0, static_cast<ULONG_PTR>(i)};
            menu.MeasureItem(&mi);
            DRAWITEMSTRUCT di{ODT_MENU, 0, static_cast<UINT>(3000 + i), ODA_DRAWENTIRE, i == 2 ? UINT{ODS_SELECTED} : 0u,
                              reinterpret_cast<HWND>(menu.m_hMenu), dc,
                              RECT{0, y, static_cast<LONG>(mi.itemWidth), y + static_cast<LONG>(mi.itemHeight)},
                              static_cast<ULONG_PTR>(i)};
            menu.DrawItem(&di);
            y += static_cast<int>(mi.itemHeight);
        }
        benchmark::DoNotOptimize(y);
    }
    // The context goes first, because a bitmap must not be deleted while it is still selected into
    // one.
    DeleteDC(dc);
    DeleteObject(bm);
}
BENCHMARK(BM_OwnerMenuTwelveItemsMeasuredAndDrawn)->Unit(benchmark::kMicrosecond);

}  // namespace
