#include "platform/fs/file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs/archive.h"
#include "platform/base/last_error.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

// The cause Open reports for the file, or -1 when it opens.
int open_failure(const std::string& path, UINT flags, CFileException* out = nullptr) {
    CFile f;
    CFileException e;
    if (f.Open(path.c_str(), flags, &e)) return -1;
    if (out != nullptr) *out = CFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
    return e.m_cause;
}

TEST(File, WritesReadsSeeksAndSizes) {
    TempFolder dir;
    const std::string path = dir.str() + "data.bin";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        f.Write("0123456789", 10);
        EXPECT_EQ(f.GetPosition(), 10u);
        EXPECT_EQ(f.GetLength(), 10u);
        f.Close();
    }
    CFile f(path.c_str(), CFile::modeReadWrite | CFile::shareDenyWrite);
    char buf[16];
    EXPECT_EQ(f.Seek(4, CFile::begin), 4);
    EXPECT_EQ(f.Read(buf, 3), 3u);
    EXPECT_EQ(std::string(buf, 3), "456");
    EXPECT_EQ(f.Seek(-2, CFile::current), 5);
    EXPECT_EQ(f.Seek(-1, CFile::end), 9);
    EXPECT_EQ(f.Read(buf, 16), 1u);
    EXPECT_EQ(f.Read(buf, 16), 0u);
    EXPECT_EQ(f.SeekToEnd(), 10u);
    f.SetLength(4);
    EXPECT_EQ(f.GetLength(), 4u);
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buf, 16), 4u);
    EXPECT_EQ(f.GetFileName(), "data.bin");
    EXPECT_EQ(f.GetFileTitle(), "data");
    EXPECT_EQ(f.GetFilePath(), path.c_str());
    try {
        f.Seek(-1, CFile::begin);
        ADD_FAILURE() << "seek before the start";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::badSeek);
        e->Delete();
    }
}

TEST(File, ModeCreateTruncatesUnlessNoTruncate) {
    TempFolder dir;
    dir.write("f.txt", "abcdef");
    const std::string path = dir.str() + "f.txt";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 6u);
    }
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(f.GetLength(), 0u);
    }
    EXPECT_EQ(dir.read("f.txt"), "");
}

TEST(File, OpenFailuresReportTheCauseTheErrorAndTheName) {
    TempFolder dir;
    CFileException e;
    const std::string missing = dir.str() + "missing.dat";
    EXPECT_EQ(open_failure(missing, CFile::modeRead, &e), CFileException::fileNotFound);
    EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(e.m_strFileName, missing.c_str());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(open_failure(dir.str() + "no\\such\\folder\\x.dat", CFile::modeRead), CFileException::badPath);

    // The constructor throws the same exception.
    try {
        CFile f(missing.c_str(), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* thrown) {
        EXPECT_EQ(thrown->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(thrown->m_strFileName, missing.c_str());
        thrown->Delete();
    }
}

TEST(File, ShareModesGiveSharingViolations) {
    TempFolder dir;
    dir.write("s.dat", "x");
    const std::string path = dir.str() + "s.dat";
    struct Case {
        UINT first;
        UINT second;
        bool opens;
    };
    const Case cases[] = {
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        // shareCompat is exclusive, as the framework takes it.
        {CFile::modeWrite | CFile::shareCompat, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyWrite, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeReadWrite | CFile::shareDenyNone, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.first << " then " << c.second);
        CFile first(path.c_str(), c.first);
        const int cause = open_failure(path, c.second);
        EXPECT_EQ(cause, c.opens ? -1 : CFileException::sharingViolation);
    }
}

TEST(File, StatusRenameAndRemove) {
    TempFolder dir;
    dir.write("a.txt", "12345");
    const std::string a = dir.str() + "a.txt";
    const std::string b = dir.str() + "b.txt";
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(a.c_str(), status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute & CFile::directory, 0);
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    EXPECT_FALSE(CFile::GetStatus(b.c_str(), status));

    CFile::Rename(a.c_str(), b.c_str());
    EXPECT_EQ(dir.read("b.txt"), "12345");
    dir.write("a.txt", "other");
    try {
        CFile::Rename(a.c_str(), b.c_str());  // Windows does not replace the target
        ADD_FAILURE() << "renamed over an existing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }

    CFile::Remove(b.c_str());
    EXPECT_FALSE(CFile::GetStatus(b.c_str(), status));
    try {
        CFile::Remove(b.c_str());
        ADD_FAILURE() << "removed a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_strFileName, b.c_str());
        e->Delete();
    }
}

TEST(File, ArchiveOverADiskFile) {
    TempFolder dir;
    const std::string path = dir.str() + "list.ser";
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        CArchive ar(&f, CArchive::store);
        ar << CString("abc") << static_cast<DWORD>(7);
        ar.Close();
    }
    EXPECT_EQ(dir.read("list.ser"), std::string("\x03" "abc\x07\0\0\0", 8));
    CFile f(path.c_str(), CFile::modeRead | CFile::shareDenyWrite);
    CArchive ar(&f, CArchive::load);
    CString s;
    DWORD d;
    ar >> s >> d;
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(d, 7u);
    try {
        ar >> d;
        ADD_FAILURE() << "read past the end";
    } catch (CArchiveException* e) {
        EXPECT_EQ(e->m_cause, CArchiveException::endOfFile);
        EXPECT_EQ(e->m_strFileName, path.c_str());
        e->Delete();
    }
}

}  // namespace
