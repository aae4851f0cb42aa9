#pragma once
// Where a screen's sprite button stands on the display, for tests that
// press it as a student would.
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/screens/sprite_screen.h"
#include "platform/base/geometry.h"

namespace kestrova::test {

// The button's picture, in screen coordinates; empty when the screen has no
// button with this command (or it has no picture).
inline CRect ButtonOnScreen(CVueSprite* screen, UINT command) {
    CBoutonDeSprite* button = screen ? screen->FindButton(command) : nullptr;
    CRect r;
    if (!button || !button->GetSprite()) return r;
    button->GetSprite()->GetRect(&r, FALSE);
    screen->ClientToScreen(&r);
    return r;
}

}  // namespace kestrova::test
