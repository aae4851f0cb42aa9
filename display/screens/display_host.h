#pragma once
// What the display kit asks of the application: whether a course is current
// and its title, whether several installed courses have a home picture,
// whether the course has a usable video folder. The application installs
// its host at start-up (before any screen exists); until then, and in tests
// that install none, the default answers "no course, nothing installed".
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CContexte;

class DisplayHost {
public:
    virtual ~DisplayHost() = default;

    // CurrentCourse is set.
    virtual BOOL HasCurrentCourse() { return FALSE; }
    // CResumeCours::GetTitle of CurrentCourse; "" without a course.
    virtual CString GetCurrentCourseTitle() { return CString(); }
    // At least two installed courses have a home picture.
    virtual BOOL HasSeveralHomeImages() { return FALSE; }
    // The current course has a usable video folder.
    virtual BOOL HasVideo() { return FALSE; }

    // Dialogs and menus.
    // CPravettoApp::StopSplash: the splash closes (and is no longer wanted)
    // while a system dialog exists.
    virtual void StopSplash() {}
    // CPravettoApp::StartSplash: with FALSE the splash comes back only when
    // it was marked wanted meanwhile.
    virtual void StartSplash(BOOL wanted) { (void)wanted; }
    // The character set of the current course's language (0 without one).
    virtual BYTE GetCourseCharset() { return 0; }
    // The current course has an exercise catalogue (its media probed).
    virtual BOOL IsCatalogueLoaded() { return FALSE; }
    // CListeExercice::CountExercises with the settings' recognition switch.
    virtual int CountExercises(int state, int type, const CContexte* context, BOOL useHighest) {
        (void)state, (void)type, (void)context, (void)useHighest;
        return 0;
    }
    // The number of words of the course's glossary.
    virtual int GetGlossaryWordCount() { return 0; }
};

// The installed host, or the default one; never null.
DisplayHost& GetDisplayHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetDisplayHost(DisplayHost* host);
