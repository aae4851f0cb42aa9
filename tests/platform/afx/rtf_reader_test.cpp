// The rich-text reader: pages read into paragraphs of runs, each case
// worked out by hand from the page's control words.
#include <gtest/gtest.h>

#include <string>

#include "platform/afx/rtf_reader.h"

namespace {

using kestrova::rtf::Align;
using kestrova::rtf::CharFormat;
using kestrova::rtf::Document;
using kestrova::rtf::read_rtf;

// The runs of a document as "text|text|..." across paragraphs ("¶" between).
std::u16string runs_of(const Document& d) {
    std::u16string out;
    for (size_t p = 0; p < d.paragraphs.size(); ++p) {
        // The mark goes before every paragraph but the first, so an empty paragraph still shows as
        // two marks in a row.
        if (p) out += u"¶";
        for (size_t r = 0; r < d.paragraphs[p].runs.size(); ++r) {
            if (r) out += u"|";
            out += d.paragraphs[p].runs[r].text;
        }
    }
    return out;
}

TEST(RtfReader, TextOfPagesAsTheControlGivesIt) {
    struct Case {
        const char* name;
        const char* rtf;
        std::u16string text;
    };
    const Case cases[] = {
        {"bytes in the font's charset", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset161 Arial;}}\\f1 \\'e1\\'e2\\f0 \\'e9\\par}",
         u"\u03B1\u03B2\u00E9\r\n"},
        {"bytes in the document's code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\par}", u"\u0410\r\n"},
        {"unicode with its stand-ins skipped", "{\\rtf1 a\\u8364?b\\uc2\\u945 xyc\\par}", u"a\u20ACb\u03B1c\r\n"},
        {"negative unicode", "{\\rtf1 \\u-3913?\\par}", u"\uF0B7\r\n"},
        {"escaped and named symbols",
         "{\\rtf1 \\{x\\}\\\\\\~\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote\\bullet\\_\\-y\\par}",
         u"{x}\\\u00A0\u2014\u2013\u2018\u2019\u201C\u201D\u2022-y\r\n"},
        {"destinations not shown",
         "{\\rtf1{\\*\\generator Foo;}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}A{\\*\\unknown B}"
         "{\\header H}{\\footer F}{\\footnote N}{\\pn\\pnlvlblt{\\pntxtb x}}"
         "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt shown}}\\par}",
         u"Ashown\r\n"},
        {"binary data passed over whole", "{\\rtf1 a{\\pict\\bin3 }{}}b\\par}", u"ab\r\n"},
        {"line, tab and page", "{\\rtf1 a\\line b\\tab c\\page d}", u"a\vb\tc\r\nd"},
        {"line ends in the source are not text", "{\\rtf1 a\r\nb\\\r\nc}", u"ab\r\nc"},
        {"unknown words ignored, their delimiter eaten", "{\\rtf1 a\\foo b\\bar7 c\\par}", u"abc\r\n"},
        {"a control word ends at a capital", "{\\rtf1 x\\lineI\\tab y}", u"x\vI\ty"},
    };
    for (const Case& c : cases) {
        const auto r = read_rtf(c.rtf);
        EXPECT_EQ(r.document.plain_text(), c.text) << c.name;
        // The length counts UTF-16 units, including the two of each "\r\n", so "ab\r\n" has length
        // 4.
        EXPECT_EQ(r.document.text_length(), c.text.size()) << c.name;
        EXPECT_FALSE(r.damaged) << c.name;
    }
}

TEST(RtfReader, TablesOfFontsAndColours) {
    const auto r = read_rtf(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f3\\fswiss\\fcharset161 Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}x\\par}");
    const Document& d = r.document;
    ASSERT_EQ(d.fonts.size(), 2u);
    EXPECT_EQ(d.fonts[0].name, "Times New Roman");
    // The entry for \f0 has no \fcharset, so its charset stays at 1.
    EXPECT_EQ(d.fonts[0].charset, 1);
    EXPECT_EQ(d.fonts[1].name, "Arial");
    // The number comes from \f3 and is not the position in the table, which is 1. Fonts have to be
    // looked up by number.
    EXPECT_EQ(d.fonts[1].number, 3);
    EXPECT_EQ(d.fonts[1].charset, 161);
    ASSERT_EQ(d.colors.size(), 3u);
    // The empty entry before the first semicolon of \colortbl counts as colour 0, the automatic
    // one, so \red255 is colour 1.
    EXPECT_TRUE(d.colors[0].automatic);
    EXPECT_FALSE(d.colors[1].automatic);
    EXPECT_EQ(d.colors[1].rgb, RGB(255, 0, 0));
    EXPECT_EQ(d.colors[2].rgb, RGB(0, 128, 255));
    // A table without inner groups.
    const auto flat = read_rtf("{\\rtf1{\\fonttbl\\f0\\fmodern Courier New;\\f1\\fnil Symbol;}x}");
    // With no inner groups, the semicolon after each name is what separates the entries.
    ASSERT_EQ(flat.document.fonts.size(), 2u);
    EXPECT_EQ(flat.document.fonts[0].name, "Courier New");
    EXPECT_EQ(flat.document.fonts[1].name, "Symbol");
}

