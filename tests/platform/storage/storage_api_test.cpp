// The storage interfaces as their callers use them: files opened and
// created, elements made, read, listed, replaced and destroyed, and the
// modes and shares the file layer keeps.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>

#include "platform/storage/lock_file.h"
#include "tests/platform/storage/storage_test_util.h"
#include "tests/support/accounts.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

// Used for files and for elements inside them: STGM_CREATE lets the call replace what already has
// the name, where kReadWrite on a create call is refused instead.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadOnly = STGM_PRIORITY;  // read, direct, sharing with all
// Asks for reading although no read flag shows: STGM_READ is zero, so the share mode alone says
// it.
constexpr DWORD kChildRead = STGM_SHARE_EXCLUSIVE;

// gtest builds a fresh fixture for each test, so each gets its own dir and can use the same file
// names without meeting another test's files or locks.
class StorageApi : public ::testing::Test {
protected:
    // Joins folder and name without adding a separator, so dir.str() has to end in one.
    std::u16string path(const std::string& name) const { return W(dir.str() + name); }
    // A file holding "Text" (5 bytes), "Big" (6000) and "Sub/Inner".
    std::u16string make_sample(const std::string& name = "sample.cfb") {
        Ref<IStorage> root;
        // EXPECT, not ASSERT, here and below: a failing ASSERT returns without a value, which
        // doesn't compile in a function that returns a string.
        EXPECT_EQ(StgCreateDocfile(path(name).c_str(), kCreate, 0, root.out()), S_OK);
        EXPECT_EQ(write_stream(root.get(), "Text", "hello"), S_OK);
        // 6000 bytes lies above the 4096-byte mini stream cutoff, so this one is kept in ordinary
        // sectors while Text and Inner go to the mini stream. Tests on the sample thus cover both
        // kinds of storage.
        EXPECT_EQ(write_stream(root.get(), "Big", pattern_bytes(6000, 1)), S_OK);
        Ref<IStorage> sub;
        EXPECT_EQ(root->CreateStorage(u"Sub", kCreate, 0, 0, sub.out()), S_OK);
        EXPECT_EQ(write_stream(sub.get(), "Inner", "in"), S_OK);
        sub.reset();
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // The root is released as the function returns, which gives up its exclusive hold; callers
        // can open the file in any mode straight away.
        return path(name);
    }
    TempFolder dir;
};

