/*
 * Locates the course folder, reads the video folder's name from its "video.ini", then probes
 * numbered files until one is missing.
 */
#include "core/course/video_exercises.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "platform/base/exceptions.h"
#include "platform/registry/profile.h"

int CountVideoExercises(CString& folder) {
    CString course = g_Parametres.GetMainString(g_CourseConfig.GetIdPrefix() + "Course");
    const CString asked = course;
    if (!g_Parametres.LocateFolder(course)) AfxThrowFileException(CFileException::badPath, -1, asked);

    char value[MAX_PATH + 1] = {};
    GetPrivateProfileStringA("MAIN", "VIDEO", "", value, sizeof value, course + "video.ini");
    CString video(value);
    if (video.IsEmpty() || !g_Parametres.LocateFolder(video)) return 0;
    // Set only once both lookups succeed; a return of 0 above leaves the caller's string as it
    // was.
    folder = video + "Exercice";

    int count = 0;
    for (;;) {
        CString name;
        name.Format("%s\\type8.%03d", folder, count + 1);
        // With 001, 002 and 004 present, the probe for 003 ends the count at 2.
        if (!FileExists(name)) break;
        ++count;
    }
    return count;
}
