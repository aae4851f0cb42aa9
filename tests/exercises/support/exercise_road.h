#pragma once
// What the road tests of the exercises screen share: opening a tab of the
// screen in the running program, the tab shown, its score line and the
// student's tracking file.
#include <fstream>
#include <iterator>
#include <string>

#include "app/main_frame.h"
#include "exercises/exercise_screen.h"
#include "tests/support/program_driver.h"
#include "tests/support/shown_words.h"

namespace kestrova::test {

// The exercise the exercises screen shows, as T; null when another screen
// or another kind of exercise is shown.
template <class T>
T* CurrentExercise(ProgramRun& run) {
    auto* screen = run.top<CExercice>();
    return screen ? dynamic_cast<T*>(screen->GetCurrentExercise()) : nullptr;
}

// The exercises screen opened from the frame, then its tab; false when a
// step does not settle or the screen does not open.
inline bool OpenExerciseTab(ProgramRun& run, UINT tab) {
    run.probe().post_command(ID_FRAME_EXERCISES);
    if (!run.probe().wait_idle() || run.top_screen() != "CExercice") return false;
    run.probe().post_command(tab);
    return run.probe().wait_idle();
}

// The words of an exercise's score line (1295), blanks left out; "?" when
// the tab has none.
inline std::string ScoreLine(CTypeBase* view) {
    const CFenTexte* line = ShownWindow(view->GetTextWindows(), 1295);
    return line ? Squeezed(line) : "?";
}

// The bytes of the first course.fup below the tracking folder, empty none.
inline std::string CourseTrackingFile(ProgramRun& run) {
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("/course.fup")) {
            std::ifstream in(run.writable() / "Tracking" / f, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return std::string();
}

}  // namespace kestrova::test
