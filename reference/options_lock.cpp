/*
 * Reads both sources of the lock afresh on each call; either suffices.
 */
#include "reference/options_lock.h"

#include "core/config/course_config.h"
#include "core/config/settings.h"

BOOL IsOptionsLocked() {
    return g_CourseConfig.AreOptionsFixed() || g_Parametres.GetProfileInt("PRO", "IsFixOptions", 0) != 0;
}
