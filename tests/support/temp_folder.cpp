/*
 * Gives each test its own directory, made by mkdtemp under a common root and deleted with its
 * contents by the destructor. Files are written and read by paths relative to it, as raw bytes.
 * TempHome builds on such a folder: it points an environment variable there and puts the former
 * state back before its folder member is destroyed.
 */
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace kestrova::test {

namespace {
std::filesystem::path test_root() {
    // A variable that is set but empty counts as unset, so the build tree is used.
    if (const char* env = std::getenv("KESTROVA_TEST_TMP"); env && *env) return env;
    return std::filesystem::path(KESTROVA_BINARY_DIR) / "test-tmp";
}
}  // namespace

TempFolder::TempFolder() {
    std::filesystem::path root = test_root();
    std::filesystem::create_directories(root);
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string.
    std::string pattern = (root / "t-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed below " + root.string());
    path_ = pattern;
}

// Every filesystem call here takes an error code, so a failed cleanup doesn't throw out of the
// destructor.
TempFolder::~TempFolder() {
    std::error_code ec;
    // Tests may leave read-only files behind; give the owner write access first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempFolder::write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + p.string());
    return p;
}

// A file that can't be opened yields an empty string, the same as an empty file.
std::string TempFolder::read(const std::string& relative) const {
    std::ifstream in(path_ / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TempHome::TempHome() {
    if (const char* env = std::getenv("KESTROVA_HOME")) {
        previous_ = env;
        had_previous_ = true;
    }
    setenv("KESTROVA_HOME", folder_.path().c_str(), 1);
}

TempHome::~TempHome() {
    // An unset variable and an empty one are told apart by the flag, not by the saved text.
    if (had_previous_) setenv("KESTROVA_HOME", previous_.c_str(), 1);
    else unsetenv("KESTROVA_HOME");
}

}  // namespace kestrova::test