TEST(RtfReader, CharacterFormatsMakeRunsAndEndWithTheirGroup) {
    const auto r = read_rtf(
        "{\\rtf1{\\fonttbl{\\f0 A;}{\\f1 B;}}{\\colortbl;\\red0\\green0\\blue255;}"
        "a{\\i\\f1 b}\\fs40\\ul c\\ulnone\\strike d\\strike0\\super e\\nosupersub\\highlight1 f\\cf1\\cb0 g"
        "\\plain\\b h\\b0 i\\sub j\\par}");
    const auto& runs = r.document.paragraphs.at(0).runs;
    ASSERT_EQ(runs_of(r.document), u"a|b|c|d|e|f|g|h|i|j");
    // Starts from the default format and applies only what the case changes, so each expected
    // entry names just its differences from the default.
    auto fmt = [](auto set) {
        CharFormat f;
        set(f);
        return f;
    };
    // Italic and \f1 end with the group around "b", so "c" has neither. \fs40 lies outside that
    // group and lasts until \plain, which is why the size 40 is repeated from "c" to "g". \cb0
    // takes the background of "f" away again for "g", and \b0 returns "i" to the default.
    const CharFormat expected[] = {
        fmt([](CharFormat&) {}),
        fmt([](CharFormat& f) { f.italic = true, f.font = 1; }),
        fmt([](CharFormat& f) { f.size = 40, f.underline = true; }),
        fmt([](CharFormat& f) { f.size = 40, f.strike = true; }),
        fmt([](CharFormat& f) { f.size = 40, f.script = 1; }),
        fmt([](CharFormat& f) { f.size = 40, f.background = 1; }),
        fmt([](CharFormat& f) { f.size = 40, f.color = 1; }),
        fmt([](CharFormat& f) { f.bold = true; }),
        fmt([](CharFormat&) {}),
        fmt([](CharFormat& f) { f.script = -1; }),
    };
    // The indexing relies on the earlier assertion that there are exactly ten runs, one for each
    // expected format.
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_TRUE(runs[i].format == expected[i]) << "run " << i;
}

TEST(RtfReader, ParagraphPropertiesCarryOnUntilPard) {
    const auto r = read_rtf(
        "{\\rtf1\\deftab360\\qr\\li100 one\\par two\\par\\pard three\\par"
        "\\pard\\qj\\fi-200\\li400\\ri300\\sb120\\sa240\\sl-300\\tx2000\\tx1000 four\\par\\pard\\qc five}");
    const auto& p = r.document.paragraphs;
    // Four \par words end four paragraphs, and the text after the last of them makes the fifth.
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(r.document.default_tab, 360);
    EXPECT_EQ(p[0].align, Align::right);
    EXPECT_EQ(p[0].left, 100);
    // Nothing in the source sets this paragraph's format: \par ends a paragraph but keeps its
    // properties, and only \pard resets them.
    EXPECT_EQ(p[1].align, Align::right);
    EXPECT_EQ(p[1].left, 100);
    EXPECT_EQ(p[2].align, Align::left);
    EXPECT_EQ(p[2].left, 0);
    EXPECT_EQ(p[3].align, Align::justify);
    // Negative values are kept with their sign, here for the first-line indent and below for the
    // line spacing.
    EXPECT_EQ(p[3].first, -200);
    EXPECT_EQ(p[3].left, 400);
    EXPECT_EQ(p[3].right, 300);
    EXPECT_EQ(p[3].space_before, 120);
    EXPECT_EQ(p[3].space_after, 240);
    EXPECT_EQ(p[3].line, -300);
    // The source gives \tx2000 before \tx1000; the stops come out in ascending order.
    EXPECT_EQ(p[3].tabs, (std::vector<int>{1000, 2000}));
    EXPECT_EQ(p[4].align, Align::center);
    EXPECT_FALSE(p[4].ended);  // the text ends without a mark: no "\r\n"
}

