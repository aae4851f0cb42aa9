#pragma once
// A display that a program drives in place of a person: the input of step
// scripts and tests, and the colours the display shows. Input may be handed
// over from any thread; each backend passes it to the window system the way
// a person's input reaches it there.
#include <string>

#include "platform/backend/backend.h"
#include "platform/backend/present.h"

namespace kestrova::display {

class DrivenDisplay {
public:
    virtual ~DrivenDisplay() = default;

    // In screen coordinates. A press or release moves the mouse there first.
    virtual void move_mouse(int x, int y) = 0;
    virtual void press(MouseButton button, int x, int y) = 0;
    virtual void release(MouseButton button, int x, int y) = 0;
    virtual void click(int x, int y, MouseButton button = MouseButton::left) = 0;
    // Two clicks with no time between them.
    virtual void double_click(int x, int y, MouseButton button = MouseButton::left) = 0;
    // A virtual key; `ansi_char` is the character it types, -1 for none
    // (the display may still type the one its keyboard gives that key).
    virtual void key_down(UINT vk, int ansi_char = -1) = 0;
    virtual void key_up(UINT vk) = 0;
    // One key press per character (typed_key says which).
    virtual void type_text(const std::string& ansi) = 0;

    // Whether input handed over has not reached the window system yet. On
    // the display's thread.
    virtual bool input_pending() const { return false; }
    // The colours the display shows now, at the screen's size. On the
    // display's thread.
    virtual RgbFrame screenshot() = 0;
};

// How a character is typed on the keyboard the drivers stand for: its
// virtual key (0: none, the character comes alone) and whether Shift is
// held for it. Letters, digits, space, Enter, Backspace and Tab have keys.
struct TypedKey {
    UINT vk = 0;
    bool shifted = false;
    // The character the key press types ('\n' types Enter's '\r').
    int ansi_char = -1;
};
TypedKey typed_key(unsigned char c);

}  // namespace kestrova::display
