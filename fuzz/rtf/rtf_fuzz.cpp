// Feeds arbitrary bytes to the rich-text reader, then lays small pages out:
// every run must name a font and colour of the tables, the text length must
// be what the paragraphs hold, and the layout must cover every character.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/afx/rtf_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kestrova::rtf::Limits limits;
    limits.max_depth = 32;
    limits.max_text = 1u << 16;
    const auto result = kestrova::rtf::read_rtf(bytes, limits);
    const auto& doc = result.document;
    const int fonts = static_cast<int>(doc.fonts.size());
    const int colors = static_cast<int>(doc.colors.size());
    for (const auto& p : doc.paragraphs) {
        for (size_t i = 1; i < p.tabs.size(); ++i)
            if (p.tabs[i - 1] > p.tabs[i]) __builtin_trap();
        for (const auto& r : p.runs) {
            const auto& f = r.format;
            if (f.font < 0 || (fonts > 0 && f.font >= fonts) || (fonts == 0 && f.font != 0)) __builtin_trap();
            if (f.color < 0 || (f.color > 0 && f.color >= colors)) __builtin_trap();
            if (f.background < 0 || (f.background > 0 && f.background >= colors)) __builtin_trap();
            if (f.size < 2) __builtin_trap();
        }
    }
    if (doc.plain_text().size() != doc.text_length()) __builtin_trap();
    if (size > 4096 || doc.text_length() > 2048) return 0;

    static HDC dc = CreateCompatibleDC(nullptr);
    const int width = 40 + static_cast<int>(size % 300);
    kestrova::rtf::Layout layout(doc, dc, width);
    if (layout.text_length() != doc.text_length()) __builtin_trap();
    int expected = 0;
    for (const auto& line : layout.lines()) {
        if (line.first_char != expected || line.end_char < line.first_char || line.height < 0) __builtin_trap();
        expected = line.end_char;
    }
    if (expected != static_cast<int>(doc.text_length())) __builtin_trap();
    return 0;
}
