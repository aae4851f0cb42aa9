// kestrova-kit: writes the sample course root and the program folder from
// sample/, seeds a user's settings hive for demos and end-to-end tests, and
// writes the source of a library without the program's added texts.
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/registry/app_profile.h"
#include "tools/kit/kit_build.h"
#include "tools/kit/library_source.h"
#include "tools/kit/output_files.h"

namespace {

// The bad-argument exits return this code 2, which tells a mistyped command line apart from a job
// that ran and failed with 1.
int usage() {
    std::fprintf(stderr,
                 "usage: kestrova-kit build <sample folder> <course root> <program folder> <speech cache> "
                 "[--require-languages]\n"
                 "       kestrova-kit seed-hive <home> <course root> [<interface language, ANG or FRA>]\n"
                 "       kestrova-kit without-added-texts <library source> <output source>\n");
    return 2;
}

}  // namespace

// The argument count is tested before argv[1] is compared, so a bare call never reads a missing
// argument. A known job word with the wrong number of arguments matches no branch and ends at the
// usage text.
int main(int argc, char** argv) {
    try {
        if (argc >= 6 && std::strcmp(argv[1], "build") == 0) {
            // Filled by position: sample, courses, bundle, cache. All four are paths, so a changed
            // field order in BuildPaths would still compile and send output to the wrong folder.
            kestrova::kit::BuildPaths paths{argv[2], argv[3], argv[4], argv[5]};
            // The options are checked before the build starts, so a mistyped one writes nothing.
            for (int i = 6; i < argc; ++i) {
                if (std::strcmp(argv[i], "--require-languages") == 0) paths.require_languages = true;
                else return usage();
            }
            const auto report = kestrova::kit::build_sample(paths);
            std::printf("kestrova-kit: sample written (speech: %d made, %d from the cache)\n", report.speech_generated,
                        report.speech_reused);
            return 0;
        }
        if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "seed-hive") == 0) {
            kestrova::kit::seed_hive(argv[2], argv[3]);
            // By now the hive is seeded, so a failure here returns 1 but leaves that hive in
            // place.
            if (argc == 5 && !kestrova::profile_write_string("Ver40\\MAIN", "StudentLang", argv[4])) {
                std::fprintf(stderr, "kestrova-kit: cannot write the interface language\n");
                return 1;
            }
            return 0;
        }
        if (argc == 4 && std::strcmp(argv[1], "without-added-texts") == 0) {
            // An empty file still yields a value and gives an empty output; only a failed read
            // throws. The bytes must outlive the view made over them below.
            const auto source = kestrova::kit::read_bytes(argv[2]);
            if (!source) throw std::runtime_error(std::string("cannot read ") + argv[2]);
            kestrova::kit::write_output(argv[3], kestrova::kit::without_added_texts(
                                                     std::string_view(reinterpret_cast<const char*>(source->data()),
                                                                      source->size())));
            return 0;
        }
        return usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrova-kit: %s\n", e.what());
        return 1;
    }
}
