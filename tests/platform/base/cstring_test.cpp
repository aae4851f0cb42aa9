/*
 * Pins down the string classes by running each operation on small literals and comparing text,
 * return value and length with fixed expectations. Formatting, case folding and wide conversion
 * depend on the ANSI code page, and loading by id depends on the installed string host. Both
 * settings outlive a single test, so the shared fixture puts them back after each one. Tests can
 * therefore assume code page 1252 and no host unless they set something else themselves.
 */
#include "platform/base/cstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/base/code_page.h"

namespace {

class CStringTest : public ::testing::Test {
protected:
    // Runs after the test body, when a host declared there as a local is already destroyed.
    // Clearing the pointer keeps a later LoadString from calling into it, and restoring 1252
    // undoes the switch to 932 in the case test.
    void TearDown() override {
        kestrova::set_ansi_code_page(1252);
        kestrova::SetStringHost(nullptr);
    }
};

template <class... Args>
std::string fmt(LPCSTR format, const Args&... args) {
    CString s;
    s.Format(format, args...);
    return s.str();
}

// The arguments pass through a C variable argument list without conversion, so callers must cast
// each one to the exact type its specifier reads, for instance a CString to LPCSTR for %s.
CString through_va_list(LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    CString s;
    s.FormatV(format, args);
    va_end(args);
    return s;
}

}  // namespace

