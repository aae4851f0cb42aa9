// Feeds arbitrary bytes to the rich-text reader, checks the document
// (rtf_checks.h), then lays small pages out: the layout must cover every
// character. Slower than the reader's own target (rtf_fuzz.cpp).
#include <cstddef>
#include <cstdint>

#include "fuzz/rtf/rtf_checks.h"
#include "platform/afx/rtf_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto result = kestrova::fuzz::read_and_check(data, size);
    const auto& doc = result.document;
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
