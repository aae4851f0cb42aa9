#pragma once
// A fresh folder per test, below the build tree (never the shared /tmp),
// removed with everything in it when the test ends.
#include <filesystem>
#include <string>

namespace kestrova::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder as a string with a trailing '/'.
    std::string str() const { return path_.string() + "/"; }
    // Writes a file below the folder (creating its parents) and returns its path.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;

private:
    std::filesystem::path path_;
};

// Points KESTROVA_HOME at a fresh folder for the life of the object.
class TempHome {
public:
    TempHome();
    ~TempHome();
    const TempFolder& folder() const { return folder_; }

private:
    TempFolder folder_;
    std::string previous_;
    bool had_previous_ = false;
};

}  // namespace kestrova::test