TEST_F(CStringTest, FormatFollowsTheWindowsRuntime) {
    CString name = "Ana";
    int written = 5;
    struct Case {
        std::string got;
        const char* expected;
    };
    // Each row formats first and is compared in the loop below. %hd keeps the low 16 bits, so
    // 65537 gives 1 and -1 under %hu gives 65535. A star takes its width or precision from the
    // argument before the value: 4, 7 prints 7 in four columns. -2.25 is an exact tie and goes to
    // the even digit, -2.2, while 2.55 is stored slightly below its decimal value and gives 2.5.
    // %p prints eight digits without a prefix.
    const Case cases[] = {
        {fmt("%d|%5d|%-5d|%05d", -5, 42, 42, 42), "-5|   42|42   |00042"},
        {fmt("%x %X %#x %o", 255, 255, 255, 8), "ff FF 0xff 10"},
        {fmt("%ld %lu", static_cast<DWORD>(0xFFFFFFFFu), -1), "-1 4294967295"},  // 'l' is 32 bits
        {fmt("%u", -1), "4294967295"},
        {fmt("%I64d %lld %I64u", int64_t{-1234567890123}, int64_t{1} << 40, ~uint64_t{0}),
         "-1234567890123 1099511627776 18446744073709551615"},
        {fmt("%hd %hu", 65537, -1), "1 65535"},
        {fmt("%s, %s!", name, "hello"), "Ana, hello!"},  // CString goes in as its LPCSTR
        {fmt("%.2s|%5s|%-4s|", "abcdef", "ab", "x"), "ab|   ab|x   |"},
        {fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
        {fmt("%S|%ls", CStringW(u"\u00E9t\u00E9"), u"\u0152"), "\xE9t\xE9|\x8C"},  // wide through 1252
        {fmt("%c%c|%-3c|", 'h', 105, 'x'), "hi|x  |"},
        {fmt("%.2f %6.1f %e %.3g", 3.14159, -2.25, 12345.678, 0.0001234), "3.14   -2.2 1.234568e+04 0.000123"},
        {fmt("%*d|%-*d|%.*f", 4, 7, 3, 7, 1, 2.55), "   7|7  |2.5"},
        {fmt("%p", reinterpret_cast<void*>(0x1234)), "00001234"},
        {fmt("100%% %n|", &written), "100% |"},
        {fmt("%d %d", 1), "1 0"},  // a missing argument reads as 0
        {fmt("%y%"), "%y"},        // unknown conversions stay as written
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
    EXPECT_EQ(written, 5);  // %n writes nothing

    EXPECT_EQ(through_va_list("%s=%ld", static_cast<LPCSTR>(name), static_cast<LONG>(-7)), "Ana=-7");
    CString s = "x";
    s.AppendFormat("[%03u]", 9u);
    EXPECT_EQ(s, "x[009]");
}

TEST_F(CStringTest, CaseRulesFoldAsciiAndCodePage1252) {
    // é/É 0xE9/0xC9, ÿ/Ÿ 0xFF/0x9F, œ/Œ 0x9C/0x8C, š/Š 0x9A/0x8A, ž/Ž 0x9E/0x8E;
    // ß, µ, ×, ÷ have no other case.
    CString s = "az \xE9\xFF\x9C\x9A\x9E\xE0\xFE \xDF\xB5\xD7\xF7";
    // Works on a copy, because s must stay in lower case as the expected result of the way back.
    EXPECT_EQ(CString(s).MakeUpper(), "AZ \xC9\x9F\x8C\x8A\x8E\xC0\xDE \xDF\xB5\xD7\xF7");
    EXPECT_EQ(CString("AZ \xC9\x9F\x8C\x8A\x8E\xC0\xDE \xDF\xB5\xD7\xF7").MakeLower(), s);

    EXPECT_EQ(CString("\xC9t\xC9").CompareNoCase("\xE9T\xE9"), 0);
    EXPECT_EQ(CString("\x9F").CompareNoCase("\xFF"), 0);
    EXPECT_EQ(CString("\x8C").CompareNoCase("\x9C"), 0);
    // '_' is 0x5F, between 'A' (0x41) and 'a' (0x61), so folding to upper case instead would turn
    // the sign of this result around.
    EXPECT_LT(CString("_").CompareNoCase("A"), 0);  // letters fold to lower case: '_' < 'a'
    // 0xE9 counts as 233, above 'z' at 122; as a signed char it would be -23 and sort first.
    EXPECT_GT(CString("\xE9").Compare("z"), 0);    // bytes are unsigned
    EXPECT_LT(CString("Z").Compare("a"), 0);

    // In a double-byte code page the trail byte 0x41 of 0x83 0x41 is not a letter,
    // and 0xC9 is a half-width katakana, not É.
    kestrova::set_ansi_code_page(932);
    // The literal is split because a hex escape takes every hex digit that follows, so \x41b would
    // be read as one character. The b after the pair must still change, which shows that scanning
    // resumes behind the trail byte.
    EXPECT_EQ(CString("a\x83\x41" "b\xC9").MakeUpper(), "A\x83\x41" "B\xC9");
    EXPECT_EQ(CString("A\x83\x41").MakeLower(), "a\x83\x41");
}

TEST_F(CStringTest, ExtractionClampsToTheString) {
    CString s = "abcdef";
    struct Case {
        CString got;
        const char* expected;
    };
    // A negative start moves to 0 without shortening the count, so Mid(-3, 2) gives two
    // characters. Counts past the end stop there, negative counts give an empty string, and a
    // start beyond the end is no error. The span calls treat their argument as a set, so the order
    // in "cba" does not matter.
    const Case cases[] = {
        {s.Mid(2), "cdef"}, {s.Mid(2, 2), "cd"}, {s.Mid(-3, 2), "ab"}, {s.Mid(4, 99), "ef"},
        {s.Mid(9), ""},     {s.Mid(1, -1), ""},  {s.Left(3), "abc"},   {s.Left(-1), ""},
        {s.Left(99), "abcdef"}, {s.Right(2), "ef"}, {s.Right(99), "abcdef"}, {s.Right(-2), ""},
        {s.SpanIncluding("cba"), "abc"}, {s.SpanExcluding("dx"), "abc"}, {s.SpanIncluding("x"), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST_F(CStringTest, Searching) {
    CString s = "a.b.c";
    EXPECT_EQ(s.Find('.'), 1);
    EXPECT_EQ(s.Find('.', 2), 3);
    // A start equal to the length is allowed and simply finds nothing.
    EXPECT_EQ(s.Find('.', 5), -1);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.Find("b.c"), 2);
    EXPECT_EQ(s.Find(".", 4), -1);
    EXPECT_EQ(s.Find("", 2), 2);
    EXPECT_EQ(s.ReverseFind('.'), 3);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    // The earliest position in the string wins, not the first character of the set: b at 2 comes
    // before c at 4.
    EXPECT_EQ(s.FindOneOf("cb"), 2);
    EXPECT_EQ(s.FindOneOf(""), -1);

    CString list = ";one;;two";
    // pos carries the scan position from call to call and must start at 0. Leading and doubled
    // separators are skipped, so no empty token comes out between "one" and "two"; the empty
    // result together with pos -1 marks the end.
    int pos = 0;
    EXPECT_EQ(list.Tokenize(";", pos), "one");
    EXPECT_EQ(list.Tokenize(";", pos), "two");
    EXPECT_EQ(list.Tokenize(";", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST_F(CStringTest, EditingReturnsCountsAndLengths) {
    CString s = "aXbXXc";
    EXPECT_EQ(s.Replace('X', '-'), 3);
    EXPECT_EQ(s, "a-b--c");
    EXPECT_EQ(s.Replace("--", "="), 1);
    EXPECT_EQ(s, "a-b=c");
    // An empty search text replaces nothing, although Find reports it at the start position.
    EXPECT_EQ(s.Replace("", "z"), 0);
    CString overlap = "aaaa";
    EXPECT_EQ(overlap.Replace("aa", "a"), 2);  // left to right, no overlaps
    EXPECT_EQ(overlap, "aa");
    EXPECT_EQ(s.Remove('-'), 1);
    EXPECT_EQ(s, "ab=c");
    // Insert and Delete return the new length, here 4 + 2 = 6. Positions are clamped: 99 appends
    // and -1 goes to the front.
    EXPECT_EQ(s.Insert(2, "12"), 6);
    EXPECT_EQ(s.Insert(99, '!'), 7);
    EXPECT_EQ(s.Insert(-1, '^'), 8);
    EXPECT_EQ(s, "^ab12=c!");
    EXPECT_EQ(s.Delete(1, 2), 6);
    EXPECT_EQ(s.Delete(4, 99), 4);
    EXPECT_EQ(s, "^12=");
    // A position past the end deletes nothing and still returns the current length.
    EXPECT_EQ(s.Delete(9), 4);
    EXPECT_EQ(CString("abc").MakeReverse(), "cba");
}

TEST_F(CStringTest, Trimming) {
    EXPECT_EQ(CString(" \t\r\nx y\v\f ").Trim(), "x y");
    EXPECT_EQ(CString("  x ").TrimLeft(), "x ");
    EXPECT_EQ(CString("  x ").TrimRight(), "  x");
    EXPECT_EQ(CString("xxaxx").Trim('x'), "a");
    EXPECT_EQ(CString("[(a)]").Trim("[]()"), "a");
    EXPECT_EQ(CString("\xA0" "a").TrimLeft(), "\xA0" "a");  // no-break space is not white space
    EXPECT_EQ(CString("   ").Trim(), "");
}

TEST_F(CStringTest, EmbeddedNulBytesAreKept) {
    // The explicit length is needed, since a plain pointer would end the text at the NUL and leave
    // only "a".
    CString s("a\0b", 3);
    EXPECT_EQ(s.GetLength(), 3);
    EXPECT_EQ(s.Find('b'), 2);
    EXPECT_NE(s, "a");
    // The shared prefix is equal, so the longer string is the greater one.
    EXPECT_GT(s, CString("a"));
    CString t = s + s;
    EXPECT_EQ(t.GetLength(), 6);
    EXPECT_EQ(std::memcmp(t.GetString(), "a\0ba\0b", 6), 0);
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_EQ(CString(static_cast<LPCSTR>(nullptr)), "");
}

TEST_F(CStringTest, AccessAndOperators) {
    CString s = "abc";
    EXPECT_EQ(s[1], 'b');
    s.SetAt(1, 'B');
    EXPECT_EQ(s.GetAt(1), 'B');
    // Index 3 equals the length; the terminating NUL is not an element.
    EXPECT_THROW(s.GetAt(3), std::out_of_range);
    EXPECT_THROW(s.SetAt(-1, 'x'), std::out_of_range);
    s += 'd';
    s += "e";
    s += CString("f");
    EXPECT_EQ(s, "aBcdef");
    EXPECT_EQ('<' + s + '>', "<aBcdef>");
    EXPECT_EQ("x" + CString("y") + "z", "xyz");
    s = s;  // self-assignment keeps the text
    EXPECT_EQ(s, "aBcdef");
    // The source pointer lies inside the string's own buffer, so the bytes have to be taken before
    // that buffer is overwritten or released.
    s = s.GetString() + 2;  // assigning from its own bytes
    EXPECT_EQ(s, "cdef");
    EXPECT_TRUE(CString("a") < "b" && "a" < CString("b") && CString("b") >= "b" && "c" > CString("b"));
    EXPECT_TRUE(CString("ab") > CString("a") && CString("a") <= CString("ab") && "a" != CString("b"));
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
}

TEST_F(CStringTest, BuffersTakeTheCallersLength) {
    CString s = "old";
    char* p = s.GetBuffer(10);
    std::strcpy(p, "written");
    // Without an argument the length is found by searching for the NUL that strcpy wrote; until
    // then the string does not know its new length.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "written");
    EXPECT_EQ(s.GetLength(), 7);
    s.GetBuffer(2);  // shorter than the string: the text stays
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "wri");
    p = s.GetBufferSetLength(5);
    // Splitting the literal keeps \0 apart from the digits, as \045 would be a single octal
    // escape.
    std::memcpy(p, "12\0" "45", 5);
    s.ReleaseBuffer(5);  // an explicit length keeps NUL bytes
    EXPECT_EQ(s.GetLength(), 5);
    s.ReleaseBuffer(99);  // never beyond the buffer
    EXPECT_EQ(s.GetLength(), 5);
    // The search for the NUL stops at index 2, which drops the "45" kept so far.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "12");
}

TEST_F(CStringTest, LoadStringGoesThroughTheResourceLoader) {
    CString s = "kept";
    EXPECT_FALSE(s.LoadString(7));  // no loader yet
    EXPECT_EQ(s, "kept");
    // Knows only id 7 and leaves the text alone for other ids, so a failed load can be told from a
    // loaded text.
    struct OneString : kestrova::StringHost {
        BOOL LoadString(UINT id, CString& text) override {
            if (id == 7) text = "Lesson %d of %s";
            return id == 7;
        }
    } strings;
    kestrova::SetStringHost(&strings);
    EXPECT_TRUE(s.LoadString(7));
    EXPECT_EQ(s, "Lesson %d of %s");
    EXPECT_FALSE(s.LoadString(8));
    // The unsigned argument selects the overload that fetches its format through the host, so the
    // host must still be installed here.
    s.Format(7u, 3, CString("five"));
    EXPECT_EQ(s, "Lesson 3 of five");
}

TEST_F(CStringTest, WideStringsConvertThroughTheCodePage) {
    CStringW w = CStringW::FromAnsi("caf\xE9");
    EXPECT_EQ(w.str(), u"caf\u00E9");
    EXPECT_EQ(w.GetLength(), 4);
    EXPECT_EQ(w[3], u'\u00E9');
    EXPECT_EQ(w.ToAnsi(), "caf\xE9");
    // The explicit code page overrides the current one; under 1252 the byte 0xC0 would be U+00C0.
    EXPECT_EQ(CStringW::FromAnsi("\xC0", 1251).str(), u"\u0410");
    // Neither character exists in 1252, and each becomes one question mark. In 932 each takes two
    // bytes, and the second trail byte is the ASCII '{'.
    EXPECT_EQ(CStringW(u"\u65E5\u672C").ToAnsi(), "??");
    EXPECT_EQ(CStringW(u"\u65E5\u672C").ToAnsi(932), "\x93\xFA\x96{");
    CStringW joined = CStringW(u"ab") + CStringW(u"c");
    EXPECT_EQ(joined, CStringW(u"abc"));
    EXPECT_LT(CStringW(u"a"), CStringW(u"\u00E9"));
    EXPECT_EQ(joined.Mid(1).str(), u"bc");
    EXPECT_EQ(joined.Right(1).str(), u"c");
    EXPECT_EQ(joined.Find(u'c'), 2);
    EXPECT_THROW(joined.GetAt(3), std::out_of_range);
}
