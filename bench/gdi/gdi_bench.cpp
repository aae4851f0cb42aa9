// A full 640x480 8-bit page copied with a colour key (against a plain
// memcpy of the page), and a 60-word paragraph laid out and drawn.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/bitmaps/dib.h"
#include "display/bitmaps/keyed_row.h"

namespace {

// The remainder by 251 gives values from 0 to 250, so key index 13 does occur: at x = 1, y = 2 the
// sum is 7 + 6 = 13. As 7 and 251 share no factor, it comes back every 251 pixels along a row,
// which leaves nearly all pixels to be copied.
void fill_pattern(CDib256& d) {
    for (int y = 0; y < d.GetHeight(); ++y)
        for (int x = 0; x < d.GetWidth(); ++x) *d.GetPixelAddress(x, y) = static_cast<BYTE>((x * 7 + y * 3) % 251);
}

void BM_PageMemcpy(benchmark::State& state) {
    std::vector<BYTE> a(640 * 480, 1), b(640 * 480, 2);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        // DoNotOptimize and ClobberMemory together make the compiler treat the copied bytes as
        // read, so it cannot leave the copy out.
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_PageMemcpy);

void BM_PageCopyWithColourKey(benchmark::State& state) {
    CDib256 src, dst;
    src.Create(640, 480);
    dst.Create(640, 480);
    fill_pattern(src);
    for (auto _ : state) {
        // The form 0x01000000 | index is Windows' PALETTEINDEX colour, so the key is palette entry
        // 13 and not an RGB value. The plain copy further down passes -1 in this place.
        dst.Copy(0, 0, 640, 480, &src, 0, 0, 0x01000000 | 13, nullptr);
        benchmark::DoNotOptimize(dst.m_pBits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PageCopyWithColourKey);

// Rows that do not lie end to end (a picture 642 wide has padded rows) go
// one by one.
void BM_PaddedPageCopyWithColourKey(benchmark::State& state) {
    CDib256 src, dst;
    src.Create(642, 480);
    dst.Create(642, 480);
    fill_pattern(src);
    for (auto _ : state) {
        dst.Copy(0, 0, 642, 480, &src, 0, 0, 0x01000000 | 13, nullptr);
        benchmark::DoNotOptimize(dst.m_pBits);
        benchmark::ClobberMemory();
    }
    // The bytes counted are the 642 visible ones of each row. The padding up to the next multiple
    // of four, 644, is left out.
    state.SetBytesProcessed(state.iterations() * 642 * 480);
}
BENCHMARK(BM_PaddedPageCopyWithColourKey);

// Each form of the keyed row copy this machine has, over the page as one row.
void BM_KeyedRowForm(benchmark::State& state) {
    const auto forms = kestrova::dib::keyed_row_forms();
    const size_t form = static_cast<size_t>(state.range(0));
    // The benchmark is registered for forms 0 to 2, whatever the machine offers. A missing one is
    // reported as skipped instead of being read past the end of the list.
    if (form >= forms.size()) {
        state.SkipWithError("the processor lacks this form");
        return;
    }
    state.SetLabel(forms[form].first);
    CDib256 src, dst;
    src.Create(640, 480);
    dst.Create(640, 480);
    fill_pattern(src);
    for (auto _ : state) {
        // The page can pass for a single row of 307,200 pixels because 640 is a multiple of four,
        // so no padding lies between the rows.
        forms[form].second(dst.m_pBits, src.m_pBits, 640 * 480, 13);
        benchmark::DoNotOptimize(dst.m_pBits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_KeyedRowForm)->DenseRange(0, 2);

void BM_PageCopyPlain(benchmark::State& state) {
    CDib256 src, dst;
    src.Create(640, 480);
    dst.Create(640, 480);
    fill_pattern(src);
    for (auto _ : state) {
        dst.Copy(0, 0, 640, 480, &src, 0, 0, -1, nullptr);
        benchmark::DoNotOptimize(dst.m_pBits);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_PageCopyPlain);

// The 18 words are used in turn, so word 18 is "the" again. A space goes before each word but the
// first, which leaves none at the end.
std::string paragraph() {
    static const char* words[] = {"the", "learner", "listens", "to", "each", "sentence", "and", "repeats", "it",
                                  "slowly", "while", "the", "course", "shows", "pictures", "of", "the", "scene"};
    std::string s;
    for (int i = 0; i < 60; ++i) {
        if (i) s += ' ';
        s += words[i % 18];
    }
    return s;
}

void BM_ParagraphLayoutAndDraw(benchmark::State& state) {
    // Room for the 40-byte header and 256 palette entries of four bytes each.
    std::vector<BYTE> buf(40 + 1024);
    auto* info = reinterpret_cast<BITMAPINFO*>(buf.data());
    // A positive height makes the bitmap bottom-up, as is usual for a DIB.
    info->bmiHeader = BITMAPINFOHEADER{40, 640, 480, 1, 8, BI_RGB, 0, 0, 0, 256, 0};
    for (int i = 0; i < 256; ++i) info->bmiColors[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bm = CreateDIBSection(dc, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(dc, bm);
    // A negative height asks for characters 16 pixels high; a positive one would mean the whole
    // cell, internal leading included.
    HFONT font = CreateFontA(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    std::string text = paragraph();
    for (auto _ : state) {
        RECT r{20, 20, 420, 460};
        // DT_CALCRECT changes the rectangle it is given, so the measuring works on a copy and the
        // drawing keeps the full width of 400 pixels.
        RECT calc = r;
        DrawTextA(dc, text.c_str(), -1, &calc, DT_WORDBREAK | DT_CALCRECT);
        int h = DrawTextA(dc, text.c_str(), -1, &r, DT_WORDBREAK);
        benchmark::DoNotOptimize(h);
    }
    // The device context goes first, because a bitmap or font must not be deleted while it is
    // still selected into one.
    DeleteDC(dc);
    DeleteObject(bm);
    DeleteObject(font);
}
BENCHMARK(BM_ParagraphLayoutAndDraw);

}  // namespace
