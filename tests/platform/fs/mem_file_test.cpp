/*
 * Exercises CMemFile as a growable file in memory, as a view on a fixed caller's buffer and as an
 * owner whose memory can be attached or detached. Writes move the position and enlarge the buffer
 * in whole grow steps, and the helper contents() reads everything back for comparison. Errors
 * arrive as thrown pointers, which the handlers release with Delete().
 */
#include "platform/fs/mem_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Reads from the start and so leaves the position at the end of the file; a later write would
// append.
std::string contents(CMemFile& f) {
    std::string s(f.GetLength(), '\0');
    f.SeekToBegin();
    f.Read(s.data(), static_cast<UINT>(s.size()));
    return s;
}

TEST(MemFile, GrowsInWholeStepsOfTheGrowSize) {
    CMemFile f(16);
    EXPECT_EQ(f.GetBufferSize(), 0u);
    f.Write("a", 1);
    EXPECT_EQ(f.GetBufferSize(), 16u);
    // 1 + 19 = 20 bytes need two steps of 16, hence 32; with 100 more, 120 bytes need eight steps,
    // hence 128.
    f.Write("0123456789012345678", 19);
    EXPECT_EQ(f.GetLength(), 20u);
    EXPECT_EQ(f.GetBufferSize(), 32u);
    f.Write(std::string(100, 'x').data(), 100);
    EXPECT_EQ(f.GetBufferSize(), 128u);
    EXPECT_EQ(f.GetPosition(), 120u);
    EXPECT_EQ(contents(f), "a0123456789012345678" + std::string(100, 'x'));
}

TEST(MemFile, ReadsStopAtTheEndAndSeeksAreChecked) {
    CMemFile f;
    f.Write("hello", 5);
    char buf[8];
    EXPECT_EQ(f.Seek(-2, CFile::end), 3);
    EXPECT_EQ(f.Read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "lo");
    EXPECT_EQ(f.Read(buf, 8), 0u);
    try {
        // 5 - 6 = -1 lies before the start. The failed seek must leave the position at 5, where
        // the last read ended.
        f.Seek(-6, CFile::end);
        ADD_FAILURE() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
    EXPECT_EQ(f.GetPosition(), 5u);
}

TEST(MemFile, WritingPastTheEndAfterASeekFillsTheGapWithZeros) {
    CMemFile f(4);
    f.Write("ab", 2);
    f.Seek(5, CFile::begin);
    f.Write("z", 1);
    EXPECT_EQ(contents(f), std::string("ab\0\0\0z", 6));
    f.SetLength(3);
    EXPECT_EQ(contents(f), std::string("ab\0", 3));
    f.SetLength(5);
    EXPECT_EQ(contents(f), std::string("ab\0\0\0", 5));
}

TEST(MemFile, AFixedBufferIsTheFileAndCannotGrow) {
    char block[4] = {'w', 'x', 'y', 'z'};
    CMemFile f(reinterpret_cast<BYTE*>(block), 4);
    EXPECT_EQ(f.GetLength(), 4u);
    f.Write("AB", 2);
    EXPECT_EQ(std::string(block, 4), "AByz");
    try {
        // The position is 2, so three bytes would need a length of 5 in a block of 4.
        f.Write("CDE", 3);
        ADD_FAILURE() << "grew a fixed buffer";
    } catch (CMemoryException* e) {
        e->Delete();
    }
    EXPECT_EQ(f.GetLength(), 4u);
    BYTE* back = f.Detach();
    EXPECT_EQ(back, reinterpret_cast<BYTE*>(block));
    EXPECT_EQ(f.GetLength(), 0u);
}

TEST(MemFile, DetachHandsOverTheGrownMemory) {
    CMemFile f;
    f.Write("data", 4);
    BYTE* p = f.Detach();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "data", 4), 0);
    // After Detach the memory belongs to the caller, who releases it with free.
    std::free(p);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("more", 4);  // the file is usable again
    EXPECT_EQ(contents(f), "more");
}

TEST(MemFile, AnAttachedGrowableBufferStartsEmptyAndBecomesTheFiles) {
    auto* block = static_cast<BYTE*>(std::malloc(8));
    CMemFile f;
    // The third argument is the grow step: 10 bytes do not fit in 8, so the buffer becomes 16. The
    // file now owns the block, so the test does not free it.
    f.Attach(block, 8, 8);
    EXPECT_EQ(f.GetLength(), 0u);
    f.Write("0123456789", 10);
    EXPECT_EQ(f.GetBufferSize(), 16u);
    EXPECT_EQ(contents(f), "0123456789");
}

}  // namespace
