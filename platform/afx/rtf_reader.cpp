#include "platform/afx/rtf_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/base/code_page.h"

namespace kestrova::rtf {

namespace {

enum class Dest { text, skip, font_table, color_table };

// Paragraph properties as the group state carries them (a paragraph's runs
// and flags are not part of it).
struct ParaProps {
    Align align = Align::left;
    int left = 0, right = 0, first = 0;
    int space_before = 0, space_after = 0, line = 0;
    std::vector<int> tabs;
    bool in_table = false;
};

struct State {
    CharFormat format;  // font -1: the document's default font
    ParaProps para;
    Dest dest = Dest::text;
    int uc = 1;
};

// Words whose group is not shown.
bool skipped_destination(std::string_view w) {
    static constexpr std::string_view kWords[] = {
        "stylesheet", "info",     "pict",      "object",     "header",    "headerl",    "headerr",   "headerf",
        "footer",     "footerl",  "footerr",   "footerf",    "footnote",  "pn",         "fldinst",   "falt",
        "xe",         "tc",       "txe",       "rxe",        "listtable", "listoverridetable", "revtbl",
        "rsidtbl",    "filetbl",  "themedata", "colorschememapping", "latentstyles", "datastore", "generator",
        "private",    "annotation", "atnid",   "atnauthor",  "bkmkstart", "bkmkend",    "nonshppict", "shp",
        "shpinst",    "template", "userprops", "xmlnstbl",   "mmathPr",   "panose",     "fname",     "ftnsep",
        "ftnsepc",    "ftncn",    "aftnsep",   "aftnsepc",   "aftncn",    "pgdsctbl",   "fchars",    "lchars"};
    return std::find(std::begin(kWords), std::end(kWords), w) != std::end(kWords);
}

class Reader {
public:
    Reader(std::string_view data, const Limits& limits) : in_(data), limits_(limits) {
        stack_.push_back(State{});
        stack_.back().format.font = -1;
    }

    ReadResult run() {
        parse();
        flush_bytes();
        if (!current_.runs.empty() && result_.document.paragraphs.size() < limits_.max_paragraphs) {
            finish_paragraph(false, false);
        }
        return std::move(result_);
    }

private:
    State& st() { return stack_.back(); }
    Document& doc() { return result_.document; }

