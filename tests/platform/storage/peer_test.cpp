// Compound files checked against readers and writers no one here wrote:
// libgsf's gsf tool and python3-olefile read what we write, and we read
// what `gsf createole` makes from folder trees.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/storage/compound_reader.h"
#include "platform/storage/compound_writer.h"
#include "tests/platform/storage/storage_test_util.h"
#include "tests/support/temp_folder.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;  // path -> bytes, or "<storage>"

// STGM_CREATE replaces an element or file that already has the name.
constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
const char* const kPython = "/usr/bin/python3";

// Nothing inside s is escaped, so it must not contain a single quote itself.
std::string quote(const std::string& s) { return "'" + s + "'"; }

// The shell's exit status is 0 when it finds the command; the tests that need it are skipped
// otherwise.
bool have_gsf() { return std::system("command -v gsf >/dev/null 2>&1") == 0; }
// A Python module cannot be looked up on the path like a command, so the interpreter is started
// and asked to import it.
bool have_olefile() {
    return std::system((std::string(kPython) + " -c 'import olefile' >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; its standard output, and whether it succeeded.
bool run(const std::string& cmd, std::string* out = nullptr) {
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[65536];
    // Appending by count keeps zero bytes, which stream contents sent to standard output may
    // include. Reading to the end before pclose() keeps the command from blocking on a full pipe.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    int rc = pclose(p);
    // The output is handed over even when the command fails; the return value alone tells success.
    if (out) *out = std::move(text);
    return rc == 0;
}

// A file that cannot be opened reads as empty.
std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder tree below `root` in the same form.
Tree folder_tree(const fs::path& root) {
    Tree t;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // generic_string() separates with '/' on any platform, which is how the keys of a Tree are
        // written.
        std::string rel = fs::relative(e.path(), root).generic_string();
        t[rel] = e.is_directory() ? "<storage>" : read_file(e.path());
    }
    return t;
}

// What we read from a compound file, walking it with EnumElements.
void storage_tree(IStorage* stg, const std::string& prefix, Tree& t) {
    Ref<IEnumSTATSTG> e;
    // ASSERT_EQ needs a function returning void, so the result goes out through t. It leaves this
    // call alone: after a failure in a nested storage, the outer levels carry on.
    ASSERT_EQ(stg->EnumElements(0, nullptr, 0, e.out()), S_OK);
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
        std::string name = narrow(st.pwcsName);
        // Next() hands over the name's memory, which is freed once the name has been copied.
        CoTaskMemFree(st.pwcsName);
        if (st.type == STGTY_STORAGE) {
            t[prefix + name] = "<storage>";
            Ref<IStorage> sub;
            ASSERT_EQ(stg->OpenStorage(W(name).c_str(), nullptr, STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.out()), S_OK);
            storage_tree(sub.get(), prefix + name + "/", t);
        } else {
            std::string bytes = read_stream(stg, name);
            // The size given in the listing and the bytes actually read come by different routes
            // and must agree.
            EXPECT_EQ(bytes.size(), st.cbSize.QuadPart) << name;
            t[prefix + name] = bytes;
        }
    }
}

void write_tree(IStorage* root, const Tree& t) {
    // Created storages stay open until the function returns, because later paths look up their
    // parent here.
    std::map<std::string, Ref<IStorage>> storages;
    for (const auto& [path, bytes] : t) {  // a map: parents come before children
        size_t slash = path.rfind('/');
        // "Lessons/L01/Text" is created as "Text" in the storage kept under "Lessons/L01". at()
        // throws if a tree names a child without listing its parent as a storage.
        IStorage* parent = slash == std::string::npos ? root : storages.at(path.substr(0, slash)).get();
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        if (bytes == "<storage>") {
            ASSERT_EQ(parent->CreateStorage(W(name).c_str(), kCreate, 0, 0, storages[path].out()), S_OK);
        } else {
            ASSERT_EQ(write_stream(parent, name, bytes), S_OK) << path;
        }
    }
}

// A tree with storages nested three deep, empty, small, cut-off-sized and
// large streams, and one large enough to need more than 109 FAT sectors.
Tree sample_tree() {
    Tree t;
    t["Lessons"] = "<storage>";
    t["Lessons/L01"] = "<storage>";
    t["Lessons/L01/Text"] = "Bonjour";
    t["Lessons/L02"] = "<storage>";
    t["Lessons/L02/Deep"] = "<storage>";
    t["Lessons/L02/Deep/Leaf"] = pattern_bytes(700, 1);
    t["Lessons/L02/Empty"] = "";
    t["Big"] = pattern_bytes(10000, 2);
    t["Edge4095"] = pattern_bytes(4095, 3);
    t["Edge4096"] = pattern_bytes(4096, 4);
    // 7,400,000 bytes take 14,454 sectors, and at 128 to a FAT sector that is at least 113 FAT
    // sectors.
    t["Huge"] = pattern_bytes(7'400'000, 5);
    // Lengths run from 0 for Item0 to 888 for Item24. With the five other names, the root gets 30
    // children, enough for a sibling tree several levels deep.
    for (int i = 0; i < 25; ++i) t["Item" + std::to_string(i)] = pattern_bytes(37 * i, 10 + i);
    return t;
}

class Peer : public ::testing::Test {
protected:
    fs::path write_sample(const Tree& t) {
        fs::path file = dir.path() / "ours.cfb";
        // The root is released when the function returns, after the commit, so the file is closed
        // on our side before another program opens it.
        Ref<IStorage> root;
        EXPECT_EQ(StgCreateDocfile(W(file.string()).c_str(), kCreate, 0, root.out()), S_OK);
        write_tree(root.get(), t);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        return file;
    }
    // Each test has a folder of its own, which also takes the dumps and rewritten files.
    TempFolder dir;
};

TEST_F(Peer, GsfListsAndReadsWhatWeWrite) {
    if (!have_gsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    Tree t = sample_tree();
    fs::path file = write_sample(t);
    std::string listing;
    ASSERT_TRUE(run("gsf list " + quote(file.string()), &listing));
    // Lines: "d <size> <path>" or "f [<time>] <size> <path>"; the root is "*root*".
    Tree listed;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        // Splitting at blanks works because no name in the sample tree contains one.
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string x; words >> x;) w.push_back(x);
        if (w.size() < 3 || (w[0] != "d" && w[0] != "f") || w.back() == "*root*") continue;
        // Counting from the end copes with the optional time: the path is last and the size just
        // before it, so "f 10000 Big" gives "10000" under "Big".
        listed[w.back()] = w[0] == "d" ? "<storage>" : w[w.size() - 2];
    }
    Tree want;
    // The listing shows sizes and not contents, so the expected tree is reduced to sizes as well;
    // contents are compared one by one below.
    for (const auto& [path, bytes] : t) want[path] = bytes == "<storage>" ? bytes : std::to_string(bytes.size());
    EXPECT_EQ(listed, want);
    for (const auto& [path, bytes] : t) {
        if (bytes == "<storage>") continue;
        std::string got;
        ASSERT_TRUE(run("gsf cat " + quote(file.string()) + " " + quote(path), &got)) << path;
        // The message gives the length in place of the bytes, which would run to millions for
        // "Huge".
        EXPECT_TRUE(got == bytes) << path << ": " << got.size() << " bytes";
    }
}

