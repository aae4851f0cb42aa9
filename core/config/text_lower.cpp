/*
 * Lower-cases text in place by one of three routes chosen from the code page: the 1252 byte map, a
 * cached 256-entry table, or ASCII letters only. The tables come from ToLowerWide, by taking each
 * byte to UTF-16 and back. Every route replaces a byte with a single byte, so the text's length
 * never changes.
 */
#include "core/config/text_lower.h"

#include <array>
#include <map>
#include <mutex>

#include "core/config/text_1252.h"
#include "platform/base/code_page.h"

WCHAR ToLowerWide(WCHAR c) {
    if (c >= L'A' && c <= L'Z') return static_cast<WCHAR>(c + 32);
    // 0x00D7 is the multiplication sign, which sits among the capitals but has no lower case.
    if ((c >= 0x00C0 && c <= 0x00DE) && c != 0x00D7) return static_cast<WCHAR>(c + 32);
    if (c == 0x0178) return 0x00FF;
    if (c == 0x0130) return L'i';
    // Latin Extended-A: capital and small letters alternate, the capitals on
    // even codes except in the two runs where they fall on odd ones.
    if ((c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E)) return (c & 1) ? static_cast<WCHAR>(c + 1) : c;
    // The odd-capital runs lie inside this range and must be handled before it. 0x0138 is a small
    // letter on an even code and would otherwise become 0x0139.
    if (c >= 0x0100 && c <= 0x017F && c != 0x0138 && c != 0x0149 && c != 0x017F) return (c & 1) ? c : static_cast<WCHAR>(c + 1);
    if (c == 0x0192 || c == 0x0191) return 0x0192;
    // Greek.
    if (c == 0x0386) return 0x03AC;
    if (c >= 0x0388 && c <= 0x038A) return static_cast<WCHAR>(c + 37);
    if (c == 0x038C) return 0x03CC;
    if (c == 0x038E || c == 0x038F) return static_cast<WCHAR>(c + 63);
    if (c >= 0x0391 && c <= 0x03AB && c != 0x03A2) return static_cast<WCHAR>(c + 32);
    // Cyrillic.
    if (c >= 0x0400 && c <= 0x040F) return static_cast<WCHAR>(c + 80);
    if (c >= 0x0410 && c <= 0x042F) return static_cast<WCHAR>(c + 32);
    if (c >= 0x0460 && c <= 0x04BF) return (c & 1) ? c : static_cast<WCHAR>(c + 1);
    return c;
}

namespace {

using ByteTable = std::array<unsigned char, 256>;

// The byte-to-byte lower table of a single-byte code page, made once.
const ByteTable& single_byte_table(UINT codePage) {
    // The lock covers lookup and building. The returned reference stays valid after it is
    // released, because inserting into a std::map doesn't move existing entries and none are
    // erased.
    static std::mutex lock;
    static std::map<UINT, ByteTable> tables;
    std::lock_guard<std::mutex> guard(lock);
    auto found = tables.find(codePage);
    if (found != tables.end()) return found->second;
    ByteTable table;
    for (int b = 0; b < 256; ++b) {
        // Starting from the byte itself means each early continue below leaves that byte
        // unchanged.
        table[b] = static_cast<unsigned char>(b);
        char in = static_cast<char>(b);
        WCHAR wide = 0;
        if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, &wide, 1) != 1) continue;
        WCHAR lower = ToLowerWide(wide);
        if (lower == wide) continue;
        char out = 0;
        BOOL usedDefault = FALSE;
        // When the code page lacks the small letter, the conversion may yield a default character;
        // usedDefault keeps that from replacing the original byte.
        if (WideCharToMultiByte(codePage, 0, &lower, 1, &out, 1, nullptr, &usedDefault) == 1 && !usedDefault)
            table[b] = static_cast<unsigned char>(out);
    }
    return tables.emplace(codePage, table).first->second;
}

bool is_single_byte(UINT codePage) {
    switch (codePage) {
    case 874:
    case 1250:
    case 1251:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    // A listed page without conversion support falls through to the ASCII-only route.
    case 1257: return kestrova::is_supported_code_page(codePage);
    default: return false;
    }
}

}  // namespace

void LowerInCodePage(CString& text, UINT codePage) {
    const int length = text.GetLength();
    if (codePage == 1252) {
        for (int i = 0; i < length; ++i)
            text.SetAt(i, static_cast<char>(ToLower1252(static_cast<unsigned char>(text.GetAt(i)))));
        return;
    }
    if (is_single_byte(codePage)) {
        const ByteTable& table = single_byte_table(codePage);
        for (int i = 0; i < length; ++i) text.SetAt(i, static_cast<char>(table[static_cast<unsigned char>(text.GetAt(i))]));
        return;
    }
    const bool doubleByte = codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text.GetAt(i));
        if (doubleByte && IsDBCSLeadByteEx(codePage, c)) {
            ++i;  // the trail byte may look like an ASCII capital
            continue;
        }
        // In UTF-8 the bytes of a multibyte character are all above 127, so this test can't alter
        // them.
        if (c >= 'A' && c <= 'Z') text.SetAt(i, static_cast<char>(c + 32));
    }
}
