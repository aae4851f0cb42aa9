#pragma once
// The rich-text reader behind the rich-edit control: a subset of RTF read
// into paragraphs of formatted runs. Course pages are outside input, so the
// reader is bounded: no recursion on the input's nesting, groups deeper than
// a limit are dropped, \bin lengths are checked against what remains, and
// font and colour numbers that name no table entry fall back to defaults.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::rtf {

enum class Align { left, center, right, justify };

struct CharFormat {
    int font = 0;         // index into Document::fonts (0 when the table is empty)
    int size = 24;        // half-points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;        // index into Document::colors; 0 or no entry: automatic
    int background = 0;   // likewise; 0: none
    int script = 0;       // 1 superscript, -1 subscript
    bool operator==(const CharFormat&) const = default;
};

// One stretch of text in one format. '\t' is a tab, u'\v' a line break
// inside the paragraph.
struct Run {
    CharFormat format;
    std::u16string text;
};

struct Paragraph {
    Align align = Align::left;
    int left = 0;          // twips from the left edge
    int right = 0;         // twips from the right edge
    int first = 0;         // twips: the first line's offset from `left`
    int space_before = 0;  // twips
    int space_after = 0;   // twips
    int line = 0;          // twips: 0 single, > 0 at least, < 0 exactly
    std::vector<int> tabs; // twips from the left edge, ascending
    bool in_table = false;
    bool page_break = false;  // ended by \page
    bool ended = false;       // ended by a paragraph mark (counts "\r\n")
    CharFormat end_format;    // the format at its mark (an empty line's height)
    std::vector<Run> runs;
};

struct Font {
    std::string name;
    int number = 0;   // its \fN
    int charset = 1;  // \fcharsetN; 1 (default) when not given
};

struct Color {
    bool automatic = true;
    COLORREF rgb = 0;
};

struct Document {
    std::vector<Font> fonts;
    std::vector<Color> colors;
    int default_tab = 720;  // twips
    UINT code_page = 1252;  // \ansicpgN
    std::vector<Paragraph> paragraphs;

    // The text as the control gives it: paragraph marks as "\r\n", line
    // breaks as u'\v', tabs as '\t'. Character positions index into it.
    std::u16string plain_text() const;
    // Its length without building it.
    size_t text_length() const;
};

struct Limits {
    int max_depth = 128;               // deeper groups are dropped
    size_t max_text = 4u << 20;        // characters kept; the rest is dropped
    size_t max_paragraphs = 1u << 18;
    size_t max_table_entries = 4096;   // fonts, colours, tab stops, cells
};

struct ReadResult {
    Document document;
    // Something was dropped or cut short (too deep, too long, a \bin past
    // the end, unbalanced braces); what could be read is kept.
    bool damaged = false;
};

ReadResult read_rtf(std::string_view data, const Limits& limits = {});

// Plain text (SF_TEXT): lines in the given code page become paragraphs.
Document plain_document(std::string_view text, UINT code_page);

// The code page of a font charset (\fcharsetN); 0 for the default one,
// which means the document's \ansicpg.
UINT code_page_of_charset(int charset);

}  // namespace kestrova::rtf
