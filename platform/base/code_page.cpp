/*
 * Converts text between UTF-16, UTF-8 and the Windows code pages, behind Win32-style entry points
 * and a few std::string helpers. Each entry point resolves the code page first, then goes one of
 * three ways: hand-written UTF-8 code, a 256-entry table for single-byte pages, or a live iconv
 * descriptor for double-byte pages. The tables are themselves filled through the same locked
 * descriptor cache. The process-wide ANSI code page is shared state that decides what CP_ACP, the
 * lead-byte tests and the ANSI helpers mean at the moment of the call.
 */
#include "platform/base/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/byte_order.h"
#include "platform/base/last_error.h"

namespace {

// Written only by set_ansi_code_page, which refuses UTF-8 and unknown pages. It therefore names a
// single-byte or double-byte page, and try_utf8_to_ansi relies on that when it picks between just
// those two encoders.
std::atomic<UINT> g_ansi_code_page{1252};

constexpr char16_t kReplacement = 0xFFFD;

// A page added here also needs its ranges in lead_byte, or a bad character in it would be skipped
// one byte at a time and CharNextA would split its characters.
bool is_dbcs(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

bool is_single_byte(UINT cp) { return cp == 874 || (cp >= 1250 && cp <= 1257); }

// The ANSI code page stands for CP_ACP and its thread form; there is no
// console here, so the OEM code page is the ANSI one too.
UINT resolve(UINT cp) {
    // Read at each call, so a conversion with CP_ACP follows a later set_ansi_code_page.
    if (cp == CP_ACP || cp == CP_THREAD_ACP || cp == CP_OEMCP) return g_ansi_code_page.load();
    return cp;
}

std::string iconv_name(UINT cp) { return "CP" + std::to_string(cp); }

// A cached iconv descriptor per code page and direction. iconv_t is not
// safe for concurrent use, so each conversion holds the lock.
class IconvCache {
public:
    ~IconvCache() {
        for (auto& [key, cd] : descriptors_) iconv_close(cd);
    }
    // Runs fn(cd) under the lock; fn gets (iconv_t)-1 when iconv cannot open it.
    template <class Fn>
    auto with(UINT cp, bool to_unicode, Fn fn) {
        // Held while fn runs, so fn must not call with() again: the mutex is not recursive.
        // single_byte_table takes its own mutex before this one, and code running inside fn must
        // not reverse that order.
        std::lock_guard lock(mutex_);
        auto key = std::make_pair(cp, to_unicode);
        auto it = descriptors_.find(key);
        if (it == descriptors_.end()) {
            std::string name = iconv_name(cp);
            // Naming the byte order keeps iconv from writing a byte order mark, and matches the
            // little-endian loads and stores around it. A failed open is cached like a good one,
            // so it is not tried again.
            iconv_t cd = to_unicode ? iconv_open("UTF-16LE", name.c_str()) : iconv_open(name.c_str(), "UTF-16LE");
            it = descriptors_.emplace(key, cd).first;
        }
        iconv_t cd = it->second;
        // The previous user may have stopped in the middle of a character; this puts the shared
        // descriptor back in its initial state.
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return fn(cd);
    }

private:
    std::mutex mutex_;
    std::map<std::pair<UINT, bool>, iconv_t> descriptors_;
};

IconvCache& iconv_cache() {
    static IconvCache cache;
    return cache;
}

// Converts one chunk with iconv. Returns the bytes produced; `consumed` says
// how much input was used, `err` the errno of a stop (0 when all converted).
std::string run_iconv(iconv_t cd, const char* in, size_t in_size, size_t& consumed, int& err) {
    // Generous on purpose: one input byte gets 20 bytes of room. The callers take any stop for a
    // bad character, so a full buffer would be mistaken for one.
    std::string out(in_size * 4 + 16, '\0');
    char* in_ptr = const_cast<char*>(in);
    size_t in_left = in_size;
    char* out_ptr = out.data();
    size_t out_left = out.size();
    err = 0;
    if (iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1)) err = errno;
    // On a stop iconv leaves its input pointer at the character it could not convert, so adding
    // this to the caller's position lands exactly on the offender.
    consumed = in_size - in_left;
    out.resize(out.size() - out_left);
    return out;
}

void append_utf16le(std::u16string& out, const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(kestrova::load_le16(reinterpret_cast<const uint8_t*>(bytes.data() + i))));
}

