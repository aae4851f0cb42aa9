/*
 * Builds paths under two folders fixed at compile time, reads a file whole as bytes, and ties a
 * module handle to a scope. A failed load is kept as a null handle, so get() can return null.
 */
#pragma once
// Paths of the resource libraries the tests read, and a loaded-library
// holder that frees what it loaded.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/resources/library.h"

namespace kestrova::test {

inline std::string fixture_path(const std::string& name) { return std::string(RESOURCE_FIXTURES) + "/" + name; }
inline std::string bundle_path(const std::string& name) { return std::string(BUNDLE_FOLDER) + "/" + name; }

// A file that cannot be opened gives an empty vector, not an error.
inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class Library {
public:
    explicit Library(const std::string& path) : module_(LoadLibraryA(path.c_str())) {}
    ~Library() {
        if (module_) FreeLibrary(module_);
    }
    // A copy would release a single load twice.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

}  // namespace kestrova::test
