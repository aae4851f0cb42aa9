/*
 * Checks the Windows private profile calls, which read and write INI files, against small files
 * written to a temporary folder. The reading tests cover how lines are parsed, how results are cut
 * to the caller's buffer and how lists are laid out with NULs. The writing tests compare the whole
 * file byte for byte, because comments, blank lines and line ends outside the change must survive.
 * Section and key names match whatever their case, and many tests ask in another case than the
 * file uses.
 */
#include "platform/registry/profile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/last_error.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

// Returns the text for a single key, or, when section or key is null, the list with its closing
// NUL: a list answer r leaves out that last NUL, so r + 1 bytes are taken. The '#' filling makes
// bytes that the call did not write show up in a comparison.
std::string get(const std::string& file, const char* section, const char* key, const char* def = "DEF",
                DWORD size = 256, DWORD* result = nullptr) {
    std::string buf(size + 4, '#');
    const DWORD r = GetPrivateProfileStringA(section, key, def, buf.data(), size, file.c_str());
    if (result) *result = r;
    return buf.substr(0, section && key ? r : r + 1);
}

// One file, one question and its answer. "DEF" as the answer means that the key was not found,
// while an empty answer means that it was found without a value. In the table, literals such as
// "S\xC9" "CTION" are split because the C would otherwise be read as part of the hex escape.
struct ValueCase {
    const char* file;
    const char* section;
    const char* key;
    const char* expected;
};

// File contents and what Windows answers for one key (default "DEF").
const ValueCase kValues[] = {
    {"[Sect]\r\nKey=Value\r\n", "sect", "KEY", "Value"},
    {"[ Sect ]\r\n  Key  =  spaced value  \r\n", "Sect", "Key", "spaced value"},
    {"[s]\r\nk=\t tabbed\t\r\n", "s", "k", "tabbed"},
    {"[s]\r\nk=\"quoted\"\r\n", "s", "k", "quoted"},
    {"[s]\r\nk='single'\r\n", "s", "k", "single"},
    {"[s]\r\nk=\"mismatch'\r\n", "s", "k", "\"mismatch'"},
    {"[s]\r\nk=\"\"inner\"\"\r\n", "s", "k", "\"inner\""},  // one pair only
    {"[s]\r\nk=\"\r\n", "s", "k", "\""},
    {"[s]\r\n;k=comment\r\nk=real\r\n", "s", "k", "real"},
    {"[s]\r\n;k=comment\r\n", "s", "k", "DEF"},
    {"[s]\r\n   ;k=indented comment\r\n", "s", "k", "DEF"},
    {"[s]\r\nk=v;not a comment\r\n", "s", "k", "v;not a comment"},
    {"[s]\nk=unix line ends\n", "s", "k", "unix line ends"},
    {"[s]\r\nk=no final line end", "s", "k", "no final line end"},
    {"[s]\r\nk=first\r\nK=second\r\n", "s", "k", "first"},
    {"[s]\r\nk=1\r\n[S]\r\nk=2\r\n", "s", "k", "1"},
    {"[s]\r\nnoequals\r\n", "s", "noequals", ""},  // a key with no value: empty, not the default
    {"[s]\r\nk=\r\n", "s", "k", ""},
    {"k=before any section\r\n[s]\r\n", "s", "k", "DEF"},
    {"[s]\r\nk=v\r\n", "t", "k", "DEF"},
    {"[s]\r\nk=v\r\n", "s", "other", "DEF"},
    {"[s]\r\na=b=c\r\n", "s", "a", "b=c"},
    {"[s\r\nk=unclosed header\r\n", "s", "k", "unclosed header"},
    // Code page 1252 letters match in either case; bytes come back as they are.
    {"[S\xC9" "CTION]\r\nCL\xC9=caf\xE9 \xFF\x80\r\n", "s\xE9" "ction", "cl\xE9", "caf\xE9 \xFF\x80"},
    {"[\x8A]\r\n\x9C=x\r\n", "\x9A", "\x8C", "x"},
};

TEST(Profile, ReadingRules) {
    TempFolder dir;
    int n = 0;
    for (const auto& c : kValues) {
        // Each row gets a file of its own, so no answer can come from an earlier row's contents.
        const auto path = dir.write("case" + std::to_string(n++) + ".ini", c.file).string();
        EXPECT_EQ(get(path, c.section, c.key), c.expected) << "file: " << c.file;
    }
}

TEST(Profile, DefaultsAndMissingFiles) {
    TempFolder dir;
    const std::string missing = dir.str() + "missing.ini";
    EXPECT_EQ(get(missing, "s", "k", "fallback"), "fallback");
    EXPECT_EQ(get(missing, "s", "k", "trailing   "), "trailing");  // Windows drops the default's trailing blanks
    EXPECT_EQ(get(missing, "s", "k", nullptr), "");
    DWORD r = 99;
    // With no section named, the call lists sections; a missing file gives an empty list, a lone
    // NUL, and the default "x" is not used.
    EXPECT_EQ(get(missing, nullptr, nullptr, "x", 10, &r), std::string(1, '\0'));
    EXPECT_EQ(r, 0u);
    // The default passes through as an unsigned value, so -7 comes back as its UINT bit pattern.
    EXPECT_EQ(GetPrivateProfileIntA("s", "k", -7, missing.c_str()), static_cast<UINT>(-7));
    const std::string folder = dir.str();  // a folder is not a file
    EXPECT_EQ(get(folder, "s", "k", "d"), "d");
    // Nor is a FIFO in a course's "EXERCICE.INI": the default, at once.
    const std::string fifo = dir.str() + "EXERCICE.INI";
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a reader
    // that simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(get(fifo, "s", "k", "d"), "d");
}