TEST_F(StorageApi, CreateWriteReopenRead) {
    std::u16string p = make_sample();
    EXPECT_EQ(StgIsStorageFile(p.c_str()), S_OK);
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(read_stream(root.get(), "Text"), "hello");
    EXPECT_EQ(read_stream(root.get(), "BIG"), pattern_bytes(6000, 1));  // names match case-insensitively
    Ref<IStorage> sub;
    // Opened as "sub", yet Stat below reports "Sub": lookup ignores case but the spelling given at
    // creation is what is stored.
    ASSERT_EQ(root->OpenStorage(u"sub", nullptr, kChildRead, nullptr, 0, sub.out()), S_OK);
    EXPECT_EQ(read_stream(sub.get(), "Inner"), "in");
    STATSTG st;
    ASSERT_EQ(root->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(std::u16string(st.pwcsName), p);  // a root's name is its file's path
    // With STATFLAG_DEFAULT the name is allocated for the caller, who must free it. It has to go
    // before the next Stat, which overwrites the one pointer to it.
    CoTaskMemFree(st.pwcsName);
    ASSERT_EQ(sub->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(narrow(st.pwcsName), "Sub");
    EXPECT_EQ(st.type, STGTY_STORAGE);
    CoTaskMemFree(st.pwcsName);
}

TEST_F(StorageApi, OpenFailuresCarryTheirCodes) {
    Ref<IStorage> root;
    // The first two codes are given as numbers, 2 for a missing file and 3 for a missing folder,
    // so the values that callers see are checked too and not just the constants used further down.
    EXPECT_EQ(StgOpenStorage(path("missing.cfb").c_str(), nullptr, kReadOnly, nullptr, 0, root.out()),
              static_cast<HRESULT>(0x80030002));
    EXPECT_EQ(StgOpenStorage(path("nofolder/x.cfb").c_str(), nullptr, kReadOnly, nullptr, 0, root.out()),
              static_cast<HRESULT>(0x80030003));
    // Longer than the 512-byte header of a compound file, so its length alone does not rule it
    // out.
    dir.write("plain.txt", std::string(1000, 'x'));
    EXPECT_EQ(StgOpenStorage(path("plain.txt").c_str(), nullptr, kReadOnly, nullptr, 0, root.out()),
              STG_E_FILEALREADYEXISTS);
    // S_FALSE is a success code, so callers must compare with S_OK; SUCCEEDED() would take this
    // text file for a storage.
    EXPECT_EQ(StgIsStorageFile(path("plain.txt").c_str()), S_FALSE);
    EXPECT_EQ(StgIsStorageFile(path("missing.cfb").c_str()), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgCreateDocfile(path("nofolder/x.cfb").c_str(), kCreate, 0, root.out()), STG_E_PATHNOTFOUND);
    make_sample("exists.cfb");
    // The same create call without STGM_CREATE: an existing file is refused, not overwritten.
    EXPECT_EQ(StgCreateDocfile(path("exists.cfb").c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.out()),
              STG_E_FILEALREADYEXISTS);
    // out() empties the Ref before each call, so this shows that the failing calls put no pointer
    // in it.
    EXPECT_FALSE(root);
}

TEST_F(StorageApi, ElementRules) {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("e.cfb").c_str(), kCreate, 0, root.out()), S_OK);
    Ref<IStream> s;
    // Names hold at most 31 UTF-16 units, since the directory entry has room for 32 with the
    // terminating zero. 32 is the first length refused, and 31 is accepted two calls below.
    std::u16string long_name(32, u'n');
    EXPECT_EQ(root->CreateStream(long_name.c_str(), kCreate, 0, 0, s.out()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream(u"a\\b", kCreate, 0, 0, s.out()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream(std::u16string(31, u'n').c_str(), kCreate, 0, 0, s.out()), S_OK);
    s.reset();
    EXPECT_EQ(write_stream(root.get(), "Data", "one"), S_OK);
    // Without STGM_CREATE an existing name is refused; with it, replaced.
    EXPECT_EQ(root->CreateStream(u"data", STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.out()), STG_E_FILEALREADYEXISTS);
    // Written as DATA and read as Data: the replacement hits the same element and does not add a
    // second one that differs in case.
    EXPECT_EQ(write_stream(root.get(), "DATA", "two"), S_OK);
    EXPECT_EQ(read_stream(root.get(), "Data"), "two");
    // A stream is not a storage and the other way round.
    Ref<IStorage> sub;
    // Data exists, but as a stream; asking for it as a storage gives the same code as a name that
    // isn't there.
    EXPECT_EQ(root->OpenStorage(u"Data", nullptr, kChildRead, nullptr, 0, sub.out()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStream(u"nothing", nullptr, kChildRead, 0, s.out()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->DestroyElement(u"nothing"), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->RenameElement(u"Data", u"Moved"), S_OK);
    EXPECT_EQ(read_stream(root.get(), "Moved"), "two");
    EXPECT_EQ(root->DestroyElement(u"moved"), S_OK);
    // "<error>" is what read_stream returns when the open fails, so the renamed stream is really
    // gone after being destroyed as "moved".
    EXPECT_EQ(read_stream(root.get(), "Moved"), "<error>");
}

TEST_F(StorageApi, StreamReadsAreShortAtTheEndAndSeeksWork) {
    Ref<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(path("s.cfb").c_str(), kCreate, 0, root.out()), S_OK);
    Ref<IStream> s;
    ASSERT_EQ(root->CreateStream(u"S", kCreate, 0, 0, s.out()), S_OK);
    ULONG n = 0;
    ASSERT_EQ(s->Write("0123456789", 10, &n), S_OK);
    LARGE_INTEGER at;
    at.QuadPart = 6;
    ULARGE_INTEGER pos;
    ASSERT_EQ(s->Seek(at, STREAM_SEEK_SET, &pos), S_OK);
    char buf[16] = {};
    // From position 6 of 10 bytes just 4 are left, and the short read still returns S_OK. Callers
    // learn of the end from the count, as the next read shows with S_OK and 0 bytes.
    EXPECT_EQ(s->Read(buf, 16, &n), S_OK);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(s->Read(buf, 16, &n), S_OK);
    EXPECT_EQ(n, 0u);
    at.QuadPart = -3;
    // Three back from the end of 10 bytes is position 7, which the next seek starts from.
    ASSERT_EQ(s->Seek(at, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 7u);
    // 7 - 8 would be -1, before the start of the stream, so the seek is refused.
    at.QuadPart = -8;
    EXPECT_EQ(s->Seek(at, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    // Writing past the end fills the gap with zeros.
    at.QuadPart = 12;
    // A caller that does not want the new position may pass null for it.
    ASSERT_EQ(s->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("X", 1, &n), S_OK);
    STATSTG st;
    ASSERT_EQ(s->Stat(&st, STATFLAG_NONAME), S_OK);
    // One byte written at offset 12 makes the size 13; offsets 10 and 11 are the gap.
    EXPECT_EQ(st.cbSize.QuadPart, 13u);
    // STATFLAG_NONAME leaves the name null, so there is nothing to free here.
    EXPECT_EQ(st.pwcsName, nullptr);
    s.reset();
    // The length is given because the literal contains zeros; without it the string would stop
    // after the tenth character.
    EXPECT_EQ(read_stream(root.get(), "S"), std::string("0123456789\0\0X", 13));
}

TEST_F(StorageApi, StreamsCrossTheMiniStreamCutOffBothWays) {
    std::u16string p = path("grow.cfb");
    // Replaces the content of S in a root of its own, so each size change starts from what the
    // file holds and not from state left in memory by the round before.
    auto rewrite = [&](size_t size, unsigned seed) {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, root.out()), S_OK);
        Ref<IStream> s;
        ASSERT_EQ(root->OpenStream(u"S", nullptr, kReadWrite, 0, s.out()), S_OK);
        ULARGE_INTEGER sz;
        // Emptied first, because writing alone does not shorten a stream: the 100 bytes of the
        // second round would otherwise be followed by 4900 old ones.
        sz.QuadPart = 0;
        ASSERT_EQ(s->SetSize(sz), S_OK);
        std::string bytes = pattern_bytes(size, seed);
        ULONG n;
        ASSERT_EQ(s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n), S_OK);
        s.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    };
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(p.c_str(), kCreate, 0, root.out()), S_OK);
        ASSERT_EQ(write_stream(root.get(), "S", "short"), S_OK);
        // At 300 bytes Other stays in the mini stream throughout. It is checked after each
        // rewrite, so a move of S that damages its neighbour shows up.
        ASSERT_EQ(write_stream(root.get(), "Other", pattern_bytes(300, 9)), S_OK);
    }
    // Streams under 4096 bytes live in the mini stream. S starts there with 5 bytes, moves out at
    // 5000, back at 100, out at exactly 4096, back at 4095, out at 20000, and ends empty. The pair
    // 4096 and 4095 checks both sides of the limit.
    for (auto [size, seed] : {std::pair<size_t, unsigned>{5000, 1}, {100, 2}, {4096, 3}, {4095, 4}, {20000, 5}, {0, 6}}) {
        rewrite(size, seed);
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, root.out()), S_OK);
        EXPECT_EQ(read_stream(root.get(), "S"), pattern_bytes(size, seed)) << size;
        EXPECT_EQ(read_stream(root.get(), "Other"), pattern_bytes(300, 9)) << size;
    }
}

