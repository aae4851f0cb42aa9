#pragma once
// What the screens (lessons, exercises, reference) need of the running
// application, reached through this one seam rather than the application's
// header: the course open now and the installed courses, the feedback
// sounds and the tone, the noise measure, the student record and the
// exercise catalogue, and the program's cursors. Start-up installs the
// application's host; the default means "no application": no course, no
// records, nothing played, and slots of its own for the states a lone
// screen keeps (the cursor mode, full-screen video).
#include "platform/ui/ui_types.h"

class CBaseCours;
class CBruit;
class CCoursLst;
class CExos;
class CListeExercice;
class CResumeCours;
class CSuiviEleve;

namespace kestrova::session {

class SessionHost {
public:
    virtual ~SessionHost() = default;

    // The course file open now, and the language course read beside it.
    virtual CBaseCours* CurrentCourseFile() { return nullptr; }
    virtual CBaseCours* LanguageCourse() { return nullptr; }
    // The installed courses and the one chosen; null: no application.
    virtual CCoursLst* Courses() { return nullptr; }
    virtual CResumeCours* CurrentCourse() { return nullptr; }
    virtual void SetCurrentCourse(CResumeCours*) {}
    // Reads the installed courses again.
    virtual void LoadCourses() {}
    // Opens the chosen course and its tracking (a course switch's worker
    // runs these; a failure throws).
    virtual void ChooseCourse(HWND) {}
    virtual void OpenCourseTracking() {}

    // The feedback and intro sounds, the noise measure, the student record
    // and the exercise catalogue; null when there are none.
    virtual CExos* Exos() { return nullptr; }
    virtual CBruit* Noise() { return nullptr; }
    virtual CSuiviEleve* StudentRecord() { return nullptr; }
    virtual CListeExercice* ExerciseCatalogue() { return nullptr; }
    // The tone before a recording: 0 plays and waits, 1 plays and returns,
    // 2 releases the sound.
    virtual void PlayTone(int) {}

    // The screens' shared cursor mode (cursor_mode.h) and whether video
    // plays full screen: the application's fields, else the default's own.
    virtual int& CursorKind() { return m_cursorKind; }
    virtual BYTE& FullScreenVideo() { return m_fullScreenVideo; }
    // The program's hand and the left-right arrow start-up loaded; null:
    // the cursor handler loads its own.
    virtual HCURSOR ProgramCursor() { return nullptr; }
    virtual HCURSOR ResizeCursor() { return nullptr; }

private:
    int m_cursorKind = 0;
    BYTE m_fullScreenVideo = 0;
};

// The installed host, or the default one; never null.
SessionHost& GetSessionHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetSessionHost(SessionHost* host);

}  // namespace kestrova::session
