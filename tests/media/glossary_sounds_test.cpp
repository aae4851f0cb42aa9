#include "media/glossary_sounds.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/course/glossary.h"
#include "media/son.h"
#include "tests/core/course/glossary_fixture.h"
#include "tests/platform/media/audio_fixture.h"

namespace kestrova::test {
namespace {

using GlossarySoundsTest = AudioTest;

// A glossary word's record offsets count from the first byte of "Tout.wav"
// (44-byte header here), so the sound the glossary builds starts at sample
// (start - 44) / 2 and plays exactly the word's samples.
TEST_F(GlossarySoundsTest, AWordPlaysItsOwnSamplesOfToutWav) {
    auto samples = ramp(800);
    GlossaryFiles files;
    const int hello = files.word("hello", 44 + 2 * 100, 44 + 2 * 250, 4);
    const int silent = files.word("quiet", 44 + 2 * 300, 44 + 2 * 300, 4);
    files.letter('h', 0);
    for (auto [ext, bytes] : {std::pair{".txt", &files.txt}, {".wrd", &files.wrd}, {".mot", &files.mot},
                              {".sup", &files.sup}, {".idx", &files.idx}})
        folder.write("Glossary/Default" + std::string(ext), *bytes);
    write_wave("Glossary/Tout.wav", samples);
    folder.write("Glossary/Tout.ctx", "ctx1ctx2");

    InstallGlossarySounds();
    CGlossaire glossary;
    ASSERT_EQ(glossary.Load(CString(folder.str().c_str()), "FRA", 0), 1);

    std::unique_ptr<CSon> sound(glossary.CreateWordSound(hello));
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->m_nRangeStart, 100u);
    EXPECT_EQ(sound->m_nRangeLength, 150u);
    EXPECT_EQ(glossary.CreateWordSound(silent), nullptr);

    EXPECT_EQ(glossary.PlayWord(hello), 1);
    EXPECT_EQ(output(), std::vector<int16_t>(samples.begin() + 100, samples.begin() + 250));
    EXPECT_EQ(glossary.PlayWord(silent), 0);
}

}  // namespace
}  // namespace kestrova::test
