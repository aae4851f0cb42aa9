#include "platform/storage/element_name.h"

#include <algorithm>

#include "platform/base/byte_order.h"

namespace kestrova::storage {

// Simple upper-casing of the scripts names are written in (Latin, Greek,
// Cyrillic); other code units compare as they are.
char16_t upper_name_char(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs: upper on the even code unit, except in the
        // runs 0x139-0x148 and 0x179-0x17E, where the pairs start odd.
        bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        if (odd_pairs) return (c & 1) ? c : static_cast<char16_t>(c - 1);
        return (c & 1) ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    return c;
}

int compare_names(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        char16_t x = upper_name_char(a[i]);
        char16_t y = upper_name_char(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool valid_name(const std::u16string& name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    for (char16_t c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
    }
    return true;
}

bool name_from_wide(const WCHAR* wide, std::u16string& out) {
    out.clear();
    if (!wide) return false;
    // Bounded: a name longer than the format allows is refused unread.
    for (size_t i = 0; wide[i] != 0; ++i) {
        if (i >= kMaxNameLength) return false;
        out.push_back(wide[i]);
    }
    return valid_name(out);
}

std::u16string read_entry_name(const BYTE* entry) {
    const WORD length_bytes = load_le16(entry + kNameFieldBytes);
    // The length counts the terminating NUL; 0 (some writers leave it) says nothing.
    const size_t most = length_bytes ? std::min<size_t>(kMaxNameLength, length_bytes / 2) : kMaxNameLength;
    std::u16string name;
    for (size_t c = 0; c < most; ++c) {
        const char16_t ch = load_le16(entry + 2 * c);
        if (ch == 0) break;
        name.push_back(ch);
    }
    return name;
}

void write_entry_name(BYTE* entry, const std::u16string& name) {
    const size_t units = std::min(name.size(), kMaxNameLength);
    for (size_t c = 0; c < kNameFieldBytes / 2; ++c) store_le16(entry + 2 * c, c < units ? name[c] : 0);
    store_le16(entry + kNameFieldBytes, static_cast<WORD>((units + 1) * 2));
}

}  // namespace kestrova::storage
