/*
 * Checks how storage results turn into file exceptions, how a stack of nested storages owns its
 * references, and how real compound files are read and written through it. The reference test uses
 * fake storages that log each release, while the file tests build compound files in a temporary
 * folder. A stack starts from a root storage or a file, and each successful descent adds one
 * level. Failures come back either as FALSE or as a thrown CFileException, depending on an
 * argument of the call.
 */
#include "core/storage/storage_stack.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/storage/compound_writer.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::TempFolder;

// The cause and OS error a storage result becomes.
TEST(StorageErrorMapping, Table) {
    // Storage-facility failures with a code below 256 yield that code as the OS error, for example
    // 0x80030070 gives 0x70 = 112. In the other rows the whole result is kept as the OS error, and
    // the cause is generic except for the two sharing codes.
    struct Case {
        // Unsigned, since values such as 0x80030002 do not fit a signed 32-bit type and brace
        // initialization rejects the narrowing; the cast to HRESULT comes at the call.
        DWORD hr;
        int cause;
        LONG os_error;
    } cases[] = {
        {0x80030002, CFileException::fileNotFound, 2},
        {0x80030003, CFileException::badPath, 3},
        {0x80030005, CFileException::accessDenied, 5},
        {0x80030020, CFileException::sharingViolation, 32},
        {0x80030070, CFileException::diskFull, 112},  // STG_E_MEDIUMFULL carries ERROR_DISK_FULL
        {0x80030100, CFileException::sharingViolation, static_cast<LONG>(0x80030100)},  // STG_E_INUSE
        {0x80030106, CFileException::sharingViolation, static_cast<LONG>(0x80030106)},  // STG_E_SHAREREQUIRED
        {0x80030109, CFileException::generic, static_cast<LONG>(0x80030109)},  // STG_E_DOCFILECORRUPT
        {0x80030102, CFileException::generic, static_cast<LONG>(0x80030102)},  // STG_E_REVERTED
        {0x80004005, CFileException::generic, static_cast<LONG>(0x80004005)},  // E_FAIL: another facility
        {0x80070002, CFileException::generic, static_cast<LONG>(0x80070002)},  // a Win32 result, not storage
        {0x00030002, CFileException::generic, 0x00030002},                     // no severity bit
    };
    for (const Case& c : cases) {
        CFileException e;
        kestrova::fill_file_exception(e, static_cast<HRESULT>(c.hr));
        EXPECT_EQ(e.m_cause, c.cause) << std::hex << c.hr;
        EXPECT_EQ(e.m_lOsError, c.os_error) << std::hex << c.hr;
    }
    // A code below 256 takes whatever cause the framework gives its Win32 error.
    CFileException e;
    kestrova::fill_file_exception(e, STG_E_INVALIDNAME);
    // The expected cause is computed rather than written out, so the test follows the framework's
    // own table for 0xFC.
    EXPECT_EQ(e.m_cause, CFileException::OsErrorToException(0xFC));
    EXPECT_EQ(e.m_lOsError, 0xFC);
}

// Records the order in which references are dropped.
struct FakeStorage : IStorage {
    FakeStorage(std::vector<int>& log, int id) : log(log), id(id) {}
    ULONG AddRef() override { return ++refs; }
    // Only logs and counts, with no delete at zero, because the fakes live on the test's stack.
    ULONG Release() override {
        log.push_back(id);
        return --refs;
    }
    HRESULT CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
    HRESULT OpenStream(const OLECHAR*, void*, DWORD, DWORD, IStream**) override { return E_NOTIMPL; }
    HRESULT CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
    // Mimics COM ownership: the caller gets its own reference to the next storage. With no next
    // storage, the out pointer is null and the result is an error.
    HRESULT OpenStorage(const OLECHAR*, IStorage*, DWORD, SNB, DWORD, IStorage** out) override {
        *out = next;
        if (next) next->AddRef();
        return next ? S_OK : STG_E_FILENOTFOUND;
    }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG**) override { return E_NOTIMPL; }
    HRESULT DestroyElement(const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT RenameElement(const OLECHAR*, const OLECHAR*) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    std::vector<int>& log;
    int id;
    // The initial 1 is the test's own reference, so a count back at 1 means that the stack has
    // given up everything it took.
    ULONG refs = 1;
    IStorage* next = nullptr;
};

