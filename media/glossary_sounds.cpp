#include "media/glossary_sounds.h"

#include "core/course/glossary.h"
#include "media/word_sound.h"

namespace kestrova {

namespace {
// The glossary hands over the playback rate its speed setting chose; the word
// player takes the setting itself.
int speed_of_rate(int rate) { return rate == 18000 ? 1 : rate == 15000 ? 2 : 0; }
}  // namespace

void InstallGlossarySounds() {
    GlossarySoundSeam seam;
    seam.create = [](const CString& file, DWORD start, DWORD length) {
        return CreateWordSoundFromRange(file, start, start + length);
    };
    seam.play = [](const CString& file, DWORD start, DWORD length, int rate) {
        PlayWordRange(file, start, start + length, speed_of_rate(rate));
    };
    SetGlossarySoundSeam(std::move(seam));
}

}  // namespace kestrova
