#pragma once
// What the display kit asks of the application: whether a course is current
// and its title, whether several installed courses have a home picture,
// whether the course has a usable video folder. The application installs
// its host at start-up (before any screen exists); until then, and in tests
// that install none, the default answers "no course, nothing installed".
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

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
};

// The installed host, or the default one; never null.
DisplayHost& GetDisplayHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetDisplayHost(DisplayHost* host);
