// Transacted commits under failure: whatever step of a commit fails, and
// wherever the process dies, the file holds exactly its last committed
// content; and the exclusive lock holds across processes and commits.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/storage/safe_save.h"
#include "tests/platform/storage/storage_test_util.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using storage::testing::set_save_step_hook;

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kTransacted = STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED;

// Reads the raw file, not through the storage layer, so it works while a root holds the file
// exclusively and compares every byte on disk.
std::string file_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test starts from a file with one commit, whose exact bytes are kept in committed as the
// state that a failed or killed commit must leave.
class Transaction : public ::testing::Test {
protected:
    void SetUp() override {
        file = dir.path() / "course.fup";
        Ref<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(W(file.string()).c_str(), kCreate | STGM_TRANSACTED, 0, root.out()), S_OK);
        ASSERT_EQ(write_stream(root.get(), "Exercices", pattern_bytes(2000, 1)), S_OK);
        ASSERT_EQ(write_stream(root.get(), "Suivi", pattern_bytes(150'000, 2)), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        committed = file_bytes(file);
    }
    // The hook is not part of the fixture, so it is cleared here too, for a test that an ASSERT
    // ended early.
    void TearDown() override { set_save_step_hook(nullptr); }

    // Changes big enough for a commit of several writes.
    static void change(IStorage* root) {
        ASSERT_EQ(write_stream(root, "Exercices", pattern_bytes(3000, 3)), S_OK);
        ASSERT_EQ(write_stream(root, "Suivi", pattern_bytes(300'000, 4)), S_OK);
        // A refused call in the middle of a transaction, which must not spoil the changes pending
        // around it.
        ASSERT_EQ(root->DestroyElement(u"Nothing"), STG_E_FILENOTFOUND);
    }
    static void expect_changed(IStorage* root) {
        EXPECT_EQ(read_stream(root, "Exercices"), pattern_bytes(3000, 3));
        EXPECT_EQ(read_stream(root, "Suivi"), pattern_bytes(300'000, 4));
    }

    TempFolder dir;
    fs::path file;
    std::string committed;
};

TEST_F(Transaction, UncommittedChangesVanish) {
    {
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, kTransacted, nullptr, 0, root.out()), S_OK);
        change(root.get());
        EXPECT_EQ(file_bytes(file), committed);  // nothing written before Commit
    }
    EXPECT_EQ(file_bytes(file), committed);
}

TEST_F(Transaction, AFailureAtAnyStepLeavesTheLastCommit) {
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, kTransacted, nullptr, 0, root.out()), S_OK);
    change(root.get());
    int k = 1;
    // Fails step 1, then step 2 and so on, with the same root throughout: a failed commit must
    // keep the pending changes so that a later one can still save them.
    for (;; ++k) {
        // Odd steps fail with EIO and even ones with ENOSPC, so both error codes are seen: step 3
        // gives STG_E_WRITEFAULT, step 4 STG_E_MEDIUMFULL.
        int err = k % 2 ? EIO : ENOSPC;
        // The value returned is the errno the step fails with; 0 lets it run.
        set_save_step_hook([k, err](int step) { return step == k ? err : 0; });
        HRESULT hr = root->Commit(STGC_DEFAULT);
        // With k past the last step the hook fails nothing and the commit goes through, which ends
        // the loop without the test knowing the number of steps.
        if (hr == S_OK) break;
        EXPECT_EQ(hr, err == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT) << "step " << k;
        EXPECT_TRUE(file_bytes(file) == committed) << "step " << k;
        // A failed commit also has to remove its side file.
        EXPECT_FALSE(fs::exists(dir.path() / ".course.fup.new")) << "step " << k;
        ASSERT_LT(k, 100);
    }
    // Several writes, the flush and the rename were each made to fail.
    EXPECT_GE(k, 7);
    set_save_step_hook(nullptr);
    // Gives up the exclusive hold, so that the check reads what was saved and not the tree in
    // memory.
    root.reset();
    ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, STGM_PRIORITY, nullptr, 0, root.out()), S_OK);
    expect_changed(root.get());
}

TEST_F(Transaction, AKilledCommitLeavesTheLastCommit) {
    for (int k = 1;; ++k) {
        // A new child for each step. The hook is set in the child's memory, so the parent goes on
        // without it.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            IStorage* root = nullptr;
            if (StgOpenStorage(W(file.string()).c_str(), nullptr, kTransacted, nullptr, 0, &root) != S_OK) _exit(3);
            write_stream(root, "Suivi", pattern_bytes(300'000, 4));
            // SIGKILL cannot be caught, so no destructor or clean-up runs, as when a process dies
            // in the middle of a save.
            set_save_step_hook([k](int step) {
                if (step == k) raise(SIGKILL);
                return 0;
            });
            _exit(root->Commit(STGC_DEFAULT) == S_OK ? 0 : 4);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << "step " << k;
            EXPECT_GE(k, 7);
            break;  // k past the last step: the commit went through
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The next round's child opens the same file as a writer, so a killed process must leave
        // neither a lock nor a side file that blocks its successor.
        EXPECT_TRUE(file_bytes(file) == committed) << "killed at step " << k;
        ASSERT_LT(k, 100);
    }
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, STGM_PRIORITY, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(read_stream(root.get(), "Suivi"), pattern_bytes(300'000, 4));
}

TEST_F(Transaction, ASecondProcessIsKeptOutAcrossCommits) {
    // The two processes take turns: the child writes "r" when it is ready and waits, the parent
    // tries its opens and answers "g".
    int to_child[2], to_parent[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(to_parent), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c;
        IStorage* root = nullptr;
        if (StgOpenStorage(W(file.string()).c_str(), nullptr, kTransacted, nullptr, 0, &root) != S_OK) _exit(3);
        // The parent looks in at three points: before a commit, after the first and after the
        // second. Round 2 leaves before writing, so the last text saved is "round 1".
        for (int round = 0; round < 3; ++round) {
            if (write(to_parent[1], "r", 1) != 1 || read(to_child[0], &c, 1) != 1) _exit(5);
            if (round == 2) break;
            write_stream(root, "Exercices", "round " + std::to_string(round));
            if (root->Commit(STGC_DEFAULT) != S_OK) _exit(4);
        }
        // Released by hand, since a raw pointer has no owner and _exit would run no destructor
        // anyway.
        root->Release();
        _exit(0);
    }
    char c;
    for (int round = 0; round < 3; ++round) {
        ASSERT_EQ(read(to_parent[0], &c, 1), 1);
        Ref<IStorage> other;
        // A commit renames a new file into place, so a lock tied to the old one would be lost
        // after round 0. The number is that of STG_E_SHAREVIOLATION.
        EXPECT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, kTransacted, nullptr, 0, other.out()),
                  static_cast<HRESULT>(0x80030020))
            << "after " << round << " commits";
        EXPECT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, STGM_PRIORITY, nullptr, 0, other.out()),
                  STG_E_SHAREVIOLATION);
        ASSERT_EQ(write(to_child[1], "g", 1), 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    Ref<IStorage> root;
    // The child has been waited for, so its hold is gone and the same open that was refused three
    // times must now succeed.
    ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, kTransacted, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(read_stream(root.get(), "Exercices"), "round 1");
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

}  // namespace
}  // namespace kestrova::test
