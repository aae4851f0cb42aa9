// A 20 KB rich-text page read and laid out (what EM_STREAMIN and the first
// paint cost), the same page drawn, and a 12-item owner-drawn menu
// measured and drawn through the framework's default dispatch to its
// menu object.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/afx/menu_object.h"
#include "platform/afx/rtf_layout.h"
#include "platform/gdi/gdi.h"

namespace {

// A grammar-page-like document of about 20 KB: headings, justified
// paragraphs with bold and italic words, a table and accented letters.
std::string page() {
    // The header declares the two fonts and two colours that the \f0, \f1, \cf1 and \cf2 runs
    // below refer to. Its opening brace is closed only at the return.
    std::string s =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}}{\\colortbl;\\red0\\green0\\blue128;\\red128\\green0\\blue0;}\n";
    int n = 0;
    // The size is tested before a whole block is added, so the text ends a little past 20000 bytes
    // and never in the middle of a table row.
    while (s.size() < 20000) {
        s += "\\pard\\qc\\sb240\\sa120\\f1\\fs28\\b\\cf1 Le pr\\'e9sent de l'indicatif " + std::to_string(++n) +
             "\\b0\\cf0\\par\n";
        s += "\\pard\\qj\\li360\\fi-180\\f0\\fs22 On emploie le \\b pr\\'e9sent\\b0  pour une action qui se "
             "d\\'e9roule au moment o\\'f9 l'on parle, pour une v\\'e9rit\\'e9 g\\'e9n\\'e9rale ou une "
             "habitude : \\i je parle, tu parles, il parle\\i0 . Les verbes du premier groupe prennent les "
             "terminaisons \\cf2 -e, -es, -e, -ons, -ez, -ent\\cf0 .\\par\n";
        s += "\\trowd\\cellx2000\\cellx4000\\cellx6000 \\intbl je parle\\cell nous parlons\\cell \\'e9couter\\cell\\row"
             "\\pard\n";
    }
    return s + "}";
}

