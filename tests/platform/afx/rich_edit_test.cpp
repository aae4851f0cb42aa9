// The rich-edit control under the headless screen: a page laid out in a
// fixed-pitch face lands where its metrics say, EM_FORMATRANGE draws what
// the window shows and tells where the next page starts, and the wheel
// and keys scroll it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "platform/afx/rich_edit.h"
#include "platform/afx/rtf_layout.h"
#include "platform/gdi/gdi.h"

namespace kestrova::test {
namespace {

// An EDITSTREAM source over a string, handed out in small pieces so that
// the control must ask several times.
struct Source {
    std::string data;
    size_t at = 0;
    DWORD fail_after = 0;  // a non-zero: the callback's error once this much was given
};

DWORD read_source(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* count) {
    auto* s = reinterpret_cast<Source*>(cookie);
    if (s->fail_after && s->at >= s->fail_after) return 7;
    const size_t n = std::min<size_t>({static_cast<size_t>(size), s->data.size() - s->at, 5});
    std::copy_n(s->data.data() + s->at, n, buffer);
    s->at += n;
    *count = static_cast<LONG>(n);
    return 0;
}

long stream(CRichEditCtrl& c, const std::string& rtf, int format = SF_RTF) {
    Source s{rtf};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, read_source};
    return c.StreamIn(format, es);
}

// Metrics of the page face at 10 points (\fs20) on the 96-dpi screen.
struct Mono {
    int advance = 0;
    int line = 0;
};
Mono mono_metrics() {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT f = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Courier New");
    HGDIOBJ old = SelectObject(dc, f);
    SIZE s{};
    GetTextExtentPoint32A(dc, "abcdefghij", 10, &s);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(f);
    DeleteDC(dc);
    return Mono{static_cast<int>(s.cx / 10), static_cast<int>(tm.tmAscent + tm.tmDescent)};
}

const char* kHead = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}\\fs20 ";

// A memory picture in the screen's format, filled white.
struct Picture {
    HDC dc = nullptr;
    HBITMAP bm = nullptr;
    HGDIOBJ old = nullptr;
    Picture(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bm = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bm);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Picture() {
        SelectObject(dc, old);
        DeleteObject(bm);
        DeleteDC(dc);
    }
};

// Leftmost and rightmost inked column of the rows [top, bottom), or -1.
std::pair<int, int> ink_columns(HDC dc, int width, int top, int bottom) {
    int left = -1, right = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < width; ++x)
            if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
            }
    return {left, right};
}

// Lays a page out on a memory device context of the screen (96 dpi).
struct PageLayout {
    kestrova::rtf::Document doc;
    HDC dc = CreateCompatibleDC(nullptr);
    std::unique_ptr<kestrova::rtf::Layout> layout;
    PageLayout(const std::string& rtf, int width) : doc(kestrova::rtf::read_rtf(rtf).document) {
        layout = std::make_unique<kestrova::rtf::Layout>(doc, dc, width);
    }
    ~PageLayout() {
        layout.reset();
        DeleteDC(dc);
    }
    const kestrova::rtf::Line& line(size_t i) const { return layout->lines().at(i); }
};

TEST(RichTextLayout, SpacingBeforeAfterAndBetweenLinesInPixels) {
    const int lh = mono_metrics().line;
    ASSERT_LT(lh, 32);
    // 300 twips = 20 px, 150 = 10 px, 480 = 32 px, 240 = 16 px at 96 dpi.
    PageLayout page(std::string(kHead) + "a\\par\\sb300\\sa150 b\\par\\pard\\sl480 c\\par\\sl-240 d\\par}", 300);
    ASSERT_EQ(page.layout->lines().size(), 4u);
    struct Expect {
        int top, height;
    };
    const Expect expected[] = {{0, lh}, {lh + 20, lh}, {2 * lh + 30, 32}, {2 * lh + 62, 16}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page.line(i).top, expected[i].top) << "line " << i;
        EXPECT_EQ(page.line(i).height, expected[i].height) << "line " << i;
    }
    EXPECT_EQ(page.layout->height(), 2 * lh + 78);
    // "At least" puts the extra room above the text; "exactly" keeps the
    // text's descent at the bottom.
    EXPECT_EQ(page.line(2).ascent, 32 - (page.line(0).height - page.line(0).ascent));
    EXPECT_EQ(page.line(3).ascent, 16 - (page.line(0).height - page.line(0).ascent));
}

