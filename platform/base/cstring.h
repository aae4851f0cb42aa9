#pragma once
// CString: a string of bytes in the ANSI code page, with the framework's
// interface. CStringW: UTF-16 text for the wide-character controls.
//
// Bytes are compared as unsigned values; a string may hold NUL bytes (its
// length counts them) and every operation works on the whole length.
// Case rules fold ASCII letters, and in code page 1252 its accented letters
// too (é/É, š/Š, œ/Œ, ž/Ž, ÿ/Ÿ, À-Þ/à-þ); in the double-byte code pages the
// trail byte of a double-byte character is never folded.
//
// Format and AppendFormat take any mix of integers, enums, floating values,
// pointers, C strings, CString and CStringW (a CString goes in as its
// LPCSTR, a CStringW as its LPCWSTR for %S/%ls), and follow the printf rules
// of the Windows C runtime: %d/%u/%x with or without 'l' are 32 bits, %I64d
// and %lld 64 bits, %s a narrow string, %S and %ls a wide one, %p eight or
// more hexadecimal digits in upper case; %n writes nothing.
#include <cstdarg>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/win_types.h"

class CString;
class CStringW;

namespace kestrova {

// Where CString::LoadString finds string resources. The resources layer's
// host (kestrova::resource_string_host()) reads the current resource module;
// start-up (and each test that loads strings) installs it before any thread
// that loads one starts. The default has no strings, so LoadString fails.
class StringHost {
public:
    virtual ~StringHost() = default;
    // Fills `text` with the string resource `id` and returns TRUE, or returns
    // FALSE when there is none.
    virtual BOOL LoadString(UINT /*id*/, CString& /*text*/) { return FALSE; }
};

// The installed host, or the default one; never null.
StringHost& GetStringHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetStringHost(StringHost* host);

namespace format_detail {

// One argument of Format, kept with the kind of value it was.
struct Arg {
    enum class Kind { Signed, Unsigned, Floating, Narrow, Wide, Pointer };
    Kind kind;
    union {
        int64_t i;
        uint64_t u;
        double d;
        const char* s;
        const WCHAR* w;
        const void* p;
    };
};

template <class T>
Arg make_arg(const T& value);

// Formats with the Windows runtime's printf rules; the arguments come either
// from a C va_list or from a list of Args.
std::string format_va(const char* format, va_list args);
std::string format_args(const char* format, const Arg* args, size_t count);

}  // namespace format_detail
}  // namespace kestrova

class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(LPCSTR text);  // null gives the empty string
    CString(LPCSTR text, int length);
    CString(char ch, int repeat = 1);
    explicit CString(std::string_view bytes);
    ~CString() = default;

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(LPCSTR text);
    CString& operator=(char ch);

    int GetLength() const { return static_cast<int>(data_.size()); }
    BOOL IsEmpty() const { return data_.empty(); }
    void Empty() { data_.clear(); }

    // Index out of range throws std::out_of_range.
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    operator LPCSTR() const { return data_.c_str(); }
    LPCSTR GetString() const { return data_.c_str(); }
    std::string_view view() const { return data_; }
    const std::string& str() const { return data_; }

    CString& operator+=(const CString& text);
    CString& operator+=(LPCSTR text);
    CString& operator+=(char ch);

    // <0, 0, >0 as strcmp, over the whole length, bytes unsigned.
    int Compare(LPCSTR text) const;
    int Compare(const CString& text) const;
    int CompareNoCase(LPCSTR text) const;
    int CompareNoCase(const CString& text) const;
    int Collate(LPCSTR text) const { return Compare(text); }
    int CollateNoCase(LPCSTR text) const { return CompareNoCase(text); }

    // Positions and counts are clamped to the string.
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(LPCSTR chars) const;
    CString SpanExcluding(LPCSTR chars) const;

    // -1 when absent, or when start is at or past the end.
    int Find(char ch, int start = 0) const;
    int Find(LPCSTR sub, int start = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(LPCSTR chars) const;
    // The next token of `delimiters` from `start` (advanced past it); start
    // becomes -1 and the result empty when none is left.
    CString Tokenize(LPCSTR delimiters, int& start) const;

    // Return the number of replacements / removals.
    int Replace(char old_ch, char new_ch);
    int Replace(LPCSTR old_text, LPCSTR new_text);
    int Remove(char ch);
    // Return the new length.
    int Insert(int index, char ch);
    int Insert(int index, LPCSTR text);
    int Delete(int index, int count = 1);

    // Without an argument: the C locale's white space (space, \t \n \v \f \r).
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(LPCSTR chars);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(LPCSTR chars);
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(LPCSTR chars);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    template <class... Args>
    void Format(LPCSTR format, const Args&... args) {
        data_ = format_list(format, {kestrova::format_detail::make_arg(args)...});
    }
    // The format is the string resource `format_id` (see LoadString); an
    // unknown id leaves the string empty.
    template <class... Args>
    void Format(UINT format_id, const Args&... args) {
        CString format;
        format.LoadString(format_id);
        data_ = format_list(format.GetString(), {kestrova::format_detail::make_arg(args)...});
    }
    template <class... Args>
    void AppendFormat(LPCSTR format, const Args&... args) {
        data_ += format_list(format, {kestrova::format_detail::make_arg(args)...});
    }
    void FormatV(LPCSTR format, va_list args);
    void AppendFormatV(LPCSTR format, va_list args);

    // A writable buffer of at least min_length bytes (plus the NUL after
    // them); ReleaseBuffer ends the writing: -1 takes the length up to the
    // first NUL, otherwise the given length (at most the buffer's).
    LPSTR GetBuffer();
    LPSTR GetBuffer(int min_length);
    LPSTR GetBufferSetLength(int length);
    void ReleaseBuffer(int new_length = -1);
    void ReleaseBufferSetLength(int new_length);
    void FreeExtra() { data_.shrink_to_fit(); }

    // The string resource `id` through the loader set by the resources layer.
    BOOL LoadString(UINT id);

private:
    static std::string format_list(LPCSTR format, std::initializer_list<kestrova::format_detail::Arg> args);

    std::string data_;
};