TEST_F(StorageApi, EnumerationListsNamesTypesAndSizes) {
    std::u16string p = make_sample();
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, root.out()), S_OK);
    Ref<IEnumSTATSTG> e;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, e.out()), S_OK);
    // A set, so the test does not depend on the order in which elements are listed.
    std::set<std::string> seen;
    STATSTG st;
    ULONG got = 0;
    // Next returns S_OK while it can deliver the whole number asked for; at the end it returns
    // S_FALSE with a count of 0, which is checked after the loop. Each entry carries an allocated
    // name that must be freed.
    while (e->Next(1, &st, &got) == S_OK) {
        seen.insert(narrow(st.pwcsName) + ":" + std::to_string(st.type) + ":" + std::to_string(st.cbSize.QuadPart));
        CoTaskMemFree(st.pwcsName);
    }
    EXPECT_EQ(got, 0u);
    // Name, type and size: type 1 is a storage and 2 a stream. A storage reports size 0, and Inner
    // is missing because a listing covers one level.
    EXPECT_EQ(seen, (std::set<std::string>{"Big:2:6000", "Sub:1:0", "Text:2:5"}));
    // Several at once, Skip and Reset.
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Skip(2), S_OK);
    STATSTG many[3];
    // Three elements less two skipped leaves one. Asking for three therefore gives S_FALSE with a
    // count of 1, so just many[0] is filled and has a name to free.
    EXPECT_EQ(e->Next(3, many, &got), S_FALSE);
    EXPECT_EQ(got, 1u);
    CoTaskMemFree(many[0].pwcsName);
    // The enumerator already stands at the end, so not even one can be skipped.
    EXPECT_EQ(e->Skip(1), S_FALSE);
    IMalloc* m = nullptr;
    EXPECT_EQ(CoGetMalloc(MEMCTX_TASK, &m), S_OK);
    // MEMCTX_TASK is 1; a different context such as 2 is rejected.
    EXPECT_EQ(CoGetMalloc(2, &m), E_INVALIDARG);
}

