/*
 * Checks how CStdioFile turns bytes on disk into lines and back. The tests put raw bytes in place
 * or read them back through TempFolder, so the translation is seen from outside the class. The
 * CString form of ReadString drops the line end and the buffer form keeps it, which is why their
 * expected values differ.
 */
#include "platform/fs/stdio_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

// No type flag is passed, so callers also rely on text being the default mode.
std::vector<std::string> lines_of(const std::string& path) {
    CStdioFile f(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    std::vector<std::string> lines;
    CString line;
    while (f.ReadString(line)) lines.emplace_back(line.GetString(), line.GetLength());
    return lines;
}

TEST(StdioFile, TextModeReadsCrLfAsLf) {
    TempFolder dir;
    dir.write("t.txt", "first\r\nsecond\n\r\nlone\rcr\r\nlast");
    EXPECT_EQ(lines_of(dir.str() + "t.txt"),
              (std::vector<std::string>{"first", "second", "", "lone\rcr", "last"}));
}

TEST(StdioFile, TextModeWritesLfAsCrLfAndReadsItBack) {
    TempFolder dir;
    const std::string path = dir.str() + "out.txt";
    {
        // The inner scope closes the file before it is read back; without that, buffered text
        // might not be on disk yet.
        CStdioFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        f.WriteString("one\ntwo\n");
        f.WriteString("three");
    }
    EXPECT_EQ(dir.read("out.txt"), "one\r\ntwo\r\nthree");
    EXPECT_EQ(lines_of(path), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(StdioFile, BufferReadsKeepTheLineEndAndSplitLongLines) {
    TempFolder dir;
    dir.write("b.txt", "abcdefgh\r\nij\r\n");
    CStdioFile f((dir.str() + "b.txt").c_str(), CFile::modeRead);
    char buf[6];
    std::vector<std::string> pieces;
    while (f.ReadString(buf, sizeof buf) != nullptr) pieces.emplace_back(buf);
    // Six bytes hold five characters and the terminator, so "abcdefgh" comes as "abcde" and
    // "fgh\n". A piece without "\n" means that the line goes on.
    EXPECT_EQ(pieces, (std::vector<std::string>{"abcde", "fgh\n", "ij\n"}));
}

TEST(StdioFile, CrLfAcrossTheReadAheadBoundary) {
    TempFolder dir;
    // The read-ahead is 4096 bytes: put the "\r" last in it.
    const std::string head(4095, 'a');
    // The LF is then the first byte of the next fill, so the CR can't be judged until more is
    // read.
    dir.write("edge.txt", head + "\r\nb\r\n");
    EXPECT_EQ(lines_of(dir.str() + "edge.txt"), (std::vector<std::string>{head, "b"}));
}

TEST(StdioFile, CtrlZEndsTextButNotBinary) {
    TempFolder dir;
    // The literal is split because a hex escape takes in all hex digits that follow, and "c" and
    // "d" are such digits.
    dir.write("z.txt", "ab\r\n\x1A" "cd\r\n");
    EXPECT_EQ(lines_of(dir.str() + "z.txt"), (std::vector<std::string>{"ab"}));

    CStdioFile f((dir.str() + "z.txt").c_str(), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "ab\r");
    ASSERT_TRUE(f.ReadString(line));
    EXPECT_EQ(line, "\x1A" "cd\r");
    EXPECT_FALSE(f.ReadString(line));
}

TEST(StdioFile, PositionFollowsTheReaderNotTheReadAhead) {
    TempFolder dir;
    dir.write("p.txt", "ab\r\ncd\r\n");
    CStdioFile f((dir.str() + "p.txt").c_str(), CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(f.ReadString(line));
    // Counted in bytes on disk, "ab\r\n" is 4, although ReadString gave back two characters.
    EXPECT_EQ(f.GetPosition(), 4u);
    f.WriteString("X\n");  // lands after the first line
    f.Close();
    // "X\n" is written as three bytes over "cd\r" at offsets 4 to 6, so the old "\n" at offset 7
    // remains.
    EXPECT_EQ(dir.read("p.txt"), "ab\r\nX\r\n\n");
}

TEST(StdioFile, MissingFileThrowsFileNotFound) {
    TempFolder dir;
    try {
        CStdioFile f((dir.str() + "none.txt").c_str(), CFile::modeRead | CFile::typeText);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        // The exception is caught by pointer and the catcher has to release it with Delete.
        e->Delete();
    }
}

}  // namespace