TEST(StorageStack, ReferencesAreOwnedAndReleasedTopFirst) {
    std::vector<int> log;
    FakeStorage root(log, 1), mid(log, 2), leaf(log, 3);
    root.next = &mid;
    mid.next = &leaf;
    {
        StorageStack stack(&root);
        // The stack adds its own reference to the root it is given: 1 + 1 = 2.
        EXPECT_EQ(root.refs, 2u);
        ASSERT_TRUE(stack.OpenStorage("a", FALSE, FALSE));
        ASSERT_TRUE(stack.OpenStorage("b", FALSE, FALSE));
        EXPECT_FALSE(stack.OpenStorage("c", FALSE, FALSE));  // leaf has nothing below: unchanged
        EXPECT_EQ(stack.GetSize(), 3);
        {
            StorageStack copy(stack);
            // One reference is the test's, one belongs to the stack and one to the copy, so
            // copying a stack must add a reference at every level it shares.
            EXPECT_EQ(leaf.refs, 3u);
        }
        // The copy's releases were logged too; clearing leaves just those of the original stack.
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(root.refs, 1u);
    EXPECT_EQ(leaf.refs, 1u);
}

class StorageStackFile : public ::testing::Test {
protected:
    CString path(const char* name) const { return CString((dir.str() + name).c_str()); }
    // A layout file with storages beta and alpha, rectangle streams "12"
    // and "short", and an element of a third type.
    CString make_layout() {
        using kestrova::storage::Element;
        Element root;
        root.type = STGTY_STORAGE;
        // Elements are added out of alphabetical order, so the sorted lists expected later do not
        // simply mirror the order of insertion.
        auto add = [&](const char16_t* name, DWORD type, std::vector<BYTE> data = {}) {
            auto e = std::make_unique<Element>();
            e->name = name;
            e->type = type;
            e->data = std::move(data);
            root.insert(std::move(e));
        };
        add(u"beta", STGTY_STORAGE);
        add(u"alpha", STGTY_STORAGE);
        // Four little-endian 32-bit values, 10, 20, 0x12C = 300 and -1, followed by a surplus byte
        // that the reader must ignore.
        add(u"12", STGTY_STREAM, {10, 0, 0, 0, 20, 0, 0, 0, 0x2C, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 99});
        // Just five bytes: a whole 5 and the low byte of the second value. What is missing reads
        // as zero, giving (5, 6, 0, 0).
        add(u"short", STGTY_STREAM, {5, 0, 0, 0, 6});
        add(u"bytes", STGTY_LOCKBYTES);
        auto bytes = kestrova::storage::write_compound_file(root);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before its path is returned.
        std::ofstream(dir.str() + "L06Test.ECR", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path("L06Test.ECR");
    }
    TempFolder dir;
};

TEST_F(StorageStackFile, MissingFileThrowsWithPathAndCause) {
    StorageStack stack;
    // A file is opened first so that the failed open below can show what happens to a stack
    // already in use.
    ASSERT_TRUE(stack.OpenFile(make_layout(), FALSE, FALSE, FALSE));
    CString missing = path("missing.ECR");
    try {
        stack.OpenFile(missing, FALSE, TRUE, FALSE);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, 2);
        EXPECT_EQ(e->m_strFileName, missing);
        // The exception is caught by pointer, and MFC expects the handler to free it with Delete.
        e->Delete();
    }
    EXPECT_FALSE(stack.IsStorageOpen());  // the earlier file was released first
    EXPECT_EQ(stack.GetSize(), 0);
    EXPECT_TRUE(stack.Commit(TRUE));      // nothing open: nothing to do
}

TEST_F(StorageStackFile, RectanglesAndElements) {
    StorageStack stack;
    CString file = make_layout();
    ASSERT_TRUE(stack.OpenFile(file, FALSE, TRUE, FALSE));
    // The number selects the stream named "12".
    CRect r = stack.GetLayoutRect(12);
    EXPECT_EQ(r, CRect(10, 20, 300, -1));
    EXPECT_EQ(stack.ReadRect("short"), CRect(5, 6, 0, 0));
    try {
        stack.ReadRect("none");
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        // Unlike a failed OpenFile, a failed stream read leaves the file name empty.
        EXPECT_EQ(e->m_strFileName, CString());
        e->Delete();
    }
    std::set<CString> storages, streams;
    // The lock-bytes element is neither a storage nor a stream, so it appears in neither set.
    ASSERT_TRUE(stack.EnumElements(storages, streams));
    EXPECT_EQ(std::vector<CString>(storages.begin(), storages.end()), (std::vector<CString>{"alpha", "beta"}));
    EXPECT_EQ(std::vector<CString>(streams.begin(), streams.end()), (std::vector<CString>{"12", "short"}));
    // A failed descent names the storage it looked in: the file, for the root.
    StorageStack copy(stack);
    try {
        copy.OpenStorage("gamma", FALSE, TRUE);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        // The exception comes from the copy, so copying a stack must carry the file name along
        // with the references.
        EXPECT_EQ(e->m_strFileName, file);
        e->Delete();
    }
    // A failed descent leaves the stack at its old level, ready for another try; the next one also
    // shows that names match whatever their case.
    EXPECT_EQ(copy.GetSize(), 1);
    ASSERT_TRUE(copy.OpenStorage("ALPHA", FALSE, TRUE));
    EXPECT_EQ(copy.GetSize(), 2);
    StorageStack second;
    ASSERT_TRUE(second.OpenStorageOf(stack, "beta", FALSE, TRUE));
    // The new stack holds the child storage alone, not the parent it was opened from.
    EXPECT_EQ(second.GetSize(), 1);
}

TEST_F(StorageStackFile, TrackingWriterFlow) {
    CString file = path("course.fup");
    {
        StorageStack root;
        ASSERT_TRUE(root.CreateFile(file, TRUE, TRUE));
        StorageStack student;
        ASSERT_TRUE(student.OpenOrCreateStorage(root, "Eleve", TRUE, TRUE));
        CStream s;
        s.Open(student.GetTop(), "Suivi", TRUE);  // missing: created, open for writing
        s.Write("abc", 3);
        s.Close();
        CStream old;
        old.CreateStream(student.GetTop(), "Old");
        old.Close();
        student.DestroyElement("Old");
        student.DestroyElement("NotThere");  // silent
        // The student storage is let go before the root commits, and the end of the block then
        // releases the file so that it can be opened again.
        student.CloseAll();
        ASSERT_TRUE(root.Commit(TRUE));
    }
    StorageStack stack;
    ASSERT_TRUE(stack.OpenFile(file, TRUE, TRUE, TRUE));
    StorageStack student;
    ASSERT_TRUE(student.OpenOrCreateStorage(stack, "eleve", TRUE, TRUE));  // exists: opened
    std::set<CString> storages, streams;
    ASSERT_TRUE(student.EnumElements(storages, streams));
    // Seeing Suivi alone after reopening shows that both the creation and the removal of Old
    // reached the file.
    EXPECT_EQ(streams, (std::set<CString>{"Suivi"}));
    CStream s;
    s.OpenStream(student.GetTop(), "Suivi", TRUE);
    // Writing starts at the stream's current position, so the move to the end makes "de" extend
    // "abc" to 5 bytes instead of overwriting its start.
    s.SeekToEnd();
    s.Write("de", 2);
    EXPECT_EQ(s.GetLength(), 5u);
    s.SeekToBegin();
    // Zero-filled and longer than the data: the read asks for 8 bytes, gets 5, and the remaining
    // zeros terminate the string.
    char buf[8] = {};
    EXPECT_EQ(s.Read(buf, 8), 5u);
    EXPECT_STREQ(buf, "abcde");
    // A second open of an open stream in a read-write file is refused.
    CStream again;
    // The stream s is still open here, which is what makes this second open fail.
    try {
        again.OpenStream(student.GetTop(), "Suivi", FALSE);
        FAIL() << "no exception";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        e->Delete();
    }
}

}  // namespace