    void parse() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                flush_bytes();
                skip_chars_ = 0;
                if (static_cast<int>(stack_.size()) >= limits_.max_depth) {
                    result_.damaged = true;
                    if (!skip_deep_group()) return;
                    continue;
                }
                stack_.push_back(st());
            } else if (c == '}') {
                flush_bytes();
                skip_chars_ = 0;
                end_group();
                if (stack_.size() == 1 && closed_outer_) return;
            } else if (c == '\\') {
                if (!control()) return;
            } else if (c == '\r' || c == '\n') {
                continue;
            } else {
                text_byte(static_cast<uint8_t>(c));
            }
        }
        // Braces left open at the end.
        if (stack_.size() > 1) result_.damaged = true;
    }

    void end_group() {
        if (stack_.size() <= 1) {
            closed_outer_ = true;
            return;
        }
        const Dest closing = st().dest;
        // The document's group ends: its last paragraph keeps the
        // properties it was written with.
        if (stack_.size() == 2 && !current_.runs.empty()) finish_paragraph(false, false);
        stack_.pop_back();
        if (closing == Dest::font_table && st().dest != Dest::font_table) font_open_ = false;
        if (stack_.size() == 1) closed_outer_ = true;
    }

    // A group past the depth limit: its content is passed over, braces
    // counted without a stack. False when the data ends inside it.
    bool skip_deep_group() {
        size_t depth = 1;
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '\\') {
                if (pos_ < in_.size() && !is_letter(in_[pos_])) {
                    ++pos_;
                    continue;
                }
                std::string word;
                long long n = 0;
                bool has_n = false;
                read_word(word, n, has_n);
                if (word == "bin" && !skip_binary(n)) return false;
            } else if (c == '{') {
                ++depth;
            } else if (c == '}') {
                if (--depth == 0) return true;
            }
        }
        return false;
    }

    // Control words are lower-case letters: "\lineI" is \line and an "I".
    static bool is_letter(char c) { return c >= 'a' && c <= 'z'; }
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // After the backslash: letters, an optional signed number, and the one
    // space that ends it.
    void read_word(std::string& word, long long& n, bool& has_n) {
        while (pos_ < in_.size() && is_letter(in_[pos_]) && word.size() < 32) word += in_[pos_++];
        while (pos_ < in_.size() && is_letter(in_[pos_])) ++pos_;  // an absurd word: the rest is dropped
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && is_digit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && is_digit(in_[pos_])) {
            has_n = true;
            if (n < 100000000000LL) n = n * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (negative) n = -n;
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
    }

    bool skip_binary(long long n) {
        if (n < 0) n = 0;
        if (static_cast<unsigned long long>(n) > in_.size() - pos_) {
            result_.damaged = true;
            pos_ = in_.size();
            return false;
        }
        pos_ += static_cast<size_t>(n);
        return true;
    }

    static int clamp_int(long long v, long long lo, long long hi) {
        return static_cast<int>(std::min(std::max(v, lo), hi));
    }
    static int twips(long long v) { return clamp_int(v, -31680, 31680); }

    // False when reading must stop.
    bool control() {
        if (pos_ >= in_.size()) return true;
        const char c = in_[pos_];
        if (!is_letter(c)) {
            ++pos_;
            return symbol(c);
        }
        std::string word;
        long long n = 0;
        bool has_n = false;
        read_word(word, n, has_n);
        if (word == "bin") {
            flush_bytes();
            return skip_binary(n);
        }
        flush_bytes();
        skip_chars_ = 0;
        this->word(word, has_n ? n : -1, has_n);
        return true;
    }

    bool symbol(char c) {
        switch (c) {
            case '\'': {
                if (pos_ + 2 > in_.size()) return true;
                const int hi = hex(in_[pos_]), lo = hex(in_[pos_ + 1]);
                if (hi < 0 || lo < 0) return true;
                pos_ += 2;
                text_byte(static_cast<uint8_t>(hi * 16 + lo));
                return true;
            }
            case '{':
            case '}':
            case '\\': text_byte(static_cast<uint8_t>(c)); return true;
            case '*':
                st().dest = Dest::skip;
                return true;
            case '~': flush_bytes(); add_char(0x00A0); return true;
            case '_': flush_bytes(); add_char(u'-'); return true;
            case '-': return true;  // optional hyphen: never shown, lines break only at blanks
            case '\r':
            case '\n':  // a backslash before a line end is a paragraph mark
                flush_bytes();
                if (st().dest == Dest::text) finish_paragraph(true, false);
                return true;
            case '\t': flush_bytes(); add_char(u'\t'); return true;
            default: return true;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    int font_index(long long number) const {
        const auto& f = result_.document.fonts;
        for (size_t i = 0; i < f.size(); ++i)
            if (f[i].number == number) return static_cast<int>(i);
        return -1;
    }
    int default_font() const {
        const int i = font_index(default_font_number_);
        return i < 0 ? 0 : i;
    }
    int color_index(long long n) const {
        return n >= 0 && n < static_cast<long long>(result_.document.colors.size()) ? static_cast<int>(n) : 0;
    }

    // A view: each name below is compared by its length before its letters.
    void word(std::string_view w, long long n, bool has_n) {
        State& s = st();
        if (s.dest == Dest::skip) return;
        if (s.dest == Dest::font_table) {
            font_table_word(w, n, has_n);
            return;
        }
        if (s.dest == Dest::color_table) {
            if (w == "red" || w == "green" || w == "blue") {
                const int v = clamp_int(n < 0 ? 0 : n, 0, 255);
                const int shift = w == "red" ? 0 : w == "green" ? 8 : 16;
                color_.rgb = (color_.rgb & ~(0xFFu << shift)) | (static_cast<COLORREF>(v) << shift);
                color_.automatic = false;
            }
            return;
        }
        if (skipped_destination(w)) {
            s.dest = Dest::skip;
            return;
        }
        CharFormat& f = s.format;
        ParaProps& p = s.para;
        const bool on = !has_n || n != 0;
        if (w == "fonttbl") s.dest = Dest::font_table, font_open_ = false;
        else if (w == "colortbl") s.dest = Dest::color_table, color_ = Color{};
        else if (w == "ansicpg" && has_n) {
            if (kestrova::is_supported_code_page(static_cast<UINT>(n))) doc().code_page = static_cast<UINT>(n);
        } else if (w == "ansi") doc().code_page = 1252;
        else if (w == "deff" && has_n) default_font_number_ = n;
        else if (w == "uc" && has_n) s.uc = clamp_int(n, 0, 8);
        else if (w == "u" && has_n) {
            long long v = n < 0 ? n + 65536 : n;
            add_char(static_cast<char16_t>(clamp_int(v, 0, 0xFFFF)));
            skip_chars_ = s.uc;
        } else if (w == "deftab" && has_n && n > 0) doc().default_tab = twips(n);
        else if (w == "par") finish_paragraph(true, false);
        else if (w == "page") finish_paragraph(true, true);
        else if (w == "line") add_char(u'\v');
        else if (w == "tab") add_char(u'\t');
        else if (w == "cell") add_char(u'\t');
        else if (w == "row") end_row();
        else if (w == "trowd") cells_.clear();
        else if (w == "cellx" && has_n) {
            if (cells_.size() < limits_.max_table_entries) cells_.push_back(twips(n));
        } else if (w == "intbl") p.in_table = true;
        else if (w == "pard") p = ParaProps{};
        else if (w == "ql") p.align = Align::left;
        else if (w == "qc") p.align = Align::center;
        else if (w == "qr") p.align = Align::right;
        else if (w == "qj") p.align = Align::justify;
        else if (w == "li" && has_n) p.left = twips(n);
        else if (w == "ri" && has_n) p.right = twips(n);
        else if (w == "fi" && has_n) p.first = twips(n);
        else if (w == "sb" && has_n) p.space_before = twips(std::max(0LL, n));
        else if (w == "sa" && has_n) p.space_after = twips(std::max(0LL, n));
        else if (w == "sl" && has_n) p.line = twips(n);
        else if (w == "tx" && has_n) {
            if (p.tabs.size() < limits_.max_table_entries) {
                const int t = twips(n);
                p.tabs.insert(std::upper_bound(p.tabs.begin(), p.tabs.end(), t), t);
            }
        } else if (w == "plain") {
            f = CharFormat{};
            f.font = -1;
        } else if (w == "b") f.bold = on;
        else if (w == "i") f.italic = on;
        else if (w == "ul") f.underline = on;
        else if (w == "ulnone") f.underline = false;
        else if (w == "strike") f.strike = on;
        else if (w == "fs" && has_n) f.size = n > 0 ? clamp_int(n, 2, 3276) : 24;
        else if (w == "f" && has_n) {
            const int i = font_index(n);
            f.font = i;  // unknown: the default font
        } else if (w == "cf") f.color = color_index(n);
        else if (w == "cb" || w == "highlight") f.background = color_index(n);
        else if (w == "super") f.script = on ? 1 : 0;
        else if (w == "sub") f.script = on ? -1 : 0;
        else if (w == "nosupersub") f.script = 0;
        else if (w == "emdash") add_char(0x2014);
        else if (w == "endash") add_char(0x2013);
        else if (w == "lquote") add_char(0x2018);
        else if (w == "rquote") add_char(0x2019);
        else if (w == "ldblquote") add_char(0x201C);
        else if (w == "rdblquote") add_char(0x201D);
        else if (w == "bullet") add_char(0x2022);
        // Other words change nothing.
    }

    void font_table_word(std::string_view w, long long n, bool has_n) {
        if (w == "f" && has_n) {
            if (doc().fonts.size() >= limits_.max_table_entries) {
                font_open_ = false;
                return;
            }
            Font f;
            f.number = clamp_int(n, -2147483647LL, 2147483647LL);
            doc().fonts.push_back(f);
            font_open_ = true;
            font_named_ = false;
        } else if (w == "fcharset" && has_n && font_open_) {
            doc().fonts.back().charset = clamp_int(n, 0, 255);
        } else if (skipped_destination(w)) {
            st().dest = Dest::skip;
        }
    }

    void text_byte(uint8_t b) {
        State& s = st();
        if (s.dest == Dest::skip) return;
        if (s.dest == Dest::font_table) {
            if (!font_open_ || font_named_) return;
            if (b == ';') {
                std::string& name = doc().fonts.back().name;
                while (!name.empty() && name.back() == ' ') name.pop_back();
                font_named_ = true;
            } else if (doc().fonts.back().name.size() < 64 && !(b == ' ' && doc().fonts.back().name.empty())) {
                doc().fonts.back().name += static_cast<char>(b);
            }
            return;
        }
        if (s.dest == Dest::color_table) {
            if (b == ';' && doc().colors.size() < limits_.max_table_entries) {
                doc().colors.push_back(color_);
                color_ = Color{};
            }
            return;
        }
        if (skip_chars_ > 0) {
            --skip_chars_;
            return;
        }
        if (b < 0x20 && b != '\t') return;
        bytes_ += static_cast<char>(b);
    }

    int resolved_font(const CharFormat& f) const { return f.font < 0 ? default_font() : f.font; }

    UINT code_page_for(const CharFormat& f) const {
        const auto& fonts = result_.document.fonts;
        const int i = resolved_font(f);
        if (i < static_cast<int>(fonts.size())) {
            const UINT cp = code_page_of_charset(fonts[static_cast<size_t>(i)].charset);
            if (cp != 0 && kestrova::is_supported_code_page(cp)) return cp;
        }
        return result_.document.code_page;
    }

    // Bytes in the current font's code page become characters.
    void flush_bytes() {
        if (bytes_.empty()) return;
        const UINT cp = code_page_for(st().format);
        std::u16string out(bytes_.size(), u'\0');
        int k = MultiByteToWideChar(cp, 0, bytes_.data(), static_cast<int>(bytes_.size()), out.data(),
                                    static_cast<int>(out.size()));
        if (k <= 0) {
            // A code page that cannot read them: Latin-1, byte for character.
            for (size_t i = 0; i < bytes_.size(); ++i) out[i] = static_cast<uint8_t>(bytes_[i]);
            k = static_cast<int>(bytes_.size());
        }
        out.resize(static_cast<size_t>(k));
        bytes_.clear();
        append(out);
    }

    void add_char(char16_t c) {
        if (st().dest != Dest::text) return;
        append(std::u16string(1, c));
    }

    void append(std::u16string text) {
        if (text_size_ + text.size() > limits_.max_text) {
            // What fits is kept; the rest of the page is dropped.
            result_.damaged = true;
            text.resize(limits_.max_text > text_size_ ? limits_.max_text - text_size_ : 0);
            if (text.empty()) return;
        }
        text_size_ += text.size();
        CharFormat f = st().format;
        f.font = resolved_font(f);
        if (!current_.runs.empty() && current_.runs.back().format == f) current_.runs.back().text += text;
        else current_.runs.push_back(Run{f, text});
    }

    void finish_paragraph(bool ended, bool page) {
        if (result_.document.paragraphs.size() >= limits_.max_paragraphs) {
            result_.damaged = true;
            current_.runs.clear();
            return;
        }
        const ParaProps& p = st().para;
        current_.align = p.align;
        current_.left = p.left;
        current_.right = p.right;
        current_.first = p.first;
        current_.space_before = p.space_before;
        current_.space_after = p.space_after;
        current_.line = p.line;
        current_.tabs = p.tabs;
        current_.in_table = p.in_table;
        current_.ended = ended;
        current_.page_break = page;
        current_.end_format = st().format;
        current_.end_format.font = resolved_font(current_.end_format);
        if (ended) text_size_ += 2;
        result_.document.paragraphs.push_back(std::move(current_));
        current_ = Paragraph{};
    }

    // A table row: its cells, separated by tabs, make one paragraph with
    // tab stops at the cells' left edges.
    void end_row() {
        if (!current_.runs.empty()) {
            std::u16string& last = current_.runs.back().text;
            if (!last.empty() && last.back() == u'\t') {
                last.pop_back();
                --text_size_;
                if (last.empty()) current_.runs.pop_back();
            }
        }
        ParaProps saved = st().para;
        st().para.in_table = true;
        std::vector<int> stops;
        for (size_t i = 0; i + 1 < cells_.size(); ++i) stops.push_back(cells_[i]);
        std::sort(stops.begin(), stops.end());
        st().para.tabs = stops;
        finish_paragraph(true, false);
        st().para = std::move(saved);
    }

    std::string_view in_;
    const Limits& limits_;
    size_t pos_ = 0;
    std::vector<State> stack_;
    bool closed_outer_ = false;
    ReadResult result_;
    Paragraph current_;
    std::string bytes_;
    size_t text_size_ = 0;
    int skip_chars_ = 0;
    long long default_font_number_ = 0;
    bool font_open_ = false;
    bool font_named_ = false;
    Color color_;
    std::vector<int> cells_;
};

}  // namespace