// A buffer of n bytes holds n - 1 characters and the NUL, and a cut value answers n - 1. "abcdef"
// fits in 7; with 4 the result is "abc" and 3. The byte just after the given size must still be
// '#'.
TEST(Profile, ValuesAreCutToTheBuffer) {
    TempFolder dir;
    const auto path = dir.write("t.ini", "[s]\r\nk=abcdef\r\n").string();
    struct {
        DWORD size;
        const char* text;
        DWORD result;
    } cases[] = {{7, "abcdef", 6}, {6, "abcde", 5}, {4, "abc", 3}, {2, "a", 1}, {1, "", 0}};
    for (const auto& c : cases) {
        std::string buf(16, '#');
        const DWORD r = GetPrivateProfileStringA("s", "k", "", buf.data(), c.size, path.c_str());
        EXPECT_EQ(r, c.result) << c.size;
        EXPECT_STREQ(buf.c_str(), c.text) << c.size;
        EXPECT_EQ(buf[c.size], '#') << "wrote past the buffer, size " << c.size;
    }
    // Size 0 writes nothing at all.
    std::string buf(4, '#');
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf.data(), 0, path.c_str()), 0u);
    EXPECT_EQ(buf, "####");

    const std::string long_value(40000, 'x');
    const auto big = dir.write("big.ini", "[s]\r\nk=" + long_value + "\r\n").string();
    std::string out(50000, '\0');
    // A long value is returned whole when the buffer has room for it.
    EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", out.data(), 50000, big.c_str()), 40000u);
    EXPECT_EQ(out.c_str(), long_value);
}

TEST(Profile, ListingsOfSectionsAndKeys) {
    TempFolder dir;
    const auto path = dir.write("t.ini", "[a]\r\nx=1\r\n; note\r\ny\r\n[B]\r\n[A]\r\nz=3\r\n").string();
    DWORD r;
    using namespace std::string_literals;
    // The later [A] is the same name as [a], so it is not listed a second time.
    EXPECT_EQ(get(path, nullptr, nullptr, "", 64, &r), "a\0B\0\0"s);
    EXPECT_EQ(r, 4u);
    // Keys come from the first matching section alone, so z is missing. The comment is skipped,
    // but y counts as a key even without an equals sign.
    EXPECT_EQ(get(path, "A", nullptr, "", 64, &r), "x\0y\0\0"s);
    EXPECT_EQ(r, 4u);
    // An empty section and a missing one give the same answer, a lone NUL and 0.
    EXPECT_EQ(get(path, "b", nullptr, "", 64, &r), "\0"s);
    EXPECT_EQ(r, 0u);
    EXPECT_EQ(get(path, "none", nullptr, "", 64, &r), "\0"s);

    // Cut lists end with two NULs and answer size - 2.
    struct {
        DWORD size;
        std::string bytes;
        DWORD result;
    } cases[] = {
        {5, "a\0B\0\0"s, 4},  // fits exactly
        {4, "a\0\0\0"s, 2},
        {3, "a\0\0"s, 1},
        {2, "\0\0"s, 0},
    };
    // With size 4 the five-byte list does not fit: "a" and its NUL are kept, the B gives way to
    // the two closing NULs and the answer is 2.
    for (const auto& c : cases) {
        std::string buf(8, '#');
        EXPECT_EQ(GetPrivateProfileSectionNamesA(buf.data(), c.size, path.c_str()), c.result) << c.size;
        EXPECT_EQ(buf.substr(0, c.size), c.bytes) << c.size;
        EXPECT_EQ(buf[c.size], '#') << c.size;
    }

    std::string section(64, '#');
    const auto entries = dir.write("e.ini", "[s]\r\n a = 1 \r\nflag\r\n;c=9\r\nb=\"q\"\r\n[t]\r\nc=2\r\n").string();
    // Entries come back as lines with the blanks around name and value removed and comments left
    // out. Unlike a single-key read, this keeps the quotes around q.
    r = GetPrivateProfileSectionA("S", section.data(), 64, entries.c_str());
    EXPECT_EQ(section.substr(0, r + 1), "a=1\0flag\0b=\"q\"\0\0"s);
}