CString operator+(const CString& a, const CString& b);
CString operator+(const CString& a, LPCSTR b);
CString operator+(LPCSTR a, const CString& b);
CString operator+(const CString& a, char b);
CString operator+(char a, const CString& b);

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCSTR b);
bool operator==(LPCSTR a, const CString& b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCSTR b);
bool operator!=(LPCSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCSTR b);
bool operator<(LPCSTR a, const CString& b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCSTR b);
bool operator>(LPCSTR a, const CString& b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCSTR b);
bool operator<=(LPCSTR a, const CString& b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCSTR b);
bool operator>=(LPCSTR a, const CString& b);

// UTF-16 text (WCHAR is char16_t).
class CStringW {
public:
    CStringW() = default;
    CStringW(LPCWSTR text);  // null gives the empty string
    CStringW(LPCWSTR text, int length);
    CStringW(const std::u16string& text) : data_(text) {}
    CStringW(std::u16string&& text) : data_(std::move(text)) {}

    int GetLength() const { return static_cast<int>(data_.size()); }
    BOOL IsEmpty() const { return data_.empty(); }
    void Empty() { data_.clear(); }
    // Index out of range throws std::out_of_range.
    WCHAR GetAt(int index) const;
    void SetAt(int index, WCHAR ch);
    WCHAR operator[](int index) const { return GetAt(index); }

    operator LPCWSTR() const { return data_.c_str(); }
    LPCWSTR GetString() const { return data_.c_str(); }
    const std::u16string& str() const { return data_; }

    CStringW& operator+=(const CStringW& text);
    CStringW& operator+=(WCHAR ch);

    // Code-unit order.
    int Compare(const CStringW& text) const;
    CStringW Mid(int first) const;
    CStringW Mid(int first, int count) const;
    CStringW Left(int count) const;
    CStringW Right(int count) const;
    int Find(WCHAR ch, int start = 0) const;

    // Through a code page (CP_ACP: the ANSI code page); characters the code
    // page lacks become '?', bytes that do not decode U+FFFD.
    static CStringW FromAnsi(const CString& text, UINT code_page = 0);
    CString ToAnsi(UINT code_page = 0) const;

private:
    std::u16string data_;
};

CStringW operator+(const CStringW& a, const CStringW& b);
bool operator==(const CStringW& a, const CStringW& b);
bool operator!=(const CStringW& a, const CStringW& b);
bool operator<(const CStringW& a, const CStringW& b);
bool operator>(const CStringW& a, const CStringW& b);
bool operator<=(const CStringW& a, const CStringW& b);
bool operator>=(const CStringW& a, const CStringW& b);

namespace kestrova::format_detail {

template <class T>
Arg make_arg(const T& value) {
    using U = std::remove_cv_t<std::decay_t<T>>;
    Arg a{};
    if constexpr (std::is_same_v<U, CString>) {
        a.kind = Arg::Kind::Narrow;
        a.s = value.GetString();
    } else if constexpr (std::is_same_v<U, CStringW>) {
        a.kind = Arg::Kind::Wide;
        a.w = value.GetString();
    } else if constexpr (std::is_same_v<U, char*> || std::is_same_v<U, const char*>) {
        a.kind = Arg::Kind::Narrow;
        a.s = value;
    } else if constexpr (std::is_same_v<U, WCHAR*> || std::is_same_v<U, const WCHAR*>) {
        a.kind = Arg::Kind::Wide;
        a.w = value;
    } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
        a.kind = Arg::Kind::Pointer;
        a.p = nullptr;
    } else if constexpr (std::is_pointer_v<U>) {
        a.kind = Arg::Kind::Pointer;
        a.p = reinterpret_cast<const void*>(value);
    } else if constexpr (std::is_enum_v<U>) {
        return make_arg(static_cast<std::underlying_type_t<U>>(value));
    } else if constexpr (std::is_floating_point_v<U>) {
        a.kind = Arg::Kind::Floating;
        a.d = static_cast<double>(value);
    } else if constexpr (std::is_integral_v<U> && std::is_signed_v<U>) {
        a.kind = Arg::Kind::Signed;
        a.i = static_cast<int64_t>(value);
    } else if constexpr (std::is_integral_v<U>) {
        a.kind = Arg::Kind::Unsigned;
        a.u = static_cast<uint64_t>(value);
    } else {
        static_assert(sizeof(U) == 0, "Format takes numbers, pointers, C strings, CString and CStringW");
    }
    return a;
}

}  // namespace kestrova::format_detail
