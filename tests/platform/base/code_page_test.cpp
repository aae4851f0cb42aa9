/*
 * Checks the Windows-style text conversions, lead-byte tests and character steps against known
 * byte forms, and the lead bytes of the double-byte pages against iconv as well. Two helpers wrap
 * the size-query-then-convert pattern for the value checks, while error cases call the API
 * directly to see its return value and last error. The ANSI code page is shared state that CP_ACP,
 * the file name conversions and the character steps depend on, so tests switch it first and the
 * fixture puts it back.
 */
#include "platform/base/code_page.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/base/last_error.h"

namespace {

// Every test leaves the ANSI code page as it found it (1252).
class CodePage : public ::testing::Test {
protected:
    // Also runs after a failed ASSERT, so a page set halfway through a test does not reach the
    // next one.
    void TearDown() override { kestrova::set_ansi_code_page(1252); }
};

// Asks for the length first and then converts into a buffer of exactly that size. A failed query
// returns 0 and gives an empty string, so an error looks the same as an empty result here.
std::u16string to_wide(UINT cp, const std::string& bytes) {
    int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(std::max(n, 0)), u'\0');
    if (n > 0) MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
    return out;
}

// Same two steps in the other direction. used_default and default_char go to both calls, so a
// refused combination already fails at the query.
std::string to_bytes(UINT cp, const std::u16string& wide, BOOL* used_default = nullptr, LPCSTR default_char = nullptr) {
    int n = WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, default_char, used_default);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(cp, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, default_char, used_default);
    return out;
}

}  // namespace

TEST_F(CodePage, TextRoundTripsThroughEveryCodePage) {
    // Byte forms are the Windows code pages' own.
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string text;
    };
    // Some literals are split before a letter such as c or d, because a hex escape would otherwise
    // take that letter as another digit.
    const Case cases[] = {
        {874, "\xCA\xC7\xD1\xCA\xB4\xD5", u"\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35"},
        {932, "\x93\xFA\x96{\x8C\xEA\xB1\\", u"\u65E5\u672C\u8A9E\uFF71\\"},  // 0x5C stays a backslash
        {936, "\xD6\xD0\xCE\xC4", u"\u4E2D\u6587"},
        {949, "\xC7\xD1\xB1\xB9\xBE\xEE", u"\uD55C\uAD6D\uC5B4"},
        {950, "\xA4\xA4\xA4\xE5\xC1" "c\xC5\xE9", u"\u4E2D\u6587\u7E41\u9AD4"},
        {1250, "\xB3\xF3" "d\x9F \xD5", u"\u0142\u00F3" "d\u017A \u0150"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {1252, "caf\xE9 \x80\x8C\xFF", u"caf\u00E9 \u20AC\u0152\u00FF"},
        {1253, "\xC5\xEB\xEB\xDC\xE4\xE1", u"\u0395\u03BB\u03BB\u03AC\u03B4\u03B1"},
        {1254, "\xFE\xF0\xDD", u"\u015F\u011F\u0130"},
        {1255, "\xF9\xEC\xE5\xED", u"\u05E9\u05DC\u05D5\u05DD"},
        {1256, "\xE3\xD1\xCD\xC8\xC7", u"\u0645\u0631\u062D\u0628\u0627"},
        {1257, "\xE0\xE8\xEB", u"\u0105\u010D\u0117"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(to_wide(c.cp, c.bytes), c.text);
        // Starts as TRUE so that the check below proves the call wrote FALSE.
        BOOL used_default = TRUE;
        EXPECT_EQ(to_bytes(c.cp, c.text, &used_default), c.bytes);
        EXPECT_FALSE(used_default);
        // Through CP_ACP once the code page is the ANSI one.
        ASSERT_TRUE(kestrova::set_ansi_code_page(c.cp));
        EXPECT_EQ(to_wide(CP_ACP, c.bytes), c.text);
        EXPECT_EQ(kestrova::utf8_to_ansi(kestrova::ansi_to_utf8(c.bytes)), c.bytes);
    }
}

TEST_F(CodePage, LeadBytesFollowTheCodePagesRules) {
    // iconv's answer: a lone lead byte is an incomplete character (EINVAL).
    // iconv maps nothing in the user-defined rows that Windows still counts
    // as lead bytes: 949's 0xC9 and 0xFE, 950's 0x81-0xA0 and 0xFA-0xFE.
    auto user_defined = [](UINT cp, int b) {
        if (cp == 949) return b == 0xC9 || b == 0xFE;
        if (cp == 950) return (b >= 0x81 && b <= 0xA0) || (b >= 0xFA && b <= 0xFE);
        return false;
    };
    for (UINT cp : {932u, 936u, 949u, 950u}) {
        iconv_t cd = iconv_open("UTF-16LE", ("CP" + std::to_string(cp)).c_str());
        ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
        int leads = 0;
        for (int b = 0; b < 256; ++b) {
            char byte = static_cast<char>(b);
            char* in = &byte;
            size_t in_left = 1;
            char out[8];
            char* out_ptr = out;
            size_t out_left = sizeof out;
            // Returns the descriptor to its initial state, so each byte is judged without its
            // predecessors.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // errno means something only after a -1 return; EILSEQ there marks a byte that is
            // invalid rather than incomplete.
            bool incomplete = iconv(cd, &in, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) && errno == EINVAL;
            bool lead = incomplete || user_defined(cp, b);
            SCOPED_TRACE(testing::Message() << "cp " << cp << " byte " << b);
            EXPECT_EQ(IsDBCSLeadByteEx(cp, static_cast<BYTE>(b)) != FALSE, lead);
            leads += lead;
        }
        iconv_close(cd);
        // 932: 0x81-0x9F and 0xE0-0xFC; the others 0x81-0xFE.
        EXPECT_EQ(leads, cp == 932 ? 31 + 29 : 126);
    }
    for (UINT cp : {874u, 1250u, 1252u, 1257u}) {
        for (int b = 0; b < 256; ++b) EXPECT_FALSE(IsDBCSLeadByteEx(cp, static_cast<BYTE>(b)));
    }
    EXPECT_FALSE(IsDBCSLeadByte(0x81));  // ANSI code page 1252
    kestrova::set_ansi_code_page(932);
    EXPECT_TRUE(IsDBCSLeadByte(0x81));
    EXPECT_FALSE(IsDBCSLeadByte(0xA1));  // half-width katakana stand alone
}

TEST_F(CodePage, CountsSizeQueriesAndErrorsAsWindows) {
    WCHAR wide[8];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);  // -1 counts the NUL
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 4), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");

    // Clears the error so the code read next comes from the call under test.
    SetLastError(0);
    // Four units are needed with the NUL; a buffer of three yields 0, not a partial count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A source length of 0 is an error, not an empty conversion.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 0, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(MultiByteToWideChar(437, 0, "abc", 3, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

    // Bytes that do not decode: U+FFFD, or failure when asked to be strict.
    EXPECT_EQ(to_wide(CP_UTF8, "a\xFF" "b"), u"a\uFFFDb");
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xFF", 2, wide, 8), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    EXPECT_EQ(to_wide(932, "a\x83"), u"a\uFFFD");  // a lead byte with no trail
    EXPECT_EQ(to_wide(1253, "\xAA"), u"\uFFFD");    // unassigned in 1253
    // The unassigned C1 positions of 1252 keep their own code points.
    EXPECT_EQ(to_wide(1252, "\x81\x8D\x9D"), u"\u0081\u008D\u009D");
    EXPECT_EQ(to_bytes(1252, u"\u0081"), "\x81");
}