TEST_F(StorageApi, ReadOnlyTreesShareElementsReadWriteTreesDoNot) {
    std::u16string p = make_sample();
    {
        Ref<IStorage> r1, r2;
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, r1.out()), S_OK);
        // Two separate opens of one file in the same process, each with its own tree, to show that
        // readers do not shut each other out.
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, r2.out()), S_OK);
        Ref<IStorage> a, b;
        ASSERT_EQ(r1->OpenStorage(u"Sub", nullptr, kChildRead, nullptr, 0, a.out()), S_OK);
        // kChildRead asks for exclusive use, yet the second open succeeds: in a read-only tree no
        // one can change the element, so the share mode does not keep others off it. The same pair
        // of calls fails further down in a read-write tree.
        EXPECT_EQ(r1->OpenStorage(u"Sub", nullptr, kChildRead, nullptr, 0, b.out()), S_OK);
        Ref<IStream> s1, s2;
        ASSERT_EQ(r1->OpenStream(u"Text", nullptr, kChildRead, 0, s1.out()), S_OK);
        EXPECT_EQ(r1->OpenStream(u"Text", nullptr, kChildRead, 0, s2.out()), S_OK);
        // Nothing may be written through a read-only tree.
        EXPECT_EQ(r1->OpenStream(u"Text", nullptr, kReadWrite, 0, s2.out()), STG_E_ACCESSDENIED);
        EXPECT_EQ(r1->CreateStream(u"New", kCreate, 0, 0, s2.out()), STG_E_ACCESSDENIED);
        EXPECT_EQ(r1->DestroyElement(u"Text"), STG_E_ACCESSDENIED);
        ULONG n;
        // s1 was opened for reading, so the refusal comes from the stream itself and not from
        // opening it.
        EXPECT_EQ(s1->Write("x", 1, &n), STG_E_ACCESSDENIED);
        // A writer cannot get in while readers hold the file.
        Ref<IStorage> w;
        EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, w.out()), STG_E_SHAREVIOLATION);
    }
    Ref<IStorage> root;
    // Works because the block above has ended and released its readers; with one of them still
    // open this would be a share violation.
    ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, root.out()), S_OK);
    Ref<IStorage> a, b;
    ASSERT_EQ(root->OpenStorage(u"Sub", nullptr, kChildRead, nullptr, 0, a.out()), S_OK);
    EXPECT_EQ(root->OpenStorage(u"Sub", nullptr, kChildRead, nullptr, 0, b.out()), STG_E_ACCESSDENIED);
    Ref<IStream> s1, s2;
    ASSERT_EQ(root->OpenStream(u"Text", nullptr, kReadWrite, 0, s1.out()), S_OK);
    // The other spelling finds the same element, so changing the case is no way round the
    // exclusive open.
    EXPECT_EQ(root->OpenStream(u"TEXT", nullptr, kChildRead, 0, s2.out()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(u"Text"), STG_E_ACCESSDENIED);  // open elements stay
    EXPECT_EQ(root->DestroyElement(u"Sub"), STG_E_ACCESSDENIED);
    // The exclusive hold on an element lasts as long as its stream object: once s1 is released,
    // the open that failed above succeeds.
    s1.reset();
    EXPECT_EQ(root->OpenStream(u"TEXT", nullptr, kChildRead, 0, s2.out()), S_OK);
    // A sub-storage opened for reading gives no write access below it.
    Ref<IStream> inner;
    // The root is read-write, but a was opened with kChildRead, and that narrower mode decides for
    // what lies below it.
    EXPECT_EQ(a->OpenStream(u"Inner", nullptr, kReadWrite, 0, inner.out()), STG_E_ACCESSDENIED);
    // Every other open of the file is refused while the writer holds it.
    Ref<IStorage> other;
    EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, other.out()), STG_E_SHAREVIOLATION);
    EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, other.out()), STG_E_SHAREVIOLATION);
}