UINT code_page_of_charset(int charset) {
    switch (charset) {
        case 0: return 1252;
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 255: return 437;
        default: return 0;  // default and symbol: the document's code page
    }
}

std::u16string Document::plain_text() const {
    std::u16string out;
    out.reserve(text_length());
    for (const Paragraph& p : paragraphs) {
        for (const Run& r : p.runs) out += r.text;
        if (p.ended) out += u"\r\n";
    }
    return out;
}

size_t Document::text_length() const {
    size_t n = 0;
    for (const Paragraph& p : paragraphs) {
        for (const Run& r : p.runs) n += r.text.size();
        if (p.ended) n += 2;
    }
    return n;
}

ReadResult read_rtf(std::string_view data, const Limits& limits) { return Reader(data, limits).run(); }

Document plain_document(std::string_view text, UINT code_page) {
    Document d;
    d.code_page = code_page;
    d.fonts.push_back(Font{"", 0, 1});
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        const bool ended = end != std::string_view::npos;
        if (!ended) end = text.size();
        std::string_view line = text.substr(start, end - start);
        Paragraph p;
        p.ended = ended;
        if (!line.empty()) {
            std::u16string w(line.size(), u'\0');
            int k = MultiByteToWideChar(code_page, 0, line.data(), static_cast<int>(line.size()), w.data(),
                                        static_cast<int>(w.size()));
            w.resize(static_cast<size_t>(std::max(k, 0)));
            p.runs.push_back(Run{CharFormat{}, w});
        }
        if (ended || !line.empty()) d.paragraphs.push_back(std::move(p));
        if (!ended) break;
        start = end + 1;
        if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
    return d;
}

}  // namespace kestrova::rtf
