#pragma once
// The video questions (frame command 3902) in the road tests: the program
// started on them.
#include <gtest/gtest.h>

#include <string>

#include "lessons/video_exercise.h"
#include "tests/support/program_driver.h"
#include "tests/support/screen_labels.h"

namespace kestrova::test {

// Start-up with the student's name, then the video questions: the screen;
// null, with the screen shown instead said, when it does not open.
inline CVueVideoEx* StartOnVideoQuestions(ProgramRun& run) {
    const std::string shown = StartOnScreen(run, 3902);
    if (shown != "CVueVideoEx") {
        ADD_FAILURE() << "the video questions did not open; on top: \"" << shown << "\"";
        return nullptr;
    }
    return run.top<CVueVideoEx>();
}

}  // namespace kestrova::test