// A bulleted paragraph of two lines: the bullet at the first-line indent,
// its tab to the next stop, which on a hanging paragraph is the left indent
// unless a tab stop comes first; the wrapped line at the left indent.
TEST(RichTextLayout, ABulletsTabBringsItsTextToTheLeftIndentWhereItsSecondLineStarts) {
    const int a = mono_metrics().advance;
    ASSERT_LT(a, 12);  // the bullet ends before the stops below
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    struct Case {
        const char* name;
        const char* paragraph;
        int bullet, text, second;  // pixels at 96 dpi (15 twips a pixel)
    } cases[] = {
        {"hanging", "\\li360\\fi-240", 8, 24, 24},
        {"hanging with its stop", "\\li360\\fi-240\\tx360", 8, 24, 24},
        {"a stop before the indent", "\\li360\\fi-240\\tx300", 8, 20, 24},
        {"a stop past the indent", "\\li360\\fi-240\\tx600", 8, 24, 24},
        {"no hanging: the default stops", "\\li360\\fi240", 40, ((40 + a) / 48 + 1) * 48, 24},
    };
    for (const Case& c : cases) {
        PageLayout page(std::string(kHead) + "\\pard" + c.paragraph + "\\bullet\\tab " + words + "\\par}", 30 * a);
        ASSERT_GE(page.layout->lines().size(), 2u) << c.name;
        const auto& first = page.line(0).pieces;
        ASSERT_GE(first.size(), 2u) << c.name;
        EXPECT_EQ(first.front().x, c.bullet) << c.name;
        EXPECT_EQ(first.front().text.front(), u'\x2022') << c.name;
        // The first piece holding a letter of the item's text.
        const auto text = std::find_if(first.begin(), first.end(), [](const kestrova::rtf::Piece& p) {
            return !p.text.empty() && p.text.front() == u'a';
        });
        ASSERT_NE(text, first.end()) << c.name;
        EXPECT_EQ(text->x, c.text) << c.name;
        EXPECT_EQ(page.line(1).pieces.front().x, c.second) << c.name;
    }
}

TEST(RichTextLayout, TableCellsStartAtTheEdgesOfTheCellsBefore) {
    const int a = mono_metrics().advance;
    PageLayout page(std::string(kHead) + "\\trowd\\cellx1000\\cellx2500\\cellx4000 \\intbl A\\cell B\\cell C\\cell\\row}",
                    400);
    const auto& pieces = page.line(0).pieces;
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].x, 0);
    EXPECT_EQ(pieces[1].x, 67);   // 1000 twips
    EXPECT_EQ(pieces[2].x, 167);  // 2500 twips
    EXPECT_EQ(pieces[2].width, a);
    EXPECT_EQ(pieces[1].first_char, 2);  // "A\t" before it
}

TEST(RichTextLayout, ScriptsShiftTheBaselineAndColoursComeFromTheTable) {
    PageLayout page(std::string("{\\rtf1{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl;\\red200\\green0\\blue0;}") +
                        "\\fs20 x\\super 2\\nosupersub y\\sub 3\\nosupersub\\cf1 z\\cf9 w\\highlight1 v\\par}",
                    300);
    const auto& p = page.line(0).pieces;
    ASSERT_EQ(p.size(), 7u);
    EXPECT_LT(p[1].shift, 0);
    EXPECT_EQ(p[2].shift, 0);
    EXPECT_GT(p[3].shift, 0);
    EXPECT_FALSE(p[4].automatic_color);
    EXPECT_EQ(p[4].color, RGB(200, 0, 0));
    EXPECT_TRUE(p[5].automatic_color);  // \\cf9 names no colour
    EXPECT_TRUE(p[6].automatic_color && p[6].has_background);
    EXPECT_EQ(p[6].background, RGB(200, 0, 0));
}

