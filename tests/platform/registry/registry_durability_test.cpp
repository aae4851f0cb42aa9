// What survives on disk: a damaged hive is set aside and reported, a process
// killed while saving leaves a whole hive, and other processes' saves are seen.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry/hive.h"
#include "tests/platform/registry/registry_fixture.h"

namespace kestrova::test {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

class RegistryDurabilityTest : public RegistryTest {
protected:
    std::string saved_hive() {
        HKEY key = create(HKEY_CURRENT_USER, "Software\\Kept");
        set_string(key, "Name", "value");
        RegCloseKey(key);
        registry_reset_for_tests();
        return read_file(hive_path());
    }
};

TEST_F(RegistryDurabilityTest, ADamagedHiveIsSetAsideAndReported) {
    std::string good = saved_hive();
    std::string flipped = good;
    flipped[flipped.size() - 3] ^= 0x40;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"garbage", "not a hive at all"},
        {"truncated", good.substr(0, good.size() - 1)},
        {"a changed byte", flipped},
        {"bytes appended", good + "x"},
        {"empty", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        write_file(hive_path(), c.bytes);
        registry_reset_for_tests();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kept", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
        EXPECT_NE(registry_load_problem(), "");
        // The damaged bytes are kept under a new name, never overwritten.
        std::string aside = hive_path() + ".damaged-" + std::to_string(n);
        EXPECT_EQ(read_file(aside), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(hive_path()));
        // The registry works again and its next save is a good hive.
        key = create(HKEY_CURRENT_USER, "After");
        RegCloseKey(key);
        registry_reset_for_tests();
        EXPECT_EQ(registry_load_problem(), "");
        EXPECT_EQ(read_file(aside), c.bytes);
    }
}

TEST_F(RegistryDurabilityTest, TheReaderRejectsTreesOutOfShape) {
    registry::Hive hive;
    registry::Key a, b;
    a.name = "B";
    b.name = "a";
    hive.current_user.subkeys = {a, b};  // out of order
    std::string error;
    EXPECT_FALSE(registry::decode_hive(registry::encode_hive(hive), hive, error));
    EXPECT_NE(error, "");
    hive.current_user.subkeys = {b, b};  // duplicated
    EXPECT_FALSE(registry::decode_hive(registry::encode_hive(hive), hive, error));
    hive.current_user.subkeys = {b, a};
    registry::Value v{"X", REG_SZ, {'1', 0}};
    hive.current_user.values = {v, v};
    EXPECT_FALSE(registry::decode_hive(registry::encode_hive(hive), hive, error));
    hive.current_user.values = {v};
    registry::Hive back;
    ASSERT_TRUE(registry::decode_hive(registry::encode_hive(hive), back, error)) << error;
    EXPECT_EQ(back.current_user.subkeys.size(), 2u);
    EXPECT_EQ(back.current_user.values[0].data, v.data);
}

constexpr size_t kBlobSize = 48 * 1024;

// The value the child saves: its counter, then a blob made from the counter,
// so a half-written save cannot pass for a whole one.
std::vector<BYTE> value_for(DWORD counter) {
    std::vector<BYTE> data(4 + kBlobSize);
    std::memcpy(data.data(), &counter, 4);
    for (size_t i = 4; i < data.size(); ++i) data[i] = static_cast<BYTE>((counter * 131 + i * 7) >> 3);
    return data;
}

// Runs in the forked child: counts up from what the hive holds, saving each
// new value and reporting it once the call has returned.
[[noreturn]] void save_forever(int report_fd) {
    registry_reset_for_tests();
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Loop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        _exit(2);
    DWORD counter = 0;
    std::vector<BYTE> data(4 + kBlobSize);
    DWORD size = static_cast<DWORD>(data.size());
    if (RegQueryValueExA(key, "Counter", nullptr, nullptr, data.data(), &size) == ERROR_SUCCESS)
        std::memcpy(&counter, data.data(), 4);
    for (;;) {
        data = value_for(++counter);
        if (RegSetValueExA(key, "Counter", 0, REG_BINARY, data.data(), static_cast<DWORD>(data.size())) !=
            ERROR_SUCCESS)
            _exit(3);
        if (write(report_fd, &counter, sizeof counter) != sizeof counter) _exit(4);
    }
}