TEST(RtfReader, TableRowsBecomeLinesWithTabStopsAtCellEdges) {
    const auto r = read_rtf(
        "{\\rtf1 before\\par\\trowd\\cellx1000\\cellx2500\\cellx4000 \\intbl A\\cell B\\cell C\\cell\\row"
        "\\trowd\\cellx1500\\cellx3000 \\intbl D\\cell E\\cell\\row\\pard after\\par}");
    const auto& p = r.document.paragraphs;
    ASSERT_EQ(p.size(), 4u);
    // A \cell puts a tab between cells, but the last one before \row puts none: three cells give
    // "A\tB\tC" and the row's end gives the "\r\n".
    EXPECT_EQ(r.document.plain_text(), u"before\r\nA\tB\tC\r\nD\tE\r\nafter\r\n");
    EXPECT_TRUE(p[1].in_table);
    // The edges are 1000, 2500 and 4000. The last is the right side of the row, with no cell after
    // it, so it makes no stop. The second row likewise keeps 1500 and drops 3000.
    EXPECT_EQ(p[1].tabs, (std::vector<int>{1000, 2500}));
    EXPECT_EQ(p[2].tabs, (std::vector<int>{1500}));
    // \pard takes the paragraph out of the table and clears the stops the row had set.
    EXPECT_FALSE(p[3].in_table);
    EXPECT_TRUE(p[3].tabs.empty());
}

TEST(RtfReader, NumbersThatNameNoEntryFallBackToDefaults) {
    // \deff1: the default font is the table's second entry; \f9 and \cf7
    // name nothing, so all three letters share the default format.
    const auto r = read_rtf("{\\rtf1\\deff1{\\fonttbl{\\f0 A;}{\\f1 B;}}{\\colortbl;\\red1\\green2\\blue3;}x\\f9 y\\cf7 z"
                            "\\highlight-4 w\\fs-10 v\\par}");
    const auto& runs = r.document.paragraphs.at(0).runs;
    // A bad number must not split the text. Each one resolves to the format already in force, and
    // neighbouring text of equal format stays in one run.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, u"xyzwv");
    // \f9 falls back to the font named by \deff1, not to font 0.
    EXPECT_EQ(runs[0].format.font, 1);
    EXPECT_EQ(runs[0].format.color, 0);
    EXPECT_EQ(runs[0].format.background, 0);
    // The negative \fs-10 gives the default size of 24 half-points.
    EXPECT_EQ(runs[0].format.size, 24);
    EXPECT_FALSE(r.damaged);
}

TEST(RtfReader, DamagedPagesKeepWhatCouldBeRead) {
    struct Case {
        const char* name;
        std::string rtf;
        kestrova::rtf::Limits limits;
        std::u16string text;
    };
    // Eight levels are allowed and the cases open twenty more inside the first group, so the text
    // in the deepest groups is dropped.
    kestrova::rtf::Limits shallow;
    shallow.max_depth = 8;
    kestrova::rtf::Limits short_text;
    short_text.max_text = 5;
    // In the first case \bin1 must be obeyed even in groups that are too deep. Its one byte is a
    // closing brace; if that counted as a brace, the twenty that follow would close the outer
    // group too and "c" would fall outside it. In the last case the text is cut after five
    // characters, but \par still ends the paragraph.
    const Case cases[] = {
        {"groups past the depth limit", "{\\rtf1 a" + std::string(20, '{') + "b\\bin1 }" + std::string(20, '}') + "c\\par}",
         shallow, u"ac\r\n"},
        {"\\bin longer than the rest", "{\\rtf1 a\\bin100 xyz}", {}, u"a"},
        {"\\bin past the end inside a deep group", "{\\rtf1 a" + std::string(20, '{') + "\\bin999 x", shallow, u"a"},
        {"braces left open", "{\\rtf1 abc{\\b d", {}, u"abcd"},
        {"text past the size limit", "{\\rtf1 abcdefgh\\par}", short_text, u"abcde\r\n"},
    };
    for (const Case& c : cases) {
        const auto r = read_rtf(c.rtf, c.limits);
        EXPECT_EQ(r.document.plain_text(), c.text) << c.name;
        // Damage is only reported, never a reason to give up: the text read up to that point, and
        // after it where possible, is kept.
        EXPECT_TRUE(r.damaged) << c.name;
    }
}

TEST(RtfReader, DeepNestingNeedsNoStackOfItsOwn) {
    // A million open groups: read in bounded memory and without recursion.
    std::string rtf = "{\\rtf1 a" + std::string(1'000'000, '{') + "b";
    // The default limits apply here. The "b" lies far below the permitted depth, so only "a"
    // remains.
    const auto r = read_rtf(rtf);
    EXPECT_TRUE(r.damaged);
    EXPECT_EQ(r.document.plain_text(), u"a");
}

TEST(RtfReader, PlainTextBecomesOneParagraphPerLine) {
    // Both "\r\n" and a lone "\n" end a line, and byte E9 is read through code page 1252 as é.
    // Three lines give three paragraphs, the last without an end mark.
    const Document d = kestrova::rtf::plain_document("ab\r\ncd\n\xE9", 1252);
    EXPECT_EQ(runs_of(d), u"ab¶cd¶\u00E9");
    EXPECT_EQ(d.plain_text(), u"ab\r\ncd\r\n\u00E9");
}

}  // namespace
