// The whole sample, written twice from the same sources, is the same bytes;
// a rebuild speaks nothing again.
#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_folder.h"
#include "tests/tools/kit/sample_build.h"
#include "tools/kit/kit_build.h"
#include "tools/kit/output_files.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;

// Keys are paths relative to `top`, so trees built in different folders can be compared. Only
// regular files are entered; an empty directory leaves no trace.
std::map<std::string, std::vector<uint8_t>> tree(const fs::path& top) {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& e : fs::recursive_directory_iterator(top))
        if (e.is_regular_file()) files[fs::relative(e.path(), top).string()] = *read_bytes(e.path());
    return files;
}

TEST(BuildSampleTest, TwoRunsWriteTheSameBytes) {
    test::TempFolder first, second;
    build_sample(sample_paths_in(first));
    // The second build goes to another folder, so its speech cannot come from the first folder's
    // output; the count of 0 shows that none was generated for it.
    const BuildReport again = build_sample(sample_paths_in(second));
    EXPECT_EQ(again.speech_generated, 0);
    const auto a = tree(first.path()), b = tree(second.path());
    // Equal counts, together with every name of `a` being found in `b`, mean that the two sets of
    // names are the same.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, bytes] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        // Compared inside EXPECT_TRUE so that a failure prints the name and not the whole
        // contents.
        EXPECT_TRUE(it->second == bytes) << name << " differs";
    }
    // Two trees lacking the same file would still be equal, so names are also checked. Looking in
    // `a` is enough after the comparison above.
    for (const char* must : {"courses/Configur.cfg", "courses/Cred_ANG.txt", "courses/ANG10001/cours.qv",
                             "courses/ANG10001/FRA.QV", "courses/ANG10001/LOCU/00111.WAV",
                             "courses/ANG10001/ASR32.RES", "courses/ANG10001/Glossary/Tout.ctx",
                             "courses/ANG10001/EXERCICE/Type11.cfg", "courses/ANG10001/video.ini", "courses/ANG10001/FILM/001.avi", "courses/ANG10001/FILM/001.mpg", "courses/ANG10001/FILM/001.txt", "courses/ANG10001/FILM/001FRA.txt", "courses/ANG10001/IMAGE/L06B01.BMP", "courses/ANG10001/FILM/Exercice/type8.011", "courses/ANG10001/VIDEO/015.AVI", "courses/ANG10001/IMAGE/L10B02.BMP", "courses/ANG10002/IMAGE/L06B01.BMP", "courses/ANG10002/cours.qv",
                             "bundle/palette.bmp", "bundle/palacc.bmp", "bundle/Configur.cfg", "bundle/tone.wav",
                             "bundle/GOOD1.WAV", "bundle/BAD1.WAV", "bundle/PENDU1.WAV", "bundle/INTRO.wav",
                             "bundle/INTRO1.WAV"})
        EXPECT_TRUE(a.count(must)) << must;
}

TEST(BuildSampleTest, MissingLanguageLibrariesAreReported) {
    test::TempFolder out;
    BuildPaths paths = sample_paths_in(out);
    // Turns the absent library into an error, whose message has to name the file.
    paths.require_languages = true;
    try {
        build_sample(paths);
        ADD_FAILURE() << "built without ANG40.LAN";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("ANG40.LAN"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace kestrova::kit
