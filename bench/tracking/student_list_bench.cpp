// The student list with 100 to 100,000 students: reading the map from
// "SUIVI.SER" and writing both files' bytes from it, a name looked up in
// "LISTE.TXT", and both files rewritten in place through their journal;
// each should cost in proportion to the list. Then a new student's whole
// creation (the list read, checked, rewritten) with lists up to the
// longest the program reads at all. For comparison, the framework's own
// string map, whose 17 buckets make each insertion cost in proportion to
// the list. Files live in a folder of the build tree.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/coll_map.h"
#include "platform/base/message_box.h"
#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/fs/mem_file.h"
#include "platform/registry/profile.h"
#include "platform/storage/safe_save.h"
#include "tracking/student_list.h"
#include "tracking/student_map.h"

namespace {

namespace fs = std::filesystem;

// A folder name of the creation's form and a name for student i.
std::pair<std::string, std::string> Student(long i) {
    std::string folder;
    for (long n = i / 99, k = 0; k < 4; ++k, n /= 26) folder += static_cast<char>('A' + n % 26);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02ld", i % 99);
    return {folder + "_" + digits, "Student " + std::to_string(i)};
}

void Write(const fs::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A users folder of its own (private, as the list asks) holding `count`
// students, made once per size.
struct Users {
    long count;
    fs::path folder;
    std::vector<BYTE> ser, list;

    explicit Users(long n) : count(n) {
        kestrova::set_message_box_hook([](const kestrova::MessageBoxRequest&) { return IDOK; });
        folder = fs::path(KESTROVA_BINARY_DIR) / "bench-work" / ("students-" + std::to_string(count));
        fs::remove_all(folder);
        fs::create_directories(folder);
        ::chmod(folder.c_str(), 0700);
        StudentMap map;
        for (long i = 0; i < count; ++i) {
            const auto [key, name] = Student(i);
            map.SetAt(key.c_str(), name.c_str());
        }
        ser = map.ArchiveBytes();
        list = map.ListText();
        Reset();
    }
    void Reset() const {
        Write(folder / "SUIVI.SER", ser);
        Write(folder / "LISTE.TXT", list);
        fs::remove_all(folder / "NEW_ST00");
    }
    CString Path() const { return CString((folder.string() + "/").c_str()); }
};

const Users& UsersOf(long count) {
    static std::map<long, Users> made;
    auto it = made.find(count);
    if (it == made.end()) it = made.emplace(count, Users(count)).first;
    return it->second;
}

void BM_ReadAndWriteTheMap(benchmark::State& state) {
    const Users& users = UsersOf(state.range(0));
    const auto any = [](const CString&, const CString&) { return true; };
    for (auto _ : state) {
        StudentMap map;
        if (!map.Load(users.ser, any)) state.SkipWithError("the list does not read");
        map.SetAt("NEW_ST00", "New Student");
        benchmark::DoNotOptimize(map.ArchiveBytes().size() + map.ListText().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadAndWriteTheMap)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The lookup's reading of "LISTE.TXT": the last name of the list.
void BM_LookUpTheLastName(benchmark::State& state) {
    const Users& users = UsersOf(state.range(0));
    const std::string last = Student(users.count - 1).second;
    const std::string_view text(reinterpret_cast<const char*>(users.list.data()), users.list.size());
    for (auto _ : state) {
        bool found = false;
        kestrova::for_each_profile_entry(text, "Eleve", [&](std::string_view name, std::string_view) {
            found = kestrova::ini_names_equal(name, last);
            return !found;
        });
        if (!found) state.SkipWithError("not found");
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LookUpTheLastName)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// Both files rewritten in place (a student more), their old bytes first
// through the journal, each flushed to the disk.
void BM_RewriteInPlace(benchmark::State& state) {
    const Users& users = UsersOf(state.range(0));
    StudentMap map;
    map.Load(users.ser, [](const CString&, const CString&) { return true; });
    map.SetAt("NEW_ST00", "New Student");
    const std::vector<BYTE> ser = map.ArchiveBytes(), list = map.ListText();
    for (auto _ : state) {
        state.PauseTiming();
        users.Reset();
        const int serFd = ::open((users.folder / "SUIVI.SER").c_str(), O_RDWR | O_CLOEXEC);
        const int listFd = ::open((users.folder / "LISTE.TXT").c_str(), O_RDWR | O_CLOEXEC);
        const int journal = ::open((users.folder / "SUIVI.OLD").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        state.ResumeTiming();
        if (kestrova::storage::rewrite_in_place(
                journal, {{"SUIVI.SER", serFd, ser, std::nullopt}, {"LISTE.TXT", listFd, list, std::nullopt}},
                64u << 20) != S_OK)
            state.SkipWithError("the rewrite failed");
        state.PauseTiming();
        for (int fd : {serFd, listFd, journal}) ::close(fd);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RewriteInPlace)->RangeMultiplier(10)->Range(100, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The list read into the framework's own map, as the list was read before.
void BM_FrameworkMapRead(benchmark::State& state) {
    const Users& users = UsersOf(state.range(0));
    for (auto _ : state) {
        CMapStringToString map(10);
        CMemFile memory(const_cast<BYTE*>(users.ser.data()), static_cast<UINT>(users.ser.size()));
        CArchive ar(&memory, CArchive::load, 4096);
        SerializeCollection(ar, map);
        benchmark::DoNotOptimize(map.GetCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameworkMapRead)->RangeMultiplier(10)->Range(100, 10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oNSquared);

// "LISTE.TXT", the longer of the two files (name=folder CR LF a line), as
// near the bound as these names come.
long LongestList() {
    const auto [folder, name] = Student(10000);
    return static_cast<long>(StudentList::kMaxListFileBytes / (name.size() + folder.size() + 3)) - 10;
}

// A new student's creation as the name dialog makes it, and a lookup.
void BM_CreateStudent(benchmark::State& state) {
    const Users& users = UsersOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        users.Reset();
        state.ResumeTiming();
        StudentList list(users.Path());
        if (!list.CreateStudent("New Student")) state.SkipWithError("the creation was refused");
    }
    state.counters["list_bytes"] = static_cast<double>(users.list.size());
}
BENCHMARK(BM_CreateStudent)->Arg(100)->Arg(1000)->Arg(10000)->Arg(LongestList())->Unit(benchmark::kMillisecond);

void BM_FindStudent(benchmark::State& state) {
    const Users& users = UsersOf(state.range(0));
    users.Reset();
    const std::string last = Student(users.count - 1).second;
    for (auto _ : state) {
        StudentList list(users.Path());
        if (!list.FindStudent(last.c_str())) state.SkipWithError("not found");
    }
    state.counters["list_bytes"] = static_cast<double>(users.list.size());
}
BENCHMARK(BM_FindStudent)->Arg(100)->Arg(1000)->Arg(10000)->Arg(LongestList())->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
