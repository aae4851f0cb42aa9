#include "media/glossary_sounds.h"

#include "core/course/glossary.h"
#include "media/word_sound.h"

namespace kestrova {

namespace {
// The glossary hands over the playback rate its speed setting chose; the word
// player takes the setting itself.
int speed_of_rate(int rate) { return rate == 18000 ? 1 : rate == 15000 ? 2 : 0; }
}  // namespace

class MediaGlossarySounds : public GlossarySoundHost {
public:
    CSon* CreateRangeSound(const CString& file, DWORD start, DWORD length) override {
        return CreateWordSoundFromRange(file, start, start + length);
    }
    void PlayRange(const CString& file, DWORD start, DWORD length, int rate) override {
        PlayWordRange(file, start, start + length, speed_of_rate(rate));
    }
};

void InstallGlossarySounds() {
    static MediaGlossarySounds host;
    SetGlossarySoundHost(&host);
}

}  // namespace kestrova