// A single-byte code page as a table, built once from iconv. Windows' own
// tables give the unassigned C1 positions (0x80-0x9F) their own code points,
// so those bytes survive a round trip; other unassigned bytes do not decode.
struct SingleByteTable {
    // Zero also stands for undefined bytes here, so `defined` must be asked first.
    std::array<char16_t, 256> to_unicode{};
    std::array<bool, 256> defined{};
    std::unordered_map<char16_t, uint8_t> from_unicode;
};

// The pointer stays good after the lock is released, because each table has its own heap
// allocation and no entry is ever removed or replaced. Building under the lock makes a second
// thread wait for the finished table.
const SingleByteTable* single_byte_table(UINT cp) {
    static std::mutex mutex;
    static std::map<UINT, std::unique_ptr<SingleByteTable>> tables;
    std::lock_guard lock(mutex);
    auto& slot = tables[cp];
    if (slot) return slot.get();
    auto table = std::make_unique<SingleByteTable>();
    iconv_cache().with(cp, true, [&](iconv_t cd) {
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            bool ok = false;
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                // Each byte is tried on its own; without the reset, a character held back from the
                // previous byte could combine with this one.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                size_t consumed = 0;
                int err = 0;
                std::string out = run_iconv(cd, &byte, 1, consumed, err);
                // A combining converter (1255) holds the character until flushed.
                char tail[8];
                char* tail_ptr = tail;
                size_t tail_left = sizeof tail;
                if (err == 0 && iconv(cd, nullptr, nullptr, &tail_ptr, &tail_left) != static_cast<size_t>(-1))
                    out.append(tail, tail_ptr);
                // Accepts only a byte that yields exactly one UTF-16 unit, which is two bytes of
                // output.
                if (err == 0 && consumed == 1 && out.size() == 2) {
                    table->to_unicode[b] = static_cast<char16_t>(kestrova::load_le16(reinterpret_cast<const uint8_t*>(out.data())));
                    ok = true;
                }
            }
            // Also the way out when iconv cannot open the page: bytes 0x00 to 0x9F then stand for
            // themselves and the rest stay undefined.
            if (!ok && b <= 0x9F) {
                table->to_unicode[b] = static_cast<char16_t>(b);
                ok = true;
            }
            table->defined[b] = ok;
            // emplace keeps the first entry, so if two bytes decode to one character, encoding
            // gives the lower byte.
            if (ok) table->from_unicode.emplace(table->to_unicode[b], static_cast<uint8_t>(b));
        }
        return 0;
    });
    slot = std::move(table);
    return slot.get();
}

// ---- UTF-8 ----