// An 8-bit memory bitmap selected into its own DC, so layout and drawing run without a window.
struct MemoryPicture {
    HDC dc;
    HBITMAP bm;
    MemoryPicture(int w, int h) {
        // BITMAPINFO itself declares room for one colour only; the buffer holds the 40-byte header
        // plus 256 four-byte palette entries (1024).
        std::vector<BYTE> buf(40 + 1024);
        auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
        // The negative height makes the bitmap top-down, with row 0 at the top.
        info->bmiHeader = BITMAPINFOHEADER{40, w, -h, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
        for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
        SelectObject(dc, bm);
    }
    ~MemoryPicture() {
        // The DC goes first: a bitmap cannot be deleted while it is still selected into one.
        DeleteDC(dc);
        DeleteObject(bm);
    }
};

// The first page of the process: its fonts are made and measured too
// (registered first, so that nothing before it warms the font cache).
void BM_RichTextFirstStreamInAndLayout(benchmark::State& state) {
    const std::string rtf = page();
    MemoryPicture pic(424, 320);
    for (auto _ : state) {
        const auto doc = kestrova::rtf::read_rtf(rtf).document;
        kestrova::rtf::Layout layout(doc, pic.dc, 424);
        benchmark::DoNotOptimize(layout.height());
    }
}
// One iteration only, because a second pass would find the fonts already made.
BENCHMARK(BM_RichTextFirstStreamInAndLayout)->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_RichTextStreamInAndLayout(benchmark::State& state) {
    const std::string rtf = page();
    MemoryPicture pic(424, 320);
    for (auto _ : state) {
        const auto doc = kestrova::rtf::read_rtf(rtf).document;
        kestrova::rtf::Layout layout(doc, pic.dc, 424);
        benchmark::DoNotOptimize(layout.height());
    }
    // Iterations times the input size gives throughput in bytes of RTF per second; the counter
    // below reports the size of one page.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rtf.size()));
    state.counters["bytes"] = static_cast<double>(rtf.size());
}
BENCHMARK(BM_RichTextStreamInAndLayout)->Unit(benchmark::kMicrosecond);

// Reading and layout happen once, before the timed loop, so only drawing is measured.
void BM_RichTextDrawOneScreen(benchmark::State& state) {
    const std::string rtf = page();
    MemoryPicture pic(424, 320);
    const auto doc = kestrova::rtf::read_rtf(rtf).document;
    kestrova::rtf::Layout layout(doc, pic.dc, 424);
    // Ends as the index of the first line whose top is at 320 or lower, or as the line count if
    // the page is shorter. A line starting at 319 still counts, though the bitmap cuts it off.
    int last = 0;
    while (last < static_cast<int>(layout.lines().size()) && layout.lines()[static_cast<size_t>(last)].top < 320) ++last;
    for (auto _ : state) {
        layout.draw(pic.dc, 0, 0, 0, last, 0, RGB(0, 0, 0));
        // The drawn pixels are never read here, so the compiler is told that memory may be
        // observed and the writes must stay.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RichTextDrawOneScreen)->Unit(benchmark::kMicrosecond);

// An owner-drawn menu of the usual kind: its items measured once on a
// memory DC, each drawn with a text in the menu font.
class TextMenu : public CMenu {
public:
    std::vector<std::string> texts;
    // A negative height asks for a character height of 13 units, without the internal leading.
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    int width = 0, height = 0;
    ~TextMenu() override { DeleteObject(font); }
    void MeasureItem(LPMEASUREITEMSTRUCT mi) override {
        // The first call measures all the texts and keeps the largest size; later calls reuse it,
        // so every item gets the same width and height. Texts added after that first call would
        // not be taken into account.
        if (width == 0) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            for (const std::string& t : texts) {
                SIZE s{};
                GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &s);
                // A widest text of 200 by 16 pixels gives items of 250 by 26; the height never
                // falls below 21.
                width = std::max(width, static_cast<int>(s.cx) + 50);
                height = std::max(height, std::max(21, static_cast<int>(s.cy) + 10));
            }
            // The font must be out of the DC before the destructor deletes it.
            SelectObject(dc, old);
            DeleteDC(dc);
        }
        mi->itemWidth = static_cast<UINT>(width);
        mi->itemHeight = static_cast<UINT>(height);
    }
    void DrawItem(LPDRAWITEMSTRUCT di) override {
        // The item data is an index into texts, so it must be the position the text was pushed at.
        const std::string& t = texts[di->itemData];
        FillRect(di->hDC, &di->rcItem, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        RECT r = di->rcItem;
        // The text starts 40 pixels in, which leaves 10 of the 50 added in MeasureItem to the
        // right of the widest one.
        r.left += 40;
        SetBkMode(di->hDC, TRANSPARENT);
        HGDIOBJ old = SelectObject(di->hDC, font);
        DrawTextA(di->hDC, t.c_str(), static_cast<int>(t.size()), &r, DT_SINGLELINE | DT_VCENTER);
        SelectObject(di->hDC, old);
    }
};

void BM_OwnerDrawnMenuMeasureAndDraw(benchmark::State& state) {
    MemoryPicture pic(300, 400);
    for (auto _ : state) {
        // A new menu in each pass starts with width 0, so the timing includes making the font and
        // measuring all 12 texts, not just the stored size.
        TextMenu menu;
        menu.CreatePopupMenu();
        for (int i = 0; i < 12; ++i) {
            menu.texts.push_back("Chercher le mot " + std::to_string(i) + " dans le glossaire");
            // With MF_OWNERDRAW the last argument is the item's data and not a string, so the
            // index travels in the pointer and comes back as itemData.
            menu.AppendMenu(MF_OWNERDRAW, 3000 + i, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(i)));
        }
        int y = 0;
        for (int i = 0; i < 12; ++i) {
            MEASUREITEMSTRUCT mi{ODT_MENU, 0, static_cast<UINT>(3000 + i), 0, 0, static_cast<ULONG_PTR>(i)};
            // Measuring calls the object directly, while drawing goes through menu_draw_item,
            // which is given the menu's handle in the window field, as Windows does for menu
            // items.
            menu.MeasureItem(&mi);
            DRAWITEMSTRUCT di{ODT_MENU, 0, static_cast<UINT>(3000 + i), ODA_DRAWENTIRE, 0,
                              reinterpret_cast<HWND>(menu.m_hMenu), pic.dc,
                              RECT{0, y, static_cast<LONG>(mi.itemWidth), y + static_cast<LONG>(mi.itemHeight)},
                              static_cast<ULONG_PTR>(i)};
            kestrova::afx::menu_draw_item(&di);
            // Items are stacked downwards: at 26 pixels each the twelfth ends at 312, within the
            // 400-pixel bitmap.
            y += static_cast<int>(mi.itemHeight);
        }
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_OwnerDrawnMenuMeasureAndDraw)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
// Parsing alone, without a DC or layout; set against BM_RichTextStreamInAndLayout, it shows how
// much of that time is layout.
void BM_RichTextReadOnly(benchmark::State& state) {
    const std::string rtf = page();
    for (auto _ : state) {
        const auto doc = kestrova::rtf::read_rtf(rtf).document;
        benchmark::DoNotOptimize(doc.paragraphs.size());
    }
}
BENCHMARK(BM_RichTextReadOnly)->Unit(benchmark::kMicrosecond);
}  // namespace
