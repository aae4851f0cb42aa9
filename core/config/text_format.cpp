/*
 * Builds text from outside templates without handing them to printf, and doubles percent signs for
 * text that will stand in a format. FormatAtText scans from left to right, has string_conversion
 * parse what follows an '@', and passes its result through BoundFormattedText. Widths, precisions
 * and the length limit all count bytes.
 */
#include "core/config/text_format.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/base/code_page.h"

namespace {

// A conversion "@[flags][width][.precision]s" starting at text[at] ('@').
// Returns its length, 0 when the text there is no such conversion.
size_t string_conversion(std::string_view text, size_t at, bool& left, int& width, int& precision) {
    size_t i = at + 1;
    left = false;
    width = 0;
    // -1 means no precision and keeps the whole argument, whereas a '.' without digits gives 0 and
    // empties it.
    precision = -1;
    while (i < text.size() && (text[i] == '-' || text[i] == '+' || text[i] == ' ' || text[i] == '#' || text[i] == '0')) {
        if (text[i] == '-') left = true;
        ++i;
    }
    // Accumulation stops once width reaches 4096, so it can't exceed 40959 or overflow; the loop
    // after it skips the leftover digits.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && width < kMaxFormattedText)
        width = width * 10 + (text[i++] - '0');
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        precision = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && precision < kMaxFormattedText)
            precision = precision * 10 + (text[i++] - '0');
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i < text.size() && (text[i] == 's' || text[i] == 'S')) return i + 1 - at;
    return 0;
}

}  // namespace

CString EscapePercent(const CString& text) {
    std::string out;
    out.reserve(text.GetLength());
    for (char c : text.view()) {
        out += c;
        if (c == '%') out += '%';
    }
    return CString(std::string_view(out));
}

void BoundFormattedText(CString& text) {
    if (text.GetLength() <= kMaxFormattedText) return;
    const std::string_view bytes = text.view();
    size_t end = 0;
    while (end < bytes.size()) {
        const size_t step = IsDBCSLeadByte(static_cast<BYTE>(bytes[end])) ? 2 : 1;
        // A double-byte character that would cross the limit is dropped whole: with end at 4095
        // and a step of 2, the text is cut at 4095 bytes.
        if (end + step > static_cast<size_t>(kMaxFormattedText)) break;
        end += step;
    }
    text = CString(bytes.substr(0, end));
}

CString FormatAtText(const CString& text, const CString& argument) {
    const std::string_view in = text.view();
    std::string out;
    // Output past the limit would be cut anyway, so scanning stops early; one wide conversion can
    // still overshoot, hence the final bounding.
    for (size_t i = 0; i < in.size() && out.size() <= static_cast<size_t>(kMaxFormattedText);) {
        if (in[i] != '@') {
            out += in[i++];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '@') {
            out += '@';
            i += 2;
            continue;
        }
        bool left = false;
        int width = 0, precision = -1;
        const size_t length = string_conversion(in, i, left, width, precision);
        if (length == 0) {
            out += in[i++];
            continue;
        }
        std::string value(argument.view());
        // Precision cuts before width pads, so "@-10.3s" with "lesson" gives "les" followed by
        // seven spaces.
        if (precision >= 0 && value.size() > static_cast<size_t>(precision)) value.resize(static_cast<size_t>(precision));
        const std::string pad(value.size() < static_cast<size_t>(width) ? width - value.size() : 0, ' ');
        out += left ? value + pad : pad + value;
        i += length;
    }
    CString result{std::string_view(out)};
    BoundFormattedText(result);
    return result;
}