bool decode_utf8(std::string_view in, bool strict, std::u16string& out) {
    // In strict mode the first malformed sequence ends the call with false, and `out` keeps what
    // was decoded before it. Otherwise each malformed sequence becomes one U+FFFD and decoding
    // goes on.
    size_t i = 0;
    while (i < in.size()) {
        uint8_t c = static_cast<uint8_t>(in[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        uint32_t min = 0;
        // 0xC0 and 0xC1 are left out because they could only begin overlong forms, and leads above
        // 0xF4 would pass U+10FFFF. For E2 82 AC, cp goes 0x2, 0x82, 0x20AC.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            if (strict) return false;
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        // A byte that is no continuation is not taken, so it is decoded in its own right: E2 41
        // gives U+FFFD and then 'A'.
        for (; j <= static_cast<size_t>(extra) && i + j < in.size(); ++j) {
            uint8_t t = static_cast<uint8_t>(in[i + j]);
            if ((t & 0xC0) != 0x80) break;
            cp = (cp << 6) | (t & 0x3F);
        }
        bool complete = j == static_cast<size_t>(extra) + 1;
        // `min` catches overlong forms such as E0 80 80, which comes out as 0. ED A0 80 gives
        // 0xD800, a surrogate, which UTF-8 may not carry.
        if (!complete || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            if (strict) return false;
            out.push_back(kReplacement);
            i += j;  // the lead byte and the continuation bytes it took
            continue;
        }
        // U+1F600 leaves 0xF600, whose top ten bits give D83D and low ten bits DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += j;
    }
    return true;
}

// Does not check cp; encode_utf8 replaces lone surrogates before they get here. U+00E9 becomes C3
// A9.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool encode_utf8(std::u16string_view in, bool strict, std::string& out) {
    for (size_t i = 0; i < in.size(); ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            // The reverse of the split in decode_utf8: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600.
            append_utf8(out, 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            if (strict) return false;
            append_utf8(out, kReplacement);
        } else {
            append_utf8(out, c);
        }
    }
    return true;
}

// ---- code pages ----

bool lead_byte(UINT cp, uint8_t b) {
    // In 932 the gap between the two ranges holds single-byte half-width katakana. Pages not
    // listed have no lead bytes, so the callers need not test for single-byte pages or UTF-8
    // first.
    switch (cp) {
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950: return b >= 0x81 && b <= 0xFE;
        default: return false;
    }
}

bool decode_single_byte(UINT cp, std::string_view in, bool strict, std::u16string& out) {
    const SingleByteTable* table = single_byte_table(cp);
    for (char ch : in) {
        uint8_t b = static_cast<uint8_t>(ch);
        if (!table->defined[b]) {
            if (strict) return false;
            out.push_back(kReplacement);
        } else {
            out.push_back(table->to_unicode[b]);
        }
    }
    return true;
}

bool decode_double_byte(UINT cp, std::string_view in, bool strict, std::u16string& out) {
    return iconv_cache().with(cp, true, [&](iconv_t cd) {
        // Without a converter even a lenient decode fails, unlike the encoder, which falls back to
        // replacements.
        if (cd == reinterpret_cast<iconv_t>(-1)) return false;
        size_t pos = 0;
        while (pos < in.size()) {
            size_t consumed = 0;
            int err = 0;
            append_utf16le(out, run_iconv(cd, in.data() + pos, in.size() - pos, consumed, err));
            pos += consumed;
            if (err == 0) break;
            if (strict) return false;
            // One undecodable character: a lead byte takes its trail with it
            // unless the trail is a control or ASCII byte that stands alone.
            uint8_t b = static_cast<uint8_t>(in[pos]);
            size_t skip = 1;
            // In 932, a rejected 0x81 before a space skips only the 0x81, so the space survives. A
            // lead byte cut off at the end of the input also skips one.
            if (lead_byte(cp, b) && pos + 1 < in.size() && static_cast<uint8_t>(in[pos + 1]) >= 0x40) skip = 2;
            out.push_back(kReplacement);
            pos += skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return true;
    });
}

// Expects a resolved, supported page: anything that is neither UTF-8 nor single-byte is handed to
// the double-byte path.
bool decode(UINT cp, std::string_view in, bool strict, std::u16string& out) {
    if (cp == CP_UTF8) return decode_utf8(in, strict, out);
    if (is_single_byte(cp)) return decode_single_byte(cp, in, strict, out);
    return decode_double_byte(cp, in, strict, out);
}

// Encodes into a code page; a character it lacks becomes `fallback` and sets
// used_default.
void encode_single_byte(UINT cp, std::u16string_view in, const std::string& fallback, bool& used_default,
                        std::string& out) {
    const SingleByteTable* table = single_byte_table(cp);
    for (size_t i = 0; i < in.size(); ++i) {
        auto it = table->from_unicode.find(in[i]);
        if (it != table->from_unicode.end()) {
            out.push_back(static_cast<char>(it->second));
            continue;
        }
        // A surrogate pair is one character, one replacement.
        if (in[i] >= 0xD800 && in[i] <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) ++i;
        out += fallback;
        used_default = true;
    }
}

void encode_double_byte(UINT cp, std::u16string_view in, const std::string& fallback, bool& used_default,
                        std::string& out) {
    // Two bytes per UTF-16 unit, so pos / 2 below turns a byte offset back into an index into
    // `in`.
    std::string bytes;
    bytes.reserve(in.size() * 2);
    for (char16_t c : in) {
        uint8_t unit[2];
        kestrova::store_le16(unit, c);
        bytes.append(reinterpret_cast<const char*>(unit), 2);
    }
    iconv_cache().with(cp, false, [&](iconv_t cd) {
        size_t pos = 0;
        while (pos < bytes.size()) {
            // Each unit is replaced in turn, so the loop still ends and the caller learns of the
            // loss through used_default.
            if (cd == reinterpret_cast<iconv_t>(-1)) {
                out += fallback;
                used_default = true;
                pos += 2;
                continue;
            }
            size_t consumed = 0;
            int err = 0;
            out += run_iconv(cd, bytes.data() + pos, bytes.size() - pos, consumed, err);
            pos += consumed;
            if (err == 0) break;
            size_t unit = pos / 2;
            size_t skip = 2;
            // Steps over both halves of a surrogate pair, so that one character gets one fallback.
            if (in[unit] >= 0xD800 && in[unit] <= 0xDBFF && unit + 1 < in.size() && in[unit + 1] >= 0xDC00 &&
                in[unit + 1] <= 0xDFFF)
                skip = 4;
            out += fallback;
            used_default = true;
            pos += skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        return 0;
    });
}

// Returns 0, the failure result of both conversion functions, so they can set the error and leave
// in one statement.
int fail(DWORD error) {
    SetLastError(error);
    return 0;
}

}  // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar) {
    UINT cp = resolve(CodePage);
    if (!kestrova::is_supported_code_page(cp) || lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && lpWideCharStr == nullptr))
        return fail(ERROR_INVALID_PARAMETER);
    // With -1 the terminator is converted and counted too: "ab" gives 3. With an explicit length
    // no terminator is added.
    size_t length = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::u16string wide;
    if (!decode(cp, std::string_view(lpMultiByteStr, length), (dwFlags & MB_ERR_INVALID_CHARS) != 0, wide))
        return fail(ERROR_NO_UNICODE_TRANSLATION);
    if (wide.size() > static_cast<size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
    int needed = static_cast<int>(wide.size());
    // The whole text has been converted by now, so a size query returns the same count as the real
    // call and reports the same bad input.
    if (cchWideChar == 0) return needed;
    if (needed > cchWideChar) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(WCHAR));
    return needed;
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar) {
    UINT cp = resolve(CodePage);
    if (!kestrova::is_supported_code_page(cp) || lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && lpMultiByteStr == nullptr))
        return fail(ERROR_INVALID_PARAMETER);
    // The replacement arguments have no meaning for UTF-8, where a lone surrogate becomes U+FFFD
    // or, with WC_ERR_INVALID_CHARS, an error.
    if (cp == CP_UTF8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) return fail(ERROR_INVALID_PARAMETER);
    size_t length = static_cast<size_t>(cchWideChar);
    if (cchWideChar == -1) {
        length = 0;
        while (lpWideCharStr[length] != 0) ++length;
        ++length;
    }
    std::u16string_view in(lpWideCharStr, length);
    std::string bytes;
    bool used_default = false;
    if (cp == CP_UTF8) {
        if (!encode_utf8(in, (dwFlags & WC_ERR_INVALID_CHARS) != 0, bytes)) return fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        std::string fallback = "?";
        if (lpDefaultChar != nullptr && lpDefaultChar[0] != '\0') {
            fallback.assign(1, lpDefaultChar[0]);
            // On a double-byte page the default character may itself take two bytes. An empty
            // default string leaves "?" in place.
            if (lead_byte(cp, static_cast<uint8_t>(lpDefaultChar[0])) && lpDefaultChar[1] != '\0')
                fallback.push_back(lpDefaultChar[1]);
        }
        if (is_single_byte(cp))
            encode_single_byte(cp, in, fallback, used_default, bytes);
        else
            encode_double_byte(cp, in, fallback, used_default, bytes);
    }
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return fail(ERROR_INVALID_PARAMETER);
    int needed = static_cast<int>(bytes.size());
    // Set before the size checks, so a size query or a too-small buffer still reports whether a
    // character was replaced.
    if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = used_default ? TRUE : FALSE;
    if (cbMultiByte == 0) return needed;
    if (needed > cbMultiByte) return fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(lpMultiByteStr, bytes.data(), bytes.size());
    return needed;
}