TEST_F(StorageApi, LockLivesOnACompanionFile) {
    std::u16string p = make_sample("Track.fup");
    // make_sample has released its root by now, so the lock file outlives the writer that made it.
    EXPECT_TRUE(std::filesystem::exists(dir.path() / ".Track.fup.lock"));
    // The lock file sits in the same folder, with a dot before the full file name and .lock after
    // it.
    EXPECT_EQ(storage::LockFile::path_for("/a/b/Track.fup"), "/a/b/.Track.fup.lock");
    // Readers of a file that never had a writer leave nothing behind.
    std::filesystem::copy_file(dir.path() / "Track.fup", dir.path() / "copy.fup");
    // The copy took the content file alone, so copy.fup has had no writer and no lock file. A
    // reader must manage without one and must not create it.
    Ref<IStorage> r;
    ASSERT_EQ(StgOpenStorage(path("copy.fup").c_str(), nullptr, kReadOnly, nullptr, 0, r.out()), S_OK);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / ".copy.fup.lock"));
}

// A commit writes its side file fresh: whatever else holds that name (a
// link or hard link someone planted, a FIFO) is refused and left alone; a
// plain file of ours left by a commit cut short is replaced.
TEST_F(StorageApi, TheSideFileOfACommitIsNeverSomeoneElsesFile) {
    dir.write("victim", "keep");
    const std::string victim = dir.str() + "victim";
    // plant receives the full path of the side file and puts something there; saves says whether
    // the commit is expected to succeed in spite of it.
    struct Case {
        const char* what;
        std::function<void(const std::string&)> plant;
        bool saves;
    } cases[] = {
        {"link", [&](const std::string& side) { std::filesystem::create_symlink(victim, side); }, false},
        {"hard link", [&](const std::string& side) { ASSERT_EQ(::link(victim.c_str(), side.c_str()), 0); }, false},
        {"fifo", [&](const std::string& side) { ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0); }, false},
        {"left over", [&](const std::string& side) { dir.write(std::filesystem::path(side).filename(), "old"); }, true},
    };
    for (const Case& c : cases) {
        // The index in cases goes into the name, so c-0.cfb has the side file .c-0.cfb.new and no
        // case meets what another one planted.
        const std::string name = std::string("c-") + std::to_string(&c - cases) + ".cfb";
        c.plant(dir.str() + "." + name + ".new");
        // Taken after planting, since making the hard link already changes the victim's link
        // count.
        const std::string before = file_facts(victim);
        Ref<IStorage> root;
        // Transacted, so creating the file succeeds even with the name taken, and the clash with
        // the side file comes at Commit.
        ASSERT_EQ(StgCreateDocfile(path(name).c_str(), kCreate | STGM_TRANSACTED, 0, root.out()), S_OK) << c.what;
        ASSERT_EQ(write_stream(root.get(), "A", "data"), S_OK);
        EXPECT_EQ(root->Commit(STGC_DEFAULT) == S_OK, c.saves) << c.what;
        root.reset();
        // Checked after the release as well as the commit, so clean-up on either path is covered:
        // following the link or removing the wrong file would show here.
        EXPECT_EQ(file_facts(victim), before) << c.what;
    }
}

