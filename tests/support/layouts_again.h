#pragma once
// What lays the screen on top out again, as a student may bring it about:
// a display change, then the translation shown and hidden again (on a
// screen that offers it). Each only posts its message; the test lets the
// program settle.
#include <functional>
#include <vector>

#include "display/screens/screen_base.h"
#include "platform/ui/message.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

struct LayoutAgain {
    const char* what;
    std::function<void()> act;
};

inline std::vector<LayoutAgain> LayoutsAgain(ProgramRun& run) {
    const HWND main = run.probe().main_window();
    return {
        {"a display change", [main] { ::PostMessageA(main, WM_DISPLAYCHANGE, 8, MAKELPARAM(640, 480)); }},
        {"the translation shown", [&run] { run.probe().post_command(ID_FRAME_TRANSLATION); }},
        {"the translation hidden", [&run] { run.probe().post_command(ID_FRAME_TRANSLATION); }},
    };
}

}  // namespace kestrova::test
