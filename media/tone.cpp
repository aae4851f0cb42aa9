#include "media/tone.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "media/son.h"

namespace {
// The tone of the configuration folder and whether it may still be found.
CSon* g_pTone = nullptr;
BOOL g_bToneAvailable = TRUE;
}  // namespace

void PlayTone(int mode) {
    if (!g_Parametres.ToneEnable || !g_bToneAvailable || mode == 2) {
        delete g_pTone;
        g_pTone = nullptr;
        return;
    }
    if (!g_pTone) {
        const CString path = CString(g_CourseConfig.GetFolder()) + "tone.wav";
        if (FileExists(path)) g_pTone = new CSon(path, 0, 2);
        if (!g_pTone) {
            g_bToneAvailable = FALSE;
            return;
        }
    }
    g_pTone->Play(0, 0.0, 1.0, mode == 0);
}