// Each character advances as the device measures it in its font, wherever
// it falls in the advances the layouts keep (the low ones a layout holds
// itself, the rest of the Latin span, beyond it) and whichever layout asks
// first: a high character first grows the font's table past the low ones.
TEST(RichTextLayout, EachCharacterAdvancesAsTheDeviceMeasuresIt) {
    const char16_t chars[] = {0x2019, u'W', 0x00E9, 0x0101, 0x0416, 0x3042, u'i'};
    HDC dc = CreateCompatibleDC(nullptr);
    // \fs20: 10 points at 96 dpi, in the layout's default face.
    HFONT font = CreateFontA(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    HGDIOBJ old = SelectObject(dc, font);
    std::string rtf = "{\\rtf1\\ansi\\fs20 ";
    std::vector<int> expected;
    for (char16_t c : chars) {
        INT w = 0;
        ASSERT_TRUE(GetCharWidth32W(dc, c, c, &w));
        expected.push_back(w);
        rtf += "\\u" + std::to_string(static_cast<int>(c)) + "?\\par ";
    }
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    rtf += "}";
    for (int layout = 0; layout < 2; ++layout) {
        PageLayout page(rtf, 300);
        ASSERT_EQ(page.layout->lines().size(), std::size(chars)) << "layout " << layout;
        for (size_t i = 0; i < std::size(chars); ++i) {
            const auto& pieces = page.line(i).pieces;
            ASSERT_FALSE(pieces.empty()) << "layout " << layout << ", character " << i;
            EXPECT_EQ(pieces.front().width, expected[i]) << "layout " << layout << ", character " << i;
        }
    }
}

class RichEdit : public AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        ASSERT_TRUE(AfxInitRichEdit());
        ASSERT_TRUE(parent_.CreateEx(0, nullptr, "Page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        m_ = mono_metrics();
        ASSERT_GT(m_.advance, 0);
    }
    void TearDown() override {
        if (edit_.m_hWnd) edit_.DestroyWindow();
        parent_.DestroyWindow();
        AfxTest::TearDown();
    }
    void make(int width, int height, DWORD style = 0) {
        ASSERT_TRUE(edit_.Create(WS_CHILD | WS_VISIBLE | ES_READONLY | ES_MULTILINE | style, CRect(0, 0, width, height),
                                 &parent_, 10454));
    }
    void paint() {
        edit_.Invalidate();
        edit_.UpdateWindow();
    }
    CWnd parent_;
    CRichEditCtrl edit_;
    Mono m_;
};

TEST_F(RichEdit, TheModuleIsBuiltInAndRegistersTheClass) {
    HMODULE m = GetModuleHandleA("RICHED32.DLL");
    EXPECT_NE(m, nullptr);
    WNDCLASSA wc{};
    EXPECT_TRUE(GetClassInfoA(nullptr, "RICHEDIT", &wc));
    HWND h = CreateWindowExA(0, "RICHEDIT", "plain", WS_CHILD, 0, 0, 50, 20, parent_.m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    char text[16] = {};
    EXPECT_EQ(GetWindowTextA(h, text, sizeof text), 5);
    EXPECT_STREQ(text, "plain");
    DestroyWindow(h);
}

TEST_F(RichEdit, StreamingInReplacesTheContentAndWmGetTextGivesIt) {
    make(200, 100);
    const std::string first = std::string(kHead) + "first\\par second}";
    const std::string second = std::string(kHead) + "caf\\'e9\\tab x\\par}";
    EXPECT_EQ(stream(edit_, first), static_cast<long>(first.size()));
    EXPECT_EQ(stream(edit_, second), static_cast<long>(second.size()));
    char text[32] = {};
    EXPECT_EQ(edit_.GetWindowText(text, sizeof text), 8);
    EXPECT_STREQ(text, "caf\xE9\tx\r\n");
    EXPECT_EQ(edit_.GetTextLength(), 8);
    // Plain text, and a callback that fails: what came before its error stays.
    Source s{"one\r\ntwo\r\nthree", 0, 5};
    EDITSTREAM es{reinterpret_cast<DWORD_PTR>(&s), 0, read_source};
    EXPECT_EQ(edit_.StreamIn(SF_TEXT, es), 5);
    EXPECT_EQ(es.dwError, 7u);
    EXPECT_EQ(edit_.GetWindowText(text, sizeof text), 5);
    EXPECT_STREQ(text, "one\r\n");
}

TEST_F(RichEdit, APageInAFixedPitchFaceLandsWhereItsMetricsSay) {
    const int a = m_.advance, lh = m_.line;
    const int width = 20 * a;  // twenty characters a line
    make(width, 12 * lh);
    // One "abc" per line, placed by each paragraph's alignment, indent or
    // tab; then a justified paragraph, its last line "abc", and the
    // right-aligned twin of its first line; then a paragraph wrapped at a
    // blank.
    stream(edit_, std::string(kHead) +
                      "abc\\par\\qc abc\\par\\qr abc\\par\\pard\\li720 abc\\par\\pard\\tx1440 x\\tab abc\\par"
                      "\\pard\\qj aaa bbb ccc ddd eee abc\\par\\qr aaa bbb ccc ddd eee\\par"
                      "\\pard aaaa bbbb cccc aaaa aaaa\\par}");
    paint();
    HDC dc = GetDC(edit_.m_hWnd);
    auto line_ink = [&](int line) { return ink_columns(dc, width, line * lh, (line + 1) * lh); };
    const auto base = line_ink(0);
    ASSERT_GE(base.first, 0);
    struct Expect {
        const char* what;
        int line;
        int offset;  // of the line's first ink from that of the first line
    };
    const Expect cases[] = {
        {"centred", 1, (width - 3 * a) / 2},
        {"right", 2, width - 3 * a},
        {"indented half an inch", 3, 48},
        {"justified from the edge", 5, 0},
        {"the justified paragraph's last line, not stretched", 6, 0},
        {"the wrapped line", 9, 0},
    };
    for (const Expect& e : cases) EXPECT_EQ(line_ink(e.line).first - base.first, e.offset) << e.what;
    EXPECT_EQ(line_ink(6).second, base.second);
    // The tab line's "abc" starts at the stop, 96 pixels in.
    EXPECT_EQ(line_ink(4).second - line_ink(2).second, 96 + 3 * a - width);
    // "aaa bbb ccc ddd eee " fills the twenty columns, so "abc" wraps; the
    // nineteen shown are stretched to end where the right-aligned ones do.
    EXPECT_EQ(line_ink(5).second, line_ink(7).second);
    // "aaaa bbbb cccc aaaa " fills them too; the last "aaaa" wraps.
    EXPECT_EQ(line_ink(8).second, line_ink(9).second + 15 * a);
    EXPECT_EQ(line_ink(10).first, -1);  // nothing more
    ReleaseDC(edit_.m_hWnd, dc);
}

TEST_F(RichEdit, FormatRangeIntoAMemoryPictureEqualsTheScreenAndSaysWhereToGoOn) {
    const int lh = m_.line, width = 20 * m_.advance, height = 3 * lh;
    make(width, height);
    // Five lines of six characters: each paragraph is 8 positions with its mark.
    stream(edit_, std::string(kHead) + "line 1\\par line 2\\par line 3\\par line 4\\par line 5\\par}");
    paint();
    Picture pic(width, height);
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = pic.dc;
    fr.rc = RECT{0, 0, width * 15, height * 15};  // 15 twips a pixel at 96 dpi
    fr.rcPage = fr.rc;
    fr.chrg = CHARRANGE{0, -1};
    EXPECT_EQ(edit_.FormatRange(&fr, FALSE), 24);  // measuring draws nothing
    EXPECT_EQ(ink_columns(pic.dc, width, 0, height).first, -1);
    EXPECT_EQ(edit_.FormatRange(&fr, TRUE), 24);
    HDC screen = GetDC(edit_.m_hWnd);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) differing += GetPixel(screen, x, y) != GetPixel(pic.dc, x, y);
    ReleaseDC(edit_.m_hWnd, screen);
    EXPECT_EQ(differing, 0);
    EXPECT_GE(ink_columns(pic.dc, width, 0, height).first, 0);
    // The next page begins at line 4 and holds the rest.
    fr.chrg.cpMin = 24;
    EXPECT_EQ(edit_.FormatRange(&fr, FALSE), 40);
    // A range that stops early, a start past the end, a rectangle with no
    // room for a line, and freeing the cache.
    fr.chrg = CHARRANGE{0, 10};
    EXPECT_EQ(edit_.FormatRange(&fr, FALSE), 10);
    fr.chrg = CHARRANGE{99, -1};
    EXPECT_EQ(edit_.FormatRange(&fr, FALSE), 40);
    fr.chrg = CHARRANGE{8, -1};
    fr.rc.bottom = 15 * (lh - 1);
    EXPECT_EQ(edit_.FormatRange(&fr, FALSE), 8);
    EXPECT_EQ(edit_.FormatRange(nullptr, FALSE), 0);
}

TEST_F(RichEdit, FormatRangeLaysOutAtTheTargetsResolutionInTwips) {
    // A rectangle of one inch by one inch on the 96-dpi target is 96 pixels
    // wide: the layout there wraps where a 96-pixel layout does.
    make(300, 100);
    const std::string page = std::string(kHead) + "aaaa bbbb cccc dddd eeee ffff gggg\\par}";
    stream(edit_, page);
    const auto doc = kestrova::rtf::read_rtf(page).document;
    HDC measure = CreateCompatibleDC(nullptr);
    kestrova::rtf::Layout at96(doc, measure, 96);
    DeleteDC(measure);
    ASSERT_GE(at96.lines().size(), 3u);
    Picture pic(200, 200);
    FORMATRANGE fr{};
    fr.hdc = fr.hdcTarget = pic.dc;
    fr.rc = RECT{0, 0, 1440, 1440 * at96.lines()[1].top / 96 + 1440 * at96.lines()[1].height / 96};
    fr.rcPage = RECT{0, 0, 12240, 15840};
    fr.chrg = CHARRANGE{0, -1};
    EXPECT_EQ(edit_.FormatRange(&fr, TRUE), at96.lines()[2].first_char);
}

TEST_F(RichEdit, WheelAndKeysScrollByLinesWithinTheText) {
    const int lh = m_.line;
    make(20 * m_.advance, 3 * lh);
    std::string page = kHead;
    for (int i = 0; i < 10; ++i) page += "row\\par ";
    page += "}";
    stream(edit_, page);
    EXPECT_EQ(edit_.GetLineCount(), 10);
    struct Step {
        UINT message;
        WPARAM wp;
        int first;
    };
    const Step steps[] = {
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 3},
        {WM_KEYDOWN, VK_DOWN, 4},
        {WM_KEYDOWN, VK_NEXT, 7},
        {WM_KEYDOWN, VK_NEXT, 7},  // the last line at the bottom: no further
        {WM_KEYDOWN, VK_UP, 6},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(2 * WHEEL_DELTA)), 0},
        {WM_KEYDOWN, VK_END, 7},
        {WM_KEYDOWN, VK_HOME, 0},
        {WM_KEYDOWN, VK_PRIOR, 0},
    };
    for (const Step& s : steps) {
        edit_.SendMessage(s.message, s.wp, 0);
        EXPECT_EQ(edit_.GetFirstVisibleLine(), s.first) << s.message << " " << s.wp;
    }
    // Typing changes nothing.
    edit_.SendMessage(WM_CHAR, 'x', 0);
    EXPECT_EQ(edit_.GetTextLength(), 50);
}

TEST_F(RichEdit, TheBackgroundColourIsPaintedAndTheOldOneReturned) {
    make(60, 30);
    EXPECT_EQ(edit_.SetBackgroundColor(FALSE, RGB(205, 208, 226)), GetSysColor(COLOR_WINDOW));
    paint();
    HDC dc = GetDC(edit_.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 30, 15), GetNearestColor(dc, RGB(205, 208, 226)));
    ReleaseDC(edit_.m_hWnd, dc);
    EXPECT_EQ(edit_.SetBackgroundColor(TRUE, 0), RGB(205, 208, 226));
}

}  // namespace
}  // namespace kestrova::test