TEST_F(Peer, OlefileReadsWhatWeWrite) {
    if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
    Tree t = sample_tree();
    fs::path file = write_sample(t);
    fs::path out = dir.path() / "dump";
    // The source folder comes from the build, so the script is found whatever folder the test runs
    // in.
    std::string script = std::string(KESTROVA_SOURCE_DIR) + "/tests/platform/storage/olefile_dump.py";
    ASSERT_TRUE(run(std::string(kPython) + " " + quote(script) + " " + quote(file.string()) + " " + quote(out.string())));
    // An empty stream is dumped as an empty file; compare everything.
    Tree got = folder_tree(out);
    // The count is checked first because got[path] adds an empty entry for a missing path, and
    // that would pass for an empty stream.
    ASSERT_EQ(got.size(), t.size());
    for (const auto& [path, bytes] : t) EXPECT_TRUE(got[path] == bytes) << path;
}

// Our reader's version 4 support is checked on a version 4 layout that
// olefile agrees with.
TEST_F(Peer, OlefileReadsOurVersionFourLayout) {
    if (!have_olefile()) GTEST_SKIP() << "python3-olefile is not installed";
    Tree t = sample_tree();
    // With 4096-byte sectors this stream would need just two FAT sectors, so it would not reach
    // the DIFAT here.
    t.erase("Huge");
    std::string v3 = read_file(write_sample(t));
    auto parsed = storage::read_compound_file(reinterpret_cast<const BYTE*>(v3.data()), v3.size());
    ASSERT_EQ(parsed.hr, S_OK);
    // The tree parsed from the version 3 file is written out again with a sector shift of 12, so
    // both layouts carry the same content.
    std::vector<BYTE> v4 = storage::write_compound_file(*parsed.root, 12);
    fs::path file = dir.path() / "v4.cfb";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the script opens it.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(v4.data()), static_cast<std::streamsize>(v4.size()));
    fs::path out = dir.path() / "dump4";
    std::string script = std::string(KESTROVA_SOURCE_DIR) + "/tests/platform/storage/olefile_dump.py";
    ASSERT_TRUE(run(std::string(kPython) + " " + quote(script) + " " + quote(file.string()) + " " + quote(out.string())));
    EXPECT_TRUE(folder_tree(out) == t);
    Ref<IStorage> root;
    ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, STGM_PRIORITY, nullptr, 0, root.out()), S_OK);
    Tree got;
    // The same file is then read back through our own interfaces; with olefile's dump also equal
    // to t, both readers agree on the layout.
    storage_tree(root.get(), "", got);
    EXPECT_TRUE(got == t);
}

