#pragma once
// What the two rich-text targets share: the reader over the input's bytes,
// then the checks of the document it gives (every run names a font and
// colour of the tables, tab stops ascend, the text length is what the
// paragraphs hold).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/afx/rtf_reader.h"

namespace kestrova::fuzz {

inline ::kestrova::rtf::ReadResult read_and_check(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ::kestrova::rtf::Limits limits;
    limits.max_depth = 32;
    limits.max_text = 1u << 16;
    auto result = ::kestrova::rtf::read_rtf(bytes, limits);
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
    return result;
}

}  // namespace kestrova::fuzz