// The lock file is only locked through a descriptor open for writing: an
// account that may only read the file (and its lock file) takes no lock, so
// it cannot keep the owner, or anyone, out.
TEST_F(StorageApi, AReaderThatMayNotWriteTheLockFileBlocksNobody) {
    // Switching to another account needs root, and root is not held back by file modes, so the
    // reader has to be a process with a different uid.
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    ::chmod(dir.path().c_str(), 0755);  // before the file is made, which its folder's modes then allow to be read
    const std::u16string p = make_sample("shared.cfb");
    // One pipe for each direction: the child reports on opened and then waits on done, which keeps
    // its open alive while the parent tries its own.
    int opened[2], done[2];
    ASSERT_EQ(::pipe(opened), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        const uid_t uid = unused_uid(0);
        // The group goes first: once the uid is given up, the process may no longer change its
        // gid.
        if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
        Ref<IStorage> r;
        // Asks for exclusive sharing on purpose. If this open took a lock, the owner's opens below
        // would be refused.
        char c = StgOpenStorage(p.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, r.out()) == S_OK;
        // The exit codes tell the parent which stage failed, 2 for the account and 3 for the
        // pipes. _exit skips destructors and exit handlers, so the child doesn't clean up what
        // belongs to the parent.
        if (::write(opened[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(3);
        ::_exit(0);  // holds the open until the owner is done
    }
    char ok = 0;
    ASSERT_EQ(::read(opened[0], &ok, 1), 1);
    EXPECT_EQ(ok, 1);  // the reader may read
    Ref<IStorage> writer;
    EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, writer.out()), S_OK);
    // Released before the next open, which would otherwise be refused because of this process's
    // own writer.
    writer.reset();
    Ref<IStorage> other;
    EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, other.out()), S_OK);
    other.reset();
    ASSERT_EQ(::write(done[1], &ok, 1), 1);
    int status = 0;
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int fd : {opened[0], opened[1], done[0], done[1]}) ::close(fd);
}

// Another account that may read the folder takes flock's exclusive lock on
// the lock file through any descriptor it can get, a read-only one too: the
// lock file is this account's alone, whether made now or left by an earlier
// version open to others.
TEST_F(StorageApi, AnotherAccountCannotLockTheOwnerOut) {
    if (!can_switch_accounts()) GTEST_SKIP() << kNeedsRoot;
    // The first round uses the lock file as make_sample leaves it, the second one whose mode has
    // been widened so that others can read it.
    for (bool leftOpen : {false, true}) {
        const std::string name = leftOpen ? "old.cfb" : "new.cfb";
        const std::u16string p = make_sample(name);
        const std::filesystem::path lock = dir.path() / ("." + name + ".lock");
        ::chmod(dir.path().c_str(), 0755);
        if (leftOpen) {
            ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
        }
        Ref<IStorage> writer;
        // This writer's open is what must bring a widened lock file back to 0600; the mode is
        // checked after it in both rounds.
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, writer.out()), S_OK);
        writer.reset();
        struct stat st {};
        ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << name;

        int locked[2], done[2];
        ASSERT_EQ(::pipe(locked), 0);
        ASSERT_EQ(::pipe(done), 0);
        const pid_t other = ::fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            const uid_t uid = unused_uid(0);
            if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(2);
            // O_NOFOLLOW and O_NONBLOCK keep the child from following a link or waiting on a FIFO,
            // should the name hold one.
            const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
            // flock accepts a read-only descriptor, so being able to open the file would be enough
            // to lock it. 'n' covers both a refused open and a refused lock, and LOCK_NB makes the
            // attempt return at once.
            char c = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'L' : 'n';
            if (::write(locked[1], &c, 1) != 1 || ::read(done[0], &c, 1) != 1) ::_exit(3);
            ::_exit(0);  // holds whatever it took until the owner is done
        }
        char took = 0;
        ASSERT_EQ(::read(locked[0], &took, 1), 1);
        EXPECT_EQ(took, 'n') << name << ": the other account locked the lock file";
        // Tried while the other process is still alive and holding whatever it got, as the pipe
        // keeps it waiting until the write to done.
        EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, writer.out()), S_OK) << name;
        writer.reset();
        ASSERT_EQ(::write(done[1], &took, 1), 1);
        int status = 0;
        ::waitpid(other, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
        for (int fd : {locked[0], locked[1], done[0], done[1]}) ::close(fd);
    }
}