// Reading stops at the first character that is not part of the number, so "12abc" gives 12 and
// "abc" gives 0. The default of 99 is used for a missing key or an empty value, not for a word.
// 4294967297 is 2^32 + 1 and wraps to 1, and quotes are removed before the number is read.
TEST(Profile, IntegersAsWindowsReadsThem) {
    TempFolder dir;
    const auto path = dir.write("t.ini",
                                "[n]\r\nplain=12\r\nneg=-5\r\nplus=+3\r\nspaced=  7  \r\ntail=12abc\r\n"
                                "word=abc\r\nempty=\r\nhex=0x1F\r\nbin=0b101\r\nwrap=4294967297\r\nquoted=\"9\"\r\n")
                          .string();
    struct {
        const char* key;
        UINT expected;
    } cases[] = {
        {"plain", 12},      {"neg", static_cast<UINT>(-5)}, {"plus", 3},    {"spaced", 7},
        {"tail", 12},       {"word", 0},                    {"empty", 99},  {"hex", 31},
        {"bin", 5},         {"wrap", 1},                    {"quoted", 9},  {"missing", 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetPrivateProfileIntA("N", c.key, 99, path.c_str()), c.expected) << c.key;
}

// Each step edits the result of the one before, so the order of the calls matters. The file
// deliberately mixes CRLF with bare LF to show that untouched lines keep their own ending.
TEST(Profile, WritingKeepsEveryOtherLine) {
    TempFolder dir;
    const std::string original =
        "; header comment\r\n[s]\r\n; about k\r\nk = old\r\n\r\n[t]\r\nx=1\n; tail comment without CR\n";
    const auto path = dir.write("t.ini", original).string();
    const char* file = path.c_str();

    // The key keeps the file's spelling k, not the caller's K, and the blanks around the equals
    // sign are gone from the rewritten line.
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "new", file));
    EXPECT_EQ(dir.read("t.ini"),
              "; header comment\r\n[s]\r\n; about k\r\nk=new\r\n\r\n[t]\r\nx=1\n; tail comment without CR\n");

    // The new key goes before the blank line that closes the section, not after it.
    ASSERT_TRUE(WritePrivateProfileStringA("s", "j", "2", file));  // after the section's last key
    ASSERT_TRUE(WritePrivateProfileStringA("u", "a", "b", file));  // a new section at the end
    EXPECT_EQ(dir.read("t.ini"),
              "; header comment\r\n[s]\r\n; about k\r\nk=new\r\nj=2\r\n\r\n[t]\r\nx=1\n; tail comment without CR\n"
              "[u]\r\na=b\r\n");

    ASSERT_TRUE(WritePrivateProfileStringA("t", "x", nullptr, file));     // delete a key
    // Deleting a section takes its comment and blank line with it, but the comment above its
    // header stays.
    ASSERT_TRUE(WritePrivateProfileStringA("s", nullptr, nullptr, file));  // delete a section
    EXPECT_EQ(dir.read("t.ini"), "; header comment\r\n[t]\r\n; tail comment without CR\n[u]\r\na=b\r\n");

    // Deleting something that is not there counts as success.
    ASSERT_TRUE(WritePrivateProfileStringA("gone", "k", nullptr, file));  // nothing to delete
    EXPECT_EQ(get(path, "u", "a"), "b");
}

TEST(Profile, WritingCreatesTheFileAndReplacesItWhole) {
    TempFolder dir;
    const std::string path = dir.str() + "new.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("s", nullptr, nullptr, path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));  // a deletion creates nothing
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "v\xE9", path.c_str()));
    EXPECT_EQ(dir.read("new.ini"), "[s]\r\nk=v\xE9\r\n");

    const auto unterminated = dir.write("u.ini", "[s]\r\nk=v").string();
    // The last line has no line end, so one must be added first; otherwise the new entry would run
    // on as "k=vj=w".
    ASSERT_TRUE(WritePrivateProfileStringA("s", "j", "w", unterminated.c_str()));
    EXPECT_EQ(dir.read("u.ini"), "[s]\r\nk=v\r\nj=w\r\n");

    ::chmod(unterminated.c_str(), 0600);
    ASSERT_TRUE(WritePrivateProfileStringA("s", "j", "x", unterminated.c_str()));
    struct stat st;
    // Read after the second write, so this is the mode of the rewritten file and not just of the
    // one that chmod changed.
    ASSERT_EQ(::stat(unterminated.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the rewrite keeps the mode
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
    // The two files are new.ini and u.ini.
    EXPECT_EQ(files, 2);  // no temporary file left behind

    // Missing folders are not created; the write fails and leaves nothing behind.
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", (dir.str() + "no/such/folder/x.ini").c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

TEST(Profile, WriteSectionReplacesItsEntries) {
    TempFolder dir;
    const auto path = dir.write("t.ini", "[s]\r\n;keep\r\na=1\r\nb=2\r\n[t]\r\nc=3\r\n").string();
    // Entries are separated by NULs and the list ends with an empty one; the literal's own
    // terminator supplies the second closing NUL. The old a and b are dropped, while the comment
    // stays and ends up below the new entries.
    ASSERT_TRUE(WritePrivateProfileSectionA("s", "x=9\0y=8\0", path.c_str()));
    EXPECT_EQ(dir.read("t.ini"), "[s]\r\nx=9\r\ny=8\r\n;keep\r\n[t]\r\nc=3\r\n");
}

}  // namespace