UINT GetACP() { return g_ansi_code_page.load(); }
UINT GetOEMCP() { return g_ansi_code_page.load(); }

BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar) { return lead_byte(resolve(CodePage), TestChar) ? TRUE : FALSE; }
BOOL IsDBCSLeadByte(BYTE TestChar) { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

LPSTR CharNextA(LPCSTR lpsz) {
    if (lpsz == nullptr || *lpsz == '\0') return const_cast<LPSTR>(lpsz);
    // A lead byte directly before the terminator counts as one byte, so the step never jumps past
    // the end of the string.
    if (IsDBCSLeadByte(static_cast<BYTE>(*lpsz)) && lpsz[1] != '\0') return const_cast<LPSTR>(lpsz + 2);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    if (lpszStart == nullptr || lpszCurrent <= lpszStart) return const_cast<LPSTR>(lpszStart);
    // Only a walk from the start tells a trail byte from a lead byte.
    LPCSTR p = lpszStart;
    for (;;) {
        LPCSTR next = CharNextA(p);
        // In 932, for 83 41 42 with lpszCurrent at the 42, the first step already reaches it and
        // the result is the 83, not the 41. next == p means the terminator was met first, which
        // would otherwise loop forever.
        if (next >= lpszCurrent || next == p) return const_cast<LPSTR>(p);
        p = next;
    }
}

namespace kestrova {

bool is_supported_code_page(UINT code_page) {
    UINT cp = resolve(code_page);
    return cp == CP_UTF8 || is_single_byte(cp) || is_dbcs(cp);
}

BOOL set_ansi_code_page(UINT code_page) {
    // Tests the number as given, without resolve, so CP_ACP and its kin are refused; storing one
    // would make resolve return an alias instead of a real page.
    if (code_page == CP_UTF8 || (!is_single_byte(code_page) && !is_dbcs(code_page))) return FALSE;
    g_ansi_code_page.store(code_page);
    return TRUE;
}

std::optional<std::string> try_ansi_to_utf8(std::string_view ansi) {
    std::u16string wide;
    // Strict both ways, so a result means that nothing was replaced.
    if (!decode(GetACP(), ansi, true, wide)) return std::nullopt;
    std::string out;
    if (!encode_utf8(wide, true, out)) return std::nullopt;
    return out;
}

std::optional<std::string> try_utf8_to_ansi(std::string_view utf8) {
    std::u16string wide;
    if (!decode_utf8(utf8, true, wide)) return std::nullopt;
    // Read once, so the choice of encoder and the encoding use the same page even if another
    // thread changes it meanwhile.
    UINT cp = GetACP();
    std::string out;
    bool used_default = false;
    if (is_single_byte(cp))
        encode_single_byte(cp, wide, "?", used_default, out);
    else
        encode_double_byte(cp, wide, "?", used_default, out);
    // A "?" already in the text does not set the flag; only a character the page lacks does.
    if (used_default) return std::nullopt;
    return out;
}

std::string ansi_to_utf8(std::string_view ansi) {
    auto converted = try_ansi_to_utf8(ansi);
    // All or nothing: one undecodable byte returns the whole input unchanged, so the result need
    // not be UTF-8. Callers that must know use try_ansi_to_utf8.
    return converted ? *converted : std::string(ansi);
}

std::string utf8_to_ansi(std::string_view utf8) {
    auto converted = try_utf8_to_ansi(utf8);
    return converted ? *converted : std::string(utf8);
}

}  // namespace kestrova