// Something other than a plain file in the lock file's place: a writer is
// refused at once, a reader goes on without a lock.
TEST_F(StorageApi, AFifoAsTheLockFileHoldsNoOpen) {
    const std::u16string p = make_sample("fifo.cfb");
    // make_sample opened the file as a writer and so left a real lock file, which has to go before
    // the FIFO can take its name.
    std::filesystem::remove(dir.path() / ".fifo.cfb.lock");
    ASSERT_EQ(::mkfifo((dir.path() / ".fifo.cfb.lock").c_str(), 0666), 0);
    Ref<IStorage> r;
    // Opening a FIFO can wait for a process at the other end, so that the call returns at all is
    // part of the test. The exact error code is left open.
    EXPECT_NE(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, r.out()), S_OK);
    EXPECT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, r.out()), S_OK);
}

TEST_F(StorageApi, DirectModeSavesOnRelease) {
    std::u16string p = path("direct.cfb");
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(p.c_str(), kCreate, 0, root.out()), S_OK);
        // Asked while root still holds the file exclusively, so this query is not stopped by the
        // share rules.
        EXPECT_EQ(StgIsStorageFile(p.c_str()), S_OK);  // exists, empty, from its creation
        // No Commit follows; the release at the end of the block has to save the stream.
        ASSERT_EQ(write_stream(root.get(), "A", "direct"), S_OK);
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadWrite, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(read_stream(root.get(), "A"), "direct");
    // A stream still open after its root is released keeps working and is saved.
    Ref<IStream> s;
    ASSERT_EQ(root->OpenStream(u"A", nullptr, kReadWrite, 0, s.out()), S_OK);
    root.reset();
    ULONG n;
    // Overwrites the first byte alone, so "direct" becomes "Direct" and the rest shows that the
    // old content was kept.
    ASSERT_EQ(s->Write("D", 1, &n), S_OK);
    // The last reference to the tree. The open that follows is read-only and would be refused if
    // the writer's hold outlived this release.
    s.reset();
    ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(read_stream(root.get(), "A"), "Direct");
}

TEST_F(StorageApi, TransactedChangesNeedCommitAndRevertDropsThem) {
    std::u16string p = make_sample();
    constexpr DWORD kTransacted = kReadWrite | STGM_TRANSACTED;
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kTransacted, nullptr, 0, root.out()), S_OK);
        ASSERT_EQ(write_stream(root.get(), "Text", "changed"), S_OK);
        ASSERT_EQ(root->DestroyElement(u"Big"), S_OK);
    }  // released without commit
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kTransacted, nullptr, 0, root.out()), S_OK);
        EXPECT_EQ(read_stream(root.get(), "Text"), "hello");
        EXPECT_EQ(read_stream(root.get(), "Big"), pattern_bytes(6000, 1));
        ASSERT_EQ(write_stream(root.get(), "Text", "first"), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // Kept open across the Revert to see what becomes of a stream taken from the state that is
        // dropped.
        Ref<IStream> open;
        ASSERT_EQ(root->OpenStream(u"Text", nullptr, kReadWrite, 0, open.out()), S_OK);
        ULONG n;
        // Makes the pending text "Xirst"; the revert has to bring back "first", the last committed
        // text.
        ASSERT_EQ(open->Write("X", 1, &n), S_OK);
        ASSERT_EQ(root->Revert(), S_OK);
        char c;
        // The old stream is cut off for good, while the root stays usable and opens the reverted
        // content in the next line.
        EXPECT_EQ(open->Read(&c, 1, &n), STG_E_REVERTED);
        EXPECT_EQ(read_stream(root.get(), "Text"), "first");
    }
    // A transacted file that is created and never committed never appears.
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(path("never.cfb").c_str(), kCreate | STGM_TRANSACTED, 0, root.out()), S_OK);
        ASSERT_EQ(write_stream(root.get(), "A", "a"), S_OK);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "never.cfb"));
    // Replacing an existing file transacted keeps the old content until Commit.
    {
        Ref<IStorage> root;
        // An empty replacement that is released without a commit, so the file at p must remain as
        // it was.
        ASSERT_EQ(StgCreateDocfile(p.c_str(), kCreate | STGM_TRANSACTED, 0, root.out()), S_OK);
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(p.c_str(), nullptr, kReadOnly, nullptr, 0, root.out()), S_OK);
    // "first" comes from the one commit in this test; "hello" would mean it was lost, "<error>"
    // that the empty replacement was saved.
    EXPECT_EQ(read_stream(root.get(), "Text"), "first");
}

}  // namespace
}  // namespace kestrova::test