TEST_F(RegistryDurabilityTest, KilledWhileSavingLeavesTheOldOrTheNewHive) {
    saved_hive();  // the folder and a first hive exist before the children run
    std::mt19937 random(12345);
    // As many kills as it takes to land in every part of a save, however
    // long each run takes on a loaded machine.
    constexpr int kRuns = 120;
    DWORD last_saved = 0;
    int runs = 0, saves_seen = 0;
    for (; runs < kRuns; ++runs) {
        int pipe_fds[2];
        ASSERT_EQ(pipe(pipe_fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipe_fds[0]);
            save_forever(pipe_fds[1]);
        }
        close(pipe_fds[1]);
        DWORD reported = 0, c = 0;
        // Most runs let the child finish one save first, so the kill lands in
        // the middle of the loop however slow the machine; every fourth run
        // kills at any moment from the start, the first save included.
        if (runs % 4 != 0 && read(pipe_fds[0], &c, sizeof c) == sizeof c) reported = c;
        usleep(std::uniform_int_distribution<int>(0, runs % 4 != 0 ? 20000 : 40000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself with " << WEXITSTATUS(status);
        while (read(pipe_fds[0], &c, sizeof c) == sizeof c) reported = c;
        close(pipe_fds[0]);
        if (reported) {
            last_saved = reported;
            ++saves_seen;
        }

        registry_reset_for_tests();
        ASSERT_EQ(registry_load_problem(), "") << "run " << runs;
        HKEY key = nullptr;
        std::vector<BYTE> data(4 + kBlobSize);
        DWORD size = static_cast<DWORD>(data.size());
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Loop", 0, KEY_READ, &key) != ERROR_SUCCESS ||
            RegQueryValueExA(key, "Counter", nullptr, nullptr, data.data(), &size) != ERROR_SUCCESS) {
            ASSERT_EQ(last_saved, 0u) << "run " << runs << ": a saved value is lost";
            RegCloseKey(key);
            continue;
        }
        RegCloseKey(key);
        DWORD counter = 0;
        std::memcpy(&counter, data.data(), 4);
        ASSERT_EQ(size, data.size());
        ASSERT_TRUE(data == value_for(counter)) << "run " << runs << ": value " << counter << " is not whole";
        // The last value reported saved, or the next one that was on its way.
        ASSERT_TRUE(counter == last_saved || counter == last_saved + 1)
            << "run " << runs << ": hive has " << counter << ", last saved " << last_saved;
        last_saved = counter;
    }
    // Three runs in four waited for a save before the kill.
    EXPECT_GE(saves_seen, kRuns * 3 / 4);
}

TEST_F(RegistryDurabilityTest, ASaveByAnotherProcessIsSeenAndKept) {
    HKEY key = create(HKEY_CURRENT_USER, "Shared");
    set_string(key, "Mine", "1");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        registry_reset_for_tests();
        HKEY k = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr))
            _exit(1);
        BYTE v[] = "2";
        _exit(RegSetValueExA(k, "Theirs", 0, REG_SZ, v, 2) == ERROR_SUCCESS ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Our handle still works, and our next save keeps their value.
    EXPECT_EQ(query(key, "Theirs"), std::string("2", 2));
    set_string(key, "Mine", "3");
    RegCloseKey(key);
    registry_reset_for_tests();
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Shared", 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(query(key, "Theirs"), std::string("2", 2));
    EXPECT_EQ(query(key, "Mine"), std::string("3", 2));
    RegCloseKey(key);
}

}  // namespace
}  // namespace kestrova::test