TEST_F(CodePage, MissingCharactersTakeTheDefaultCharacter) {
    BOOL used = FALSE;
    EXPECT_EQ(to_bytes(1252, u"a\u65E5b", &used), "a?b");
    EXPECT_TRUE(used);
    EXPECT_EQ(to_bytes(1252, u"a\u65E5", &used, "*"), "a*");
    EXPECT_EQ(to_bytes(1252, u"\U0001F600"), "?");  // one character, one '?'
    EXPECT_EQ(to_bytes(932, u"a\u0E2A", &used), "a?");
    EXPECT_TRUE(used);

    // UTF-8: pairs join, lone surrogates become U+FFFD; no default character allowed.
    EXPECT_EQ(to_bytes(CP_UTF8, u"\U0001F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(to_bytes(CP_UTF8, std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    char out[8];
    // The letter itself would convert; the non-null used pointer is what gets refused for UTF-8.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, nullptr, &used), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // Two bytes for the letter and one for the NUL make 3, so the 2-byte buffer in the next call
    // is too small.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00E9", -1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST_F(CodePage, FileNameConversionsPassWhatDoesNotConvert) {
    EXPECT_EQ(kestrova::ansi_to_utf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(kestrova::utf8_to_ansi("caf\xC3\xA9"), "caf\xE9");
    // Not UTF-8, or not in 1252: the bytes unchanged.
    EXPECT_EQ(kestrova::utf8_to_ansi("caf\xE9"), "caf\xE9");
    EXPECT_EQ(kestrova::utf8_to_ansi("\xE6\x97\xA5.txt"), "\xE6\x97\xA5.txt");
    // The try_ form reports the failure that the plain form hides by handing back its input.
    EXPECT_FALSE(kestrova::try_utf8_to_ansi("\xE6\x97\xA5.txt").has_value());
    kestrova::set_ansi_code_page(932);
    EXPECT_EQ(kestrova::ansi_to_utf8("\x93\xFA.txt"), "\xE6\x97\xA5.txt");
    EXPECT_EQ(kestrova::ansi_to_utf8("bad\x83"), "bad\x83");
    EXPECT_FALSE(kestrova::try_ansi_to_utf8("bad\x83").has_value());
}

TEST_F(CodePage, AnsiCodePageSettingAndCharacterSteps) {
    EXPECT_EQ(GetACP(), 1252u);
    // A refused page leaves the old setting in force, as GetACP confirms below.
    EXPECT_FALSE(kestrova::set_ansi_code_page(437));
    EXPECT_FALSE(kestrova::set_ansi_code_page(CP_UTF8));
    EXPECT_EQ(GetACP(), 1252u);
    ASSERT_TRUE(kestrova::set_ansi_code_page(932));
    // Offset 0 is the letter a, 1 and 2 are one double-byte character, 3 is b and 4 the NUL. The
    // trail byte 0x41 is also the code of A, so only the lead byte before it shows that it does
    // not stand alone.
    const char text[] = "a\x83\x41" "b";
    EXPECT_EQ(CharNextA(text + 1), text + 3);  // over the double-byte character
    EXPECT_EQ(CharNextA(text + 4), text + 4);  // stays on the NUL
    // Stepping back from 3 must land on the lead byte at 1, not on the trail byte at 2.
    EXPECT_EQ(CharPrevA(text, text + 3), text + 1);
    EXPECT_EQ(CharPrevA(text, text + 4), text + 3);
    EXPECT_EQ(CharPrevA(text, text), text);
}