TEST_F(Peer, WeReadWhatGsfCreateoleMakes) {
    if (!have_gsf()) GTEST_SKIP() << "gsf (libgsf-bin) is not installed";
    struct Shape {
        const char* what;
        Tree tree;
    };
    Tree many;
    // 101 is prime, so the 60 names differ, and they come in scrambled order: f0, f37, f74, f10.
    // Lengths go from 0 to 649 bytes.
    for (int i = 0; i < 60; ++i) many["f" + std::to_string(i * 37 % 101)] = pattern_bytes(i * 11, i);
    Shape shapes[] = {
        {"flat", {{"one", "1"}, {"two", pattern_bytes(5000, 1)}, {"empty", ""}}},
        {"nested", {{"a", "<storage>"}, {"a/b", "<storage>"}, {"a/b/c", "<storage>"},
                    {"a/b/c/leaf", pattern_bytes(100, 2)}, {"a/side", pattern_bytes(4096, 3)},
                    {"a/b/edge", pattern_bytes(4095, 4)}}},
        {"empty folder", {{"hollow", "<storage>"}, {"x", "x"}}},
        {"large", {{"big", pattern_bytes(300'000, 5)}, {"small", pattern_bytes(64, 6)}}},
        {"many names", many},
    };
    for (const Shape& s : shapes) {
        // A fresh source folder for each shape, so no files of the one before are left in it.
        TempFolder src;
        for (const auto& [path, bytes] : s.tree) {
            // The map lists a folder before what lies in it, so the folder exists when its files
            // are written.
            if (bytes == "<storage>") fs::create_directories(src.path() / path);
            else src.write(path, bytes);
        }
        std::string top;
        for (const auto& [path, bytes] : s.tree) {
            // Only names without a slash are passed on; gsf goes into the folders itself, and
            // naming nested paths too would add them a second time.
            if (path.find('/') == std::string::npos) top += " " + quote(path);
        }
        fs::path file = dir.path() / "theirs.cfb";
        // The shapes share one output name, so the file of the round before is removed. Nothing
        // happens if there is none.
        fs::remove(file);
        // gsf is run from inside the source folder so that it gets names relative to it, which
        // match the keys of the tree.
        ASSERT_TRUE(run("cd " + quote(src.path().string()) + " && gsf createole " + quote(file.string()) + top +
                        " >/dev/null 2>&1"))
            << s.what;
        Ref<IStorage> root;
        ASSERT_EQ(StgOpenStorage(W(file.string()).c_str(), nullptr, STGM_PRIORITY, nullptr, 0, root.out()), S_OK)
            << s.what;
        Tree got;
        storage_tree(root.get(), "", got);
        // Extra elements show up here alone, since the loop below looks only at expected paths.
        EXPECT_EQ(got.size(), s.tree.size()) << s.what;
        for (const auto& [path, bytes] : s.tree) EXPECT_TRUE(got[path] == bytes) << s.what << ": " << path;
    }
}

}  // namespace
}  // namespace kestrova::test
