// Read-only opens share the tree kept for an unchanged file: whatever way
// the file changes on disk, the next open reads what is there now.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/storage/tree_cache.h"
#include "tests/platform/storage/storage_test_util.h"
#include "tests/support/real_time.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kReadOnly = STGM_PRIORITY;

struct stat stat_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st;
}

std::string bytes_of(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes over the file's bytes in place (same inode), then puts its
// modification time back, as a copy that keeps times does.
void rewrite_in_place(const fs::path& p, const std::string& bytes) {
    const struct stat old = stat_of(p);
    const int fd = ::open(p.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    ASSERT_EQ(stat_of(p).st_ino, old.st_ino);
}

class TreeCache : public ::testing::Test {
public:
    void SetUp() override {
        storage::forget_cached_trees();
        previous_age_ = storage::set_trusted_file_age(0);
    }
    void TearDown() override {
        storage::set_trusted_file_age(previous_age_);
        storage::forget_cached_trees();
    }

    fs::path file(const std::string& name) const { return dir.path() / name; }

    // A file whose "Text" stream holds `text`, beside a "Big" one past the
    // mini stream's cut-off.
    void make(const std::string& name, const std::string& text) {
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(W(file(name).string()).c_str(), kCreate, 0, root.out()), S_OK);
        ASSERT_EQ(write_stream(root.get(), "Text", text), S_OK);
        ASSERT_EQ(write_stream(root.get(), "Big", pattern_bytes(6000, static_cast<unsigned>(text.size()))), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }

    std::string read_text(const std::string& name) {
        Ref<IStorage> root;
        if (StgOpenStorage(W(file(name).string()).c_str(), nullptr, kReadOnly, nullptr, 0, root.out()) != S_OK)
            return "<open error>";
        return read_stream(root.get(), "Text");
    }

    bool kept(const std::string& name) {
        return storage::cached_tree(file(name).string(), storage::FileStamp::of(stat_of(file(name)))) != nullptr;
    }

    // Waits until a file written now gets times later than the file's, so
    // that a change made next shows in its times.
    void wait_for_later_file_times(const std::string& name) {
        const struct stat st = stat_of(file(name));
        ASSERT_TRUE(HoldsWithin(
            [&] {
                dir.write("tick", "t");
                const struct stat t = stat_of(file("tick"));
                return t.st_ctim.tv_sec > st.st_ctim.tv_sec ||
                       (t.st_ctim.tv_sec == st.st_ctim.tv_sec && t.st_ctim.tv_nsec > st.st_ctim.tv_nsec);
            },
            "the file system's clock to move on"));
    }

    TempFolder dir;
    time_t previous_age_ = 0;
};

TEST_F(TreeCache, AnUnchangedFileIsKeptAndReadAgainFromTheKeptTree) {
    make("a.cfb", "hello");
    EXPECT_FALSE(kept("a.cfb"));
    EXPECT_EQ(read_text("a.cfb"), "hello");
    EXPECT_TRUE(kept("a.cfb"));
    // Two roots over the one kept tree read independently.
    Ref<IStorage> r1, r2;
    ASSERT_EQ(StgOpenStorage(W(file("a.cfb").string()).c_str(), nullptr, kReadOnly, nullptr, 0, r1.out()), S_OK);
    ASSERT_EQ(StgOpenStorage(W(file("a.cfb").string()).c_str(), nullptr, kReadOnly, nullptr, 0, r2.out()), S_OK);
    Ref<IStream> s1, s2;
    ASSERT_EQ(r1->OpenStream(u"Big", nullptr, STGM_SHARE_EXCLUSIVE, 0, s1.out()), S_OK);
    ASSERT_EQ(r2->OpenStream(u"Big", nullptr, STGM_SHARE_EXCLUSIVE, 0, s2.out()), S_OK);
    EXPECT_EQ(read_stream(r2.get(), "Big"), pattern_bytes(6000, 5));
    // A reader keeps the content it opened while the file is replaced.
    s1.reset();
    r1.reset();
    make("other.cfb", "HELLO");
    fs::rename(file("other.cfb"), file("a.cfb"));
    EXPECT_EQ(read_text("a.cfb"), "HELLO");
    EXPECT_EQ(read_stream(r2.get(), "Text"), "hello");
    // Nothing is written through it, and a writer still waits for its readers.
    ULONG written = 0;
    EXPECT_EQ(s2->Write("x", 1, &written), STG_E_ACCESSDENIED);
    Ref<IStorage> w;
    EXPECT_EQ(StgOpenStorage(W(file("a.cfb").string()).c_str(), nullptr, kReadWrite, nullptr, 0, w.out()),
              STG_E_SHAREVIOLATION);
}

TEST_F(TreeCache, EveryChangeOnDiskIsSeenByTheNextOpen) {
    struct Case {
        const char* what;
        std::function<void(TreeCache&)> change;
    };
    const Case cases[] = {
        {"rewritten in place, same size, modification time put back (only the change time differs)",
         [](TreeCache& t) {
             t.make("other.cfb", "HELLO");
             rewrite_in_place(t.file("a.cfb"), bytes_of(t.file("other.cfb")));
         }},
        {"replaced by another file with the same size and times",
         [](TreeCache& t) {
             t.make("other.cfb", "HELLO");
             const struct stat old = stat_of(t.file("a.cfb"));
             const timespec times[2] = {old.st_atim, old.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, t.file("other.cfb").c_str(), times, 0), 0);
             fs::rename(t.file("other.cfb"), t.file("a.cfb"));
         }},
        {"saved by a read-write open",
         [](TreeCache& t) {
             Ref<IStorage> root;
             ASSERT_EQ(StgOpenStorage(W(t.file("a.cfb").string()).c_str(), nullptr, kReadWrite, nullptr, 0,
                                      root.out()),
                       S_OK);
             ASSERT_EQ(write_stream(root.get(), "Text", "HELLO"), S_OK);
         }},
        {"made again with a longer stream", [](TreeCache& t) { t.make("a.cfb", "HELLO, and more"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make("a.cfb", "hello");
        ASSERT_EQ(read_text("a.cfb"), "hello");
        ASSERT_TRUE(kept("a.cfb"));
        wait_for_later_file_times("a.cfb");
        c.change(*this);
        const std::string now = read_text("a.cfb");
        EXPECT_TRUE(now == "HELLO" || now == "HELLO, and more") << now;
        EXPECT_EQ(read_text("a.cfb"), now);
    }
}

// With the age the program trusts, a file written a moment ago is never
// kept: a change in the same clock tick might leave its times as they were.
TEST_F(TreeCache, AFileJustWrittenIsNotKept) {
    storage::set_trusted_file_age(previous_age_);
    make("a.cfb", "hello");
    make("other.cfb", "HELLO");
    ASSERT_EQ(read_text("a.cfb"), "hello");
    EXPECT_FALSE(kept("a.cfb"));
    rewrite_in_place(file("a.cfb"), bytes_of(file("other.cfb")));
    EXPECT_EQ(read_text("a.cfb"), "HELLO");
}

TEST_F(TreeCache, KeepsAFewFilesOnly) {
    for (int i = 0; i < 12; ++i) {
        const std::string name = "f" + std::to_string(i) + ".cfb";
        make(name, "text " + std::to_string(i));
        ASSERT_EQ(read_text(name), "text " + std::to_string(i));
    }
    EXPECT_TRUE(kept("f11.cfb"));
    EXPECT_FALSE(kept("f0.cfb"));
    // A file's tree comes back at its next open; the least recent one goes.
    EXPECT_TRUE(kept("f4.cfb"));
    EXPECT_EQ(read_text("f0.cfb"), "text 0");
    EXPECT_TRUE(kept("f0.cfb"));
    EXPECT_TRUE(kept("f4.cfb"));
    EXPECT_FALSE(kept("f5.cfb"));
}

}  // namespace
}  // namespace kestrova::test
