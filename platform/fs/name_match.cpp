#include "platform/fs/name_match.h"

#include <cstdint>

namespace kestrova::fs {

namespace {

// Code points from UTF-8; a byte that starts no valid sequence becomes
// 0x110000 + byte, outside Unicode, so it never equals a real character.
std::u32string decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        int len = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            len = 1;
            cp = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
        }
        bool ok = len > 0 && i + static_cast<size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // Overlong forms and surrogates are not UTF-8 either.
        static constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0x110000 + b0);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

char32_t fold(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // Latin-1 capitals (the multiplication sign is not a letter).
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    switch (c) {
    case 0x160: return 0x161;  // S caron
    case 0x152: return 0x153;  // OE
    case 0x17D: return 0x17E;  // Z caron
    case 0x178: return 0xFF;   // Y diaeresis
    default: return c;
    }
}

// Pattern tokens after the translation Windows applies to a Win32 pattern.
enum : char32_t {
    kStar = 0x200000,  // '*': any run
    kDosStar,          // '*' before a dot: any run up to the name's last dot
    kDosQm,            // '?': one character, or none at a dot or the end
    kDosDot,           // '.' before wildcards or at the end: a dot, or the end
};

std::u32string translate(const std::u32string& p) {
    std::u32string out;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        const char32_t next = i + 1 < p.size() ? p[i + 1] : 0;
        if (c == '?') {
            out.push_back(kDosQm);
        } else if (c == '*') {
            out.push_back(next == '.' ? kDosStar : kStar);
        } else if (c == '.' && (next == 0 || next == '?' || next == '*')) {
            out.push_back(kDosDot);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

size_t last_dot(const std::u32string& name) {
    const size_t pos = name.rfind(U'.');
    return pos == std::u32string::npos ? name.size() : pos;
}

bool match_at(const std::u32string& p, size_t pi, const std::u32string& n, size_t ni, size_t name_last_dot) {
    while (pi < p.size()) {
        const char32_t t = p[pi];
        if (t == kStar) {
            for (size_t k = ni; k <= n.size(); ++k)
                if (match_at(p, pi + 1, n, k, name_last_dot)) return true;
            return false;
        }
        if (t == kDosStar) {
            // Stops short of the last dot so that "*." leaves names with an
            // extension out; the name without a dot may be taken whole.
            const size_t limit = name_last_dot < n.size() ? name_last_dot : n.size();
            for (size_t k = ni; k <= limit; ++k)
                if (match_at(p, pi + 1, n, k, name_last_dot)) return true;
            return false;
        }
        if (t == kDosQm) {
            if (ni == n.size() || n[ni] == '.') {
                ++pi;  // matches nothing here
                continue;
            }
            ++pi;
            ++ni;
            continue;
        }
        if (t == kDosDot) {
            if (ni == n.size()) {
                ++pi;
                continue;
            }
            if (n[ni] != '.') return false;
            ++pi;
            ++ni;
            continue;
        }
        if (ni == n.size() || fold(n[ni]) != fold(t)) return false;
        ++pi;
        ++ni;
    }
    return ni == n.size();
}

}  // namespace

std::u32string fold_name(std::string_view utf8) {
    std::u32string s = decode(utf8);
    for (char32_t& c : s) c = fold(c);
    return s;
}

bool same_name(std::string_view a, std::string_view b) { return fold_name(a) == fold_name(b); }

bool has_wildcards(std::string_view pattern) { return pattern.find_first_of("*?") != std::string_view::npos; }

bool wildcard_match(std::string_view pattern, std::string_view name) {
    if (pattern == "*" || pattern == "*.*") return true;
    const std::u32string p = translate(decode(pattern));
    const std::u32string n = decode(name);
    return match_at(p, 0, n, 0, last_dot(n));
}

}  // namespace kestrova::fs
