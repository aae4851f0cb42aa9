// Arbitrary bytes as an exercise file, loaded as a hidden word, a
// dictation's sentences, a gap filling and a picture and word, then played
// a little: whatever loads must play without reading past its texts. The
// loaders read the bytes in memory; the dictation's sounds are looked for in
// a real (empty) course folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

#include "core/course/exercise_catalogue.h"
#include "exercises/dictation_sentence.h"
#include "exercises/exercise_files.h"
#include "exercises/gap_filling_rules.h"
#include "exercises/hidden_word_rules.h"
#include "exercises/picture_word_rules.h"
#include "platform/base/crt_rand.h"
#include "platform/base/message_box.h"

namespace {

const std::string& fuzz_folder() {
    static const std::string path = [] {
        const std::filesystem::path folder =
            std::filesystem::path(KESTROVA_BINARY_DIR) / "fuzz-tmp" / ("exercises-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        kestrova::set_message_box_hook([](const kestrova::MessageBoxRequest&) { return IDOK; });
        return folder.string() + "/";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CString file = (fuzz_folder() + "Type.001").c_str();
    const ScopedIniBytes bytes(file, std::string_view(reinterpret_cast<const char*>(data), size));
    exo::LoadFailure failure;

    exo::HiddenWordFile hidden;
    if (exo::LoadHiddenWordFile(file, hidden, failure)) {
        exo::HiddenWordGame game;
        game.Start(hidden);
        for (int k = 0; k < game.KeyCount(); ++k) game.PlayKey(k);
        (void)game.TimeAllowance();
    }

    for (int n = 1; n <= 6; ++n) {
        CString key;
        key.Format("PART%d", n);
        CUneDictee sentence;
        if (!sentence.Load(ReadIniString(file, "Type5", key), file, key, fuzz_folder().c_str(), nullptr)) continue;
        for (INT_PTR j = 0; j < sentence.m_lines.GetSize(); ++j) {
            (void)sentence.CheckAnswer(sentence.m_lines[j] + "x", CUneDictee::kLenient, TRUE);
            (void)sentence.CheckAnswer(sentence.m_lines[j], CUneDictee::kStrict, TRUE);
        }
    }

    crt_srand(1);
    exo::GapFillingFile gap;
    (void)exo::LoadGapFillingFile(file, gap, failure);
    for (int mode = 0; mode < 3; ++mode) {
        exo::PictureWordFile picture;
        (void)exo::LoadPictureWordFile(file, mode, 4, mode == 2, picture, failure);
    }
    return 0;
}
