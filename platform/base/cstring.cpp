/*
 * Holds text in a byte string and a UTF-16 string, each wrapping a standard string in data_, and
 * formats text by the Windows runtime's printf rules. Null text pointers count as empty, and the
 * extraction methods clamp their positions, while GetAt and SetAt throw on a bad index. Case
 * folding and conversion depend on the ANSI code page in force at the time of the call. Formatting
 * runs through one parser, format_with, which pulls values from an ArgSource: either a va_list or
 * a counted list of typed arguments. Direct writes through GetBuffer should end with
 * ReleaseBuffer, which sets the length again.
 */
#include "platform/base/cstring.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/base/code_page.h"
#include "platform/base/host_slot.h"

namespace {

// Supplier of string resources. LoadString asks for it on each call, so a host set later serves
// the loads that follow.
kestrova::HostSlot<kestrova::StringHost> g_string_host;

// With high below low, low would win. clamp_to(7, 0, 5) gives 5 and clamp_to(-2, 0, 5) gives 0.
int clamp_to(int value, int low, int high) { return std::max(low, std::min(value, high)); }

size_t c_length(LPCSTR text) { return text == nullptr ? 0 : std::strlen(text); }

// The view borrows the caller's bytes. A method that changes data_ while still reading the view
// must copy it first, since the text may lie inside data_.
std::string_view as_view(LPCSTR text) { return std::string_view(text == nullptr ? "" : text, c_length(text)); }

// Case rules: ASCII, plus the letters of code page 1252 when it is the ANSI
// code page (À-Þ/à-þ without the multiplication and division signs, and the
// pairs Š/š, Œ/œ, Ž/ž, Ÿ/ÿ that sit in 0x80-0x9F).
uint8_t to_lower_byte(uint8_t b, bool cp1252) {
    if (b >= 'A' && b <= 'Z') return static_cast<uint8_t>(b + 32);
    if (!cp1252) return b;
    // These letters sit 32 apart like the ASCII ones: 0xC9 (É) becomes 0xE9 (é). The range stops
    // before 0xDF (ß), which is already lower case.
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<uint8_t>(b + 32);
    // These pairs are not 32 apart (0x8A to 0x9A is 16, 0x9F to 0xFF is 96), so each needs its own
    // case.
    switch (b) {
        case 0x8A: return 0x9A;
        case 0x8C: return 0x9C;
        case 0x8E: return 0x9E;
        case 0x9F: return 0xFF;
        default: return b;
    }
}

// The reverse of to_lower_byte. 0xDF (ß) has no capital in code page 1252 and stays as it is; 0xFF
// is kept out of the range because subtracting 32 would turn it into 0xDF.
uint8_t to_upper_byte(uint8_t b, bool cp1252) {
    if (b >= 'a' && b <= 'z') return static_cast<uint8_t>(b - 32);
    if (!cp1252) return b;
    if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<uint8_t>(b - 32);
    switch (b) {
        case 0x9A: return 0x8A;
        case 0x9C: return 0x8C;
        case 0x9E: return 0x8E;
        case 0xFF: return 0x9F;
        default: return b;
    }
}

// Applies a byte fold to every character, leaving the trail bytes of
// double-byte characters alone (they may look like ASCII letters).
template <class Fold>
void fold_bytes(std::string& s, Fold fold) {
    // Read once, so the lead-byte test and the 1252 rules agree for the whole string.
    UINT cp = GetACP();
    bool cp1252 = cp == 1252;
    for (size_t i = 0; i < s.size(); ++i) {
        uint8_t b = static_cast<uint8_t>(s[i]);
        // In code page 932 the bytes 0x83 0x41 are one character; lowering the 0x41 to 0x61 would
        // make it a different one. A lead byte at the very end has no trail byte and is folded
        // like a single byte.
        if (IsDBCSLeadByteEx(cp, b) && i + 1 < s.size()) {
            ++i;
            continue;
        }
        s[i] = static_cast<char>(fold(b, cp1252));
    }
}

// Reduces the result to -1, 0 or 1. When one text is a prefix of the other, the shorter comes
// first: "ab" before "abc".
int compare_bytes(std::string_view a, std::string_view b) {
    int r = a.compare(b);  // char_traits<char>::compare orders bytes as unsigned
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// Works on a copy, so a case-blind comparison leaves both operands unchanged.
std::string lowered(std::string_view text) {
    std::string s(text);
    fold_bytes(s, to_lower_byte);
    return s;
}

// Space and 0x09 to 0x0D, whatever the locale; a no-break space (0xA0) does not count and is not
// trimmed.
bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

namespace kestrova {
StringHost& GetStringHost() { return g_string_host.get(); }
void SetStringHost(StringHost* host) { g_string_host.set(host); }
}  // namespace kestrova

// ---- construction and access ----

CString::CString(LPCSTR text) : data_(as_view(text)) {}

// Takes exactly length bytes, NULs included, so the caller must have that many readable. Null text
// or a length of 0 or less gives an empty string.
CString::CString(LPCSTR text, int length) {
    if (text != nullptr && length > 0) data_.assign(text, static_cast<size_t>(length));
}

CString::CString(char ch, int repeat) {
    if (repeat > 0) data_.assign(static_cast<size_t>(repeat), ch);
}

CString::CString(std::string_view bytes) : data_(bytes) {}

CString& CString::operator=(LPCSTR text) {
    data_ = std::string(as_view(text));  // the text may point into this string
    return *this;
}

CString& CString::operator=(char ch) {
    data_.assign(1, ch);
    return *this;
}

// The index of the terminator, equal to the length, is refused too.
char CString::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
    return data_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch) {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CString index");
    data_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator+=(const CString& text) {
    data_ += text.data_;
    return *this;
}

CString& CString::operator+=(LPCSTR text) {
    // The temporary keeps the bytes alive if text points into this string, whose storage may move
    // as it grows.
    data_ += std::string(as_view(text));
    return *this;
}

CString& CString::operator+=(char ch) {
    data_ += ch;
    return *this;
}

// ---- comparison ----

int CString::Compare(LPCSTR text) const { return compare_bytes(data_, as_view(text)); }
// Compares the full stored lengths, so bytes after an embedded NUL count; the LPCSTR form stops at
// its argument's first NUL.
int CString::Compare(const CString& text) const { return compare_bytes(data_, text.data_); }
// Folding to lower case also fixes the order against the characters between 'Z' and 'a': '_'
// (0x5F) sorts before "A" here, but after it in Compare.
int CString::CompareNoCase(LPCSTR text) const { return compare_bytes(lowered(data_), lowered(as_view(text))); }
int CString::CompareNoCase(const CString& text) const { return compare_bytes(lowered(data_), lowered(text.data_)); }

// ---- extraction ----

CString CString::Mid(int first) const { return Mid(first, GetLength()); }

// first is clamped before count, because the room left depends on it. "hello".Mid(3, 10) has 2
// bytes left and gives "lo"; "hello".Mid(-2, 3) starts at 0 and still takes 3, giving "hel".
CString CString::Mid(int first, int count) const {
    int length = GetLength();
    first = clamp_to(first, 0, length);
    count = clamp_to(count, 0, length - first);
    return CString(std::string_view(data_).substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Left(int count) const { return Mid(0, count); }

// Clamping before the subtraction keeps the start between 0 and the length: "hello".Right(2)
// starts at 3 and gives "lo", and Right(9) gives the whole string.
CString CString::Right(int count) const {
    count = clamp_to(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

// The prefix ends at the first byte outside the set. An empty or null set gives an empty result.
CString CString::SpanIncluding(LPCSTR chars) const {
    size_t n = data_.find_first_not_of(as_view(chars));
    return Left(n == std::string::npos ? GetLength() : static_cast<int>(n));
}

// The prefix ends at the first byte inside the set. An empty or null set stops nothing, so the
// whole string comes back.
CString CString::SpanExcluding(LPCSTR chars) const {
    size_t n = data_.find_first_of(as_view(chars));
    return Left(n == std::string::npos ? GetLength() : static_cast<int>(n));
}

// ---- searching ----

static int found(size_t pos) { return pos == std::string::npos ? -1 : static_cast<int>(pos); }

// A negative start searches from the beginning; a start at or past the end finds nothing.
int CString::Find(char ch, int start) const {
    start = std::max(start, 0);
    if (start >= GetLength()) return -1;
    return found(data_.find(ch, static_cast<size_t>(start)));
}

// A start equal to the length is allowed here, unlike in the character form, because an empty sub
// matches there: "abc".Find("", 3) gives 3.
int CString::Find(LPCSTR sub, int start) const {
    start = std::max(start, 0);
    if (start > GetLength()) return -1;
    return found(data_.find(as_view(sub), static_cast<size_t>(start)));
}

int CString::ReverseFind(char ch) const { return found(data_.rfind(ch)); }

int CString::FindOneOf(LPCSTR chars) const {
    if (c_length(chars) == 0) return -1;
    return found(data_.find_first_of(as_view(chars)));
}

// Skips leading delimiters, returns the text up to the next one and moves start just past it, so
// runs of delimiters yield no empty tokens. With "a,b" and ",", the calls from 0 return "a" (start
// 2), "b" (start 4), then an empty string with start -1. Loops should end on the -1.
CString CString::Tokenize(LPCSTR delimiters, int& start) const {
    std::string_view delims = as_view(delimiters);
    if (start >= 0 && start < GetLength()) {
        // Without delimiters the remainder is one token. Moving start to the length makes the next
        // call report the end.
        if (delims.empty()) {
            CString rest = Mid(start);
            start = GetLength();
            return rest;
        }
        size_t from = data_.find_first_not_of(delims, static_cast<size_t>(start));
        if (from != std::string::npos) {
            size_t until = data_.find_first_of(delims, from);
            if (until == std::string::npos) until = data_.size();
            start = static_cast<int>(until) + 1;
            return Mid(static_cast<int>(from), static_cast<int>(until - from));
        }
    }
    // Reached when start is out of range or just delimiters remain. Passing the -1 back in ends
    // here again.
    start = -1;
    return CString();
}

// ---- modification ----

int CString::Replace(char old_ch, char new_ch) {
    int count = 0;
    // Nothing to change, but the matches are still counted.
    if (old_ch == new_ch) return static_cast<int>(std::count(data_.begin(), data_.end(), old_ch));
    for (char& c : data_) {
        if (c == old_ch) {
            c = new_ch;
            ++count;
        }
    }
    return count;
}

// Scans left to right and resumes after each match, so inserted text is not searched again:
// replacing "a" with "aa" in "aba" gives "aabaa" and returns 2.
int CString::Replace(LPCSTR old_text, LPCSTR new_text) {
    std::string from(as_view(old_text));
    std::string to(as_view(new_text));
    // An empty pattern would match without moving pos forward, and the loop below would not end.
    if (from.empty()) return 0;
    std::string out;
    int count = 0;
    size_t pos = 0;
    for (size_t hit; (hit = data_.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
        out.append(data_, pos, hit - pos);
        out += to;
        ++count;
    }
    // Without a match the string is left untouched.
    if (count == 0) return 0;
    // Adds the text after the last match.
    out.append(data_, pos, std::string::npos);
    data_ = std::move(out);
    return count;
}

int CString::Remove(char ch) {
    auto end = std::remove(data_.begin(), data_.end(), ch);
    // std::remove has moved the kept bytes to the front; what lies past end is the number removed.
    // It must be counted before the erase changes data_.end().
    int count = static_cast<int>(data_.end() - end);
    data_.erase(end, data_.end());
    return count;
}

// Returns the new length. A negative index inserts at the front, one past the end appends.
int CString::Insert(int index, char ch) {
    data_.insert(static_cast<size_t>(clamp_to(index, 0, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, LPCSTR text) {
    // Copied first because text may point into the string being shifted.
    std::string copy(as_view(text));
    data_.insert(static_cast<size_t>(clamp_to(index, 0, GetLength())), copy);
    return GetLength();
}

// The index is clamped before the count, which then cannot reach past the end. "hello".Delete(1,
// 2) leaves "hlo" and returns 3.
int CString::Delete(int index, int count) {
    index = clamp_to(index, 0, GetLength());
    count = clamp_to(count, 0, GetLength() - index);
    data_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    return GetLength();
}

// ---- trimming ----

CString& CString::TrimLeft() {
    auto it = std::find_if_not(data_.begin(), data_.end(), is_c_space);
    data_.erase(data_.begin(), it);
    return *this;
}

CString& CString::TrimLeft(char ch) {
    // When every byte is ch the search returns npos; the minimum turns that into the length, and
    // the whole string goes.
    data_.erase(0, std::min(data_.find_first_not_of(ch), data_.size()));
    return *this;
}

CString& CString::TrimLeft(LPCSTR chars) {
    // With an empty or null set the search stops at the first byte, so nothing is erased.
    data_.erase(0, std::min(data_.find_first_not_of(as_view(chars)), data_.size()));
    return *this;
}

CString& CString::TrimRight() {
    while (!data_.empty() && is_c_space(data_.back())) data_.pop_back();
    return *this;
}

CString& CString::TrimRight(char ch) {
    while (!data_.empty() && data_.back() == ch) data_.pop_back();
    return *this;
}

CString& CString::TrimRight(LPCSTR chars) {
    // An empty or null set contains no byte, so the loop removes nothing.
    std::string_view set = as_view(chars);
    while (!data_.empty() && set.find(data_.back()) != std::string_view::npos) data_.pop_back();
    return *this;
}

// Trimming the right end first leaves fewer bytes to shift when the left end is erased; the result
// is the same either way.
CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }
CString& CString::Trim(LPCSTR chars) { return TrimRight(chars).TrimLeft(chars); }

// ---- case and order ----

CString& CString::MakeUpper() {
    fold_bytes(data_, to_upper_byte);
    return *this;
}

CString& CString::MakeLower() {
    fold_bytes(data_, to_lower_byte);
    return *this;
}

CString& CString::MakeReverse() {
    std::reverse(data_.begin(), data_.end());
    return *this;
}

// ---- formatting ----

std::string CString::format_list(LPCSTR format, std::initializer_list<kestrova::format_detail::Arg> args) {
    return kestrova::format_detail::format_args(format, args.begin(), args.size());
}

// The result is built in full before data_ is replaced, so the format or an argument may point
// into this string.
void CString::FormatV(LPCSTR format, va_list args) { data_ = kestrova::format_detail::format_va(format, args); }

void CString::AppendFormatV(LPCSTR format, va_list args) { data_ += kestrova::format_detail::format_va(format, args); }

// ---- buffers ----

LPSTR CString::GetBuffer() { return data_.data(); }

// Grows the string but does not shorten it. The added bytes are NULs, which lets ReleaseBuffer
// with a negative length find where the written text ends.
LPSTR CString::GetBuffer(int min_length) {
    if (min_length > GetLength()) data_.resize(static_cast<size_t>(min_length));
    return data_.data();
}

// Sets the length exactly: a longer string is cut, a shorter one is filled with NULs, and a
// negative length counts as 0.
LPSTR CString::GetBufferSetLength(int length) {
    data_.resize(static_cast<size_t>(std::max(length, 0)));
    return data_.data();
}

// A negative length cuts at the first NUL, searching no further than the buffer, so a completely
// filled buffer keeps its full length. Any other value can shorten the string but not extend it.
void CString::ReleaseBuffer(int new_length) {
    if (new_length < 0)
        data_.resize(strnlen(data_.data(), data_.size()));
    else
        data_.resize(static_cast<size_t>(std::min(new_length, GetLength())));
}

// A negative length becomes 0 here, so it empties the string instead of starting the search for a
// NUL.
void CString::ReleaseBufferSetLength(int new_length) { ReleaseBuffer(std::max(new_length, 0)); }

BOOL CString::LoadString(UINT id) {
    // Loaded into a temporary, so a failed load leaves this string as it was.
    CString text;
    if (!kestrova::GetStringHost().LoadString(id, text)) return FALSE;
    *this = std::move(text);
    return TRUE;
}

// ---- operators ----

CString operator+(const CString& a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, LPCSTR b) { return CString(a) += b; }
CString operator+(LPCSTR a, const CString& b) { return CString(a) += b; }
CString operator+(const CString& a, char b) { return CString(a) += b; }
CString operator+(char a, const CString& b) { return CString(a) += b; }

bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, LPCSTR b) { return a.Compare(b) == 0; }
bool operator==(LPCSTR a, const CString& b) { return b.Compare(a) == 0; }
bool operator!=(const CString& a, const CString& b) { return a.Compare(b) != 0; }
bool operator!=(const CString& a, LPCSTR b) { return a.Compare(b) != 0; }
bool operator!=(LPCSTR a, const CString& b) { return b.Compare(a) != 0; }
bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }
bool operator<(const CString& a, LPCSTR b) { return a.Compare(b) < 0; }
// Compare needs the CString on the left, so the operands swap and the test flips: a < b holds when
// b compares greater than a. The other forms with a plain pointer on the left work the same way.
bool operator<(LPCSTR a, const CString& b) { return b.Compare(a) > 0; }
bool operator>(const CString& a, const CString& b) { return a.Compare(b) > 0; }
bool operator>(const CString& a, LPCSTR b) { return a.Compare(b) > 0; }
bool operator>(LPCSTR a, const CString& b) { return b.Compare(a) < 0; }
bool operator<=(const CString& a, const CString& b) { return a.Compare(b) <= 0; }
bool operator<=(const CString& a, LPCSTR b) { return a.Compare(b) <= 0; }
bool operator<=(LPCSTR a, const CString& b) { return b.Compare(a) >= 0; }
bool operator>=(const CString& a, const CString& b) { return a.Compare(b) >= 0; }
bool operator>=(const CString& a, LPCSTR b) { return a.Compare(b) >= 0; }
bool operator>=(LPCSTR a, const CString& b) { return b.Compare(a) <= 0; }

// ---- CStringW ----

static size_t wide_length(LPCWSTR text) {
    // Counts 16-bit units up to the terminator; null counts as 0. wcslen works on wchar_t, whose
    // size differs between platforms.
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0) ++n;
    return n;
}

CStringW::CStringW(LPCWSTR text) {
    if (text != nullptr) data_.assign(text, wide_length(text));
}

CStringW::CStringW(LPCWSTR text, int length) {
    if (text != nullptr && length > 0) data_.assign(text, static_cast<size_t>(length));
}

// Positions and lengths in this class count UTF-16 units, so a character outside the basic plane
// takes two.
WCHAR CStringW::GetAt(int index) const {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CStringW index");
    return data_[static_cast<size_t>(index)];
}

void CStringW::SetAt(int index, WCHAR ch) {
    if (index < 0 || index >= GetLength()) throw std::out_of_range("CStringW index");
    data_[static_cast<size_t>(index)] = ch;
}

CStringW& CStringW::operator+=(const CStringW& text) {
    data_ += text.data_;
    return *this;
}

CStringW& CStringW::operator+=(WCHAR ch) {
    data_ += ch;
    return *this;
}

// Orders by UTF-16 unit, not by code point: surrogates (0xD800 to 0xDFFF) sort before U+E000 to
// U+FFFF, although they stand for higher characters.
int CStringW::Compare(const CStringW& text) const {
    int r = data_.compare(text.data_);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

CStringW CStringW::Mid(int first) const { return Mid(first, GetLength()); }

CStringW CStringW::Mid(int first, int count) const {
    // The same clamping order as in CString::Mid.
    first = clamp_to(first, 0, GetLength());
    count = clamp_to(count, 0, GetLength() - first);
    return CStringW(data_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CStringW CStringW::Left(int count) const { return Mid(0, count); }

CStringW CStringW::Right(int count) const {
    count = clamp_to(count, 0, GetLength());
    return Mid(GetLength() - count, count);
}

int CStringW::Find(WCHAR ch, int start) const {
    start = std::max(start, 0);
    if (start >= GetLength()) return -1;
    return found(data_.find(ch, static_cast<size_t>(start)));
}

CStringW CStringW::FromAnsi(const CString& text, UINT code_page) {
    if (text.IsEmpty()) return CStringW();
    // The first call measures, the second fills a buffer of exactly that size. Passing the length
    // instead of -1 converts embedded NULs and adds no terminator. With flags 0, undecodable bytes
    // become U+FFFD; an unsupported code page gives an empty string.
    int n = MultiByteToWideChar(code_page, 0, text.GetString(), text.GetLength(), nullptr, 0);
    if (n <= 0) return CStringW();
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(code_page, 0, text.GetString(), text.GetLength(), wide.data(), n);
    return CStringW(std::move(wide));
}

CString CStringW::ToAnsi(UINT code_page) const {
    if (data_.empty()) return CString();
    // Measured first, then filled, as in FromAnsi. The two null pointers are required for CP_UTF8;
    // for other code pages they mean that a character the page lacks becomes '?'.
    int n = WideCharToMultiByte(code_page, 0, data_.data(), GetLength(), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return CString();
    std::string bytes(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, data_.data(), GetLength(), bytes.data(), n, nullptr, nullptr);
    return CString(std::string_view(bytes));
}

CStringW operator+(const CStringW& a, const CStringW& b) { return CStringW(a) += b; }
bool operator==(const CStringW& a, const CStringW& b) { return a.Compare(b) == 0; }
bool operator!=(const CStringW& a, const CStringW& b) { return a.Compare(b) != 0; }
bool operator<(const CStringW& a, const CStringW& b) { return a.Compare(b) < 0; }
bool operator>(const CStringW& a, const CStringW& b) { return a.Compare(b) > 0; }
bool operator<=(const CStringW& a, const CStringW& b) { return a.Compare(b) <= 0; }
bool operator>=(const CStringW& a, const CStringW& b) { return a.Compare(b) >= 0; }

// ---- the Windows runtime's printf rules ----

namespace kestrova::format_detail {
namespace {

// Where the values of the conversions come from.
class ArgSource {
public:
    // Each next_ call consumes one argument, so format_with must call them in the order in which
    // the format uses its values.
    virtual ~ArgSource() = default;
    virtual int64_t next_integer(bool wide64) = 0;  // 32-bit values sign- or zero-extended by the caller
    virtual double next_double() = 0;
    virtual const char* next_narrow() = 0;
    virtual const WCHAR* next_wide() = 0;
    virtual const void* next_pointer() = 0;
};

class VaSource : public ArgSource {
public:
    // Works on a copy, so reading does not advance the caller's list; the destructor's va_end
    // pairs with this va_copy.
    explicit VaSource(va_list args) { va_copy(args_, args); }
    ~VaSource() override { va_end(args_); }
    int64_t next_integer(bool wide64) override {
        // The size must match what was passed, or later arguments would be read from the wrong
        // place. A 32-bit value arrives zero-extended: -1 comes back as 4294967295, and the cast
        // to int32_t in format_with makes it -1 again.
        return wide64 ? static_cast<int64_t>(va_arg(args_, long long)) : static_cast<int64_t>(va_arg(args_, unsigned int));
    }
    double next_double() override { return va_arg(args_, double); }
    const char* next_narrow() override { return va_arg(args_, const char*); }
    const WCHAR* next_wide() override { return va_arg(args_, const WCHAR*); }
    const void* next_pointer() override { return va_arg(args_, const void*); }

private:
    va_list args_;
};

// Typed arguments: a missing argument reads as 0 or null, never beyond the list.
class ListSource : public ArgSource {
public:
    // Borrows the array, which must outlive this object.
    ListSource(const Arg* args, size_t count) : args_(args), count_(count) {}
    // The width hint is ignored because each argument carries its own kind. A floating value is
    // truncated, and a pointer or string gives its address.
    int64_t next_integer(bool) override {
        const Arg* a = next();
        if (a == nullptr) return 0;
        switch (a->kind) {
            case Arg::Kind::Signed: return a->i;
            case Arg::Kind::Unsigned: return static_cast<int64_t>(a->u);
            case Arg::Kind::Floating: return static_cast<int64_t>(a->d);
            default: return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a->p));
        }
    }
    double next_double() override {
        const Arg* a = next();
        if (a == nullptr) return 0.0;
        switch (a->kind) {
            case Arg::Kind::Floating: return a->d;
            case Arg::Kind::Signed: return static_cast<double>(a->i);
            case Arg::Kind::Unsigned: return static_cast<double>(a->u);
            default: return 0.0;
        }
    }
    const char* next_narrow() override {
        const Arg* a = next();
        // A wide string under a narrow conversion reads as null and so prints "(null)", instead of
        // having its units taken for bytes. next_wide applies the same rule the other way round.
        return a != nullptr && a->kind == Arg::Kind::Narrow ? a->s : nullptr;
    }
    const WCHAR* next_wide() override {
        const Arg* a = next();
        return a != nullptr && a->kind == Arg::Kind::Wide ? a->w : nullptr;
    }
    const void* next_pointer() override {
        const Arg* a = next();
        if (a == nullptr) return nullptr;
        if (a->kind == Arg::Kind::Signed || a->kind == Arg::Kind::Unsigned)
            return reinterpret_cast<const void*>(static_cast<uintptr_t>(a->u));
        return a->kind == Arg::Kind::Floating ? nullptr : a->p;
    }

private:
    // Advances even when the kind turns out not to fit, so the following conversions still get
    // their own arguments.
    const Arg* next() { return index_ < count_ ? &args_[index_++] : nullptr; }
    const Arg* args_;
    size_t count_;
    size_t index_ = 0;
};

template <class T>
std::string c_format(const std::string& spec, T value) {
    // The first snprintf only measures. The second needs one more byte for the terminator, which
    // the resize then drops. A count of 0 is legitimate, as for the value 0 with precision 0. The
    // spec must fit T, which is why callers build it with "ll" for 64-bit values.
    int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), spec.c_str(), value);
    out.resize(static_cast<size_t>(n));
    return out;
}

// max_units counts UTF-16 units before conversion, not bytes of the result; a negative value means
// no limit.
std::string wide_to_ansi(const WCHAR* text, int max_units) {
    std::u16string wide;
    for (int i = 0; text[i] != 0 && (max_units < 0 || i < max_units); ++i) wide.push_back(text[i]);
    return CStringW(wide).ToAnsi().str();
}

// Fills with spaces only, so the '0' flag has no effect on text padded here. A width of -1,
// meaning none given, adds nothing.
std::string pad(std::string text, int width, bool left) {
    if (width > static_cast<int>(text.size())) {
        std::string fill(static_cast<size_t>(width) - text.size(), ' ');
        text = left ? text + fill : fill + text;
    }
    return text;
}

// For integers Default and Long both mean 32 bits, as long does on Windows. For characters and
// strings Long and Wide select UTF-16.
enum class Size { Default, Short, Char, Long, LongLong, Wide, Narrow };

// Copies plain text and, for each '%', reads flags, width, precision, size and conversion in that
// order. Numbers go through snprintf with a rebuilt spec; characters and strings are padded here.
std::string format_with(const char* format, ArgSource& source) {
    std::string out;
    if (format == nullptr) return out;
    const char* p = format;
    while (*p != '\0') {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* spec_start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string flags;
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) flags += *p++;
        bool left = flags.find('-') != std::string::npos;
        int width = -1;
        if (*p == '*') {
            // The width is taken from the arguments ahead of the value itself. A negative one
            // means left alignment: "%*d" with -5 and 42 gives "42" followed by three spaces.
            width = static_cast<int32_t>(source.next_integer(false));
            if (width < 0) {
                left = true;
                flags += '-';
                width = -width;
            }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            // The cap of 1 << 20 (1048576) keeps a long run of digits from overflowing the int.
            width = 0;
            while (*p >= '0' && *p <= '9') width = std::min(width * 10 + (*p++ - '0'), 1 << 20);
        }
        int precision = -1;
        if (*p == '.') {
            ++p;
            // A '.' without digits means precision 0, which differs from having no '.' at all.
            precision = 0;
            if (*p == '*') {
                precision = static_cast<int32_t>(source.next_integer(false));
                // A negative precision argument counts as none given.
                if (precision < 0) precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') precision = std::min(precision * 10 + (*p++ - '0'), 1 << 20);
            }
        }
        Size size = Size::Default;
        // Longer prefixes are tested before their first letters: if 'I' came before "I64", the '6'
        // would be taken for the conversion.
        if (std::strncmp(p, "I64", 3) == 0) {
            size = Size::LongLong, p += 3;
        } else if (std::strncmp(p, "I32", 3) == 0) {
            size = Size::Default, p += 3;
        } else if (*p == 'I') {
            // A bare 'I' means an integer the size of a pointer.
            size = sizeof(void*) == 8 ? Size::LongLong : Size::Default, ++p;
        } else if (p[0] == 'l' && p[1] == 'l') {
            size = Size::LongLong, p += 2;
        } else if (p[0] == 'h' && p[1] == 'h') {
            size = Size::Char, p += 2;
        } else if (*p == 'h') {
            size = Size::Short, ++p;
        } else if (*p == 'l') {
            size = Size::Long, ++p;
        } else if (*p == 'w') {
            size = Size::Wide, ++p;
        } else if (*p == 'L') {
            ++p;  // long double is double in this runtime
        } else if (*p == 'z' || *p == 't' || *p == 'j') {
            size = Size::LongLong, ++p;
        }
        char conv = *p;
        // A format that ends inside a conversion stops here, and the unfinished piece is not
        // printed.
        if (conv == '\0') break;
        ++p;
        // The size prefix is left out because values are widened to 64 bits first: "%-8.3I64d"
        // becomes "%-8.3lld".
        std::string head = "%" + flags;
        if (width >= 0) head += std::to_string(width);
        std::string prec = precision >= 0 ? "." + std::to_string(precision) : std::string();
        switch (conv) {
            case 'd':
            case 'i': {
                bool is64 = size == Size::LongLong;
                int64_t v = source.next_integer(is64);
                // Narrowing comes before printing, so "%hd" with 70000 prints 4464 (70000 -
                // 65536).
                if (size == Size::Short) v = static_cast<int16_t>(v);
                else if (size == Size::Char) v = static_cast<int8_t>(v);
                else if (!is64) v = static_cast<int32_t>(v);
                out += c_format(head + prec + "lld", static_cast<long long>(v));
                break;
            }
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                bool is64 = size == Size::LongLong;
                uint64_t v = static_cast<uint64_t>(source.next_integer(is64));
                // Cutting to the stated size drops the sign bits of a widened negative: -1 under
                // "%x" prints ffffffff, not sixteen digits.
                if (size == Size::Short) v = static_cast<uint16_t>(v);
                else if (size == Size::Char) v = static_cast<uint8_t>(v);
                else if (!is64) v = static_cast<uint32_t>(v);
                out += c_format(head + prec + "ll" + conv, static_cast<unsigned long long>(v));
                break;
            }
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                out += c_format(head + prec + conv, source.next_double());
                break;
            case 'c':
            case 'C': {
                // 'c' is narrow unless 'l' or 'w' precedes it; 'C' is wide unless 'h' does.
                // Strings below follow the same rule.
                bool wide = conv == 'C' ? size != Size::Short : (size == Size::Long || size == Size::Wide);
                uint32_t v = static_cast<uint32_t>(source.next_integer(false));
                std::string ch;
                if (wide) {
                    WCHAR w[2] = {static_cast<WCHAR>(v), 0};
                    // wide_to_ansi stops at a zero unit and would return nothing, so the NUL byte
                    // is produced directly.
                    ch = w[0] == 0 ? std::string(1, '\0') : wide_to_ansi(w, 1);
                } else {
                    ch.assign(1, static_cast<char>(v));
                }
                out += pad(ch, width, left);
                break;
            }
            case 's':
            case 'S': {
                bool wide = conv == 'S' ? size != Size::Short : (size == Size::Long || size == Size::Wide);
                std::string text;
                if (wide) {
                    const WCHAR* w = source.next_wide();
                    // For a wide null the text is printed whole, whatever the precision; the
                    // narrow branch cuts it, so "%.3s" with null gives "(nu".
                    text = w == nullptr ? "(null)" : wide_to_ansi(w, precision);
                } else {
                    const char* s = source.next_narrow();
                    if (s == nullptr) s = "(null)";
                    // With a precision at most that many bytes are read, so the text then needs no
                    // terminator.
                    text = precision >= 0 ? std::string(s, strnlen(s, static_cast<size_t>(precision))) : std::string(s);
                }
                out += pad(text, width, left);
                break;
            }
            case 'p': {
                // The runtime prints a pointer as upper-case hex, zero-filled to
                // the width of a 32-bit pointer (or of this build's, when larger).
                auto v = static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(source.next_pointer()));
                // A value that fits 32 bits gets 8 digits, so 0x1234 prints as 00001234; a larger
                // one gets 16.
                int digits = v > 0xFFFFFFFFull ? 16 : 8;
                out += pad(c_format("%0" + std::to_string(digits) + "llX", v), width, left);
                break;
            }
            // The argument is still consumed, which keeps the later conversions in step.
            case 'n':
                source.next_pointer();  // writing through a format argument is refused
                break;
            default:
                // An unknown conversion is copied as written, from its '%' through the conversion
                // letter.
                out.append(spec_start, p);
                break;
        }
    }
    return out;
}

}  // namespace

std::string format_va(const char* format, va_list args) {
    VaSource source(args);
    return format_with(format, source);
}

std::string format_args(const char* format, const Arg* args, size_t count) {
    // The count bounds the reading: "%d %d" with the single argument 5 gives "5 0".
    ListSource source(args, count);
    return format_with(format, source);
}

}  // namespace kestrova::format_detail
