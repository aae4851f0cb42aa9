#pragma once
// A person's mouse and keyboard at an X server, for a test beside the
// program that reads them: input made by the server itself (its XTest
// extension), which it hands to the window under the pointer as it hands a
// person's, never pushed into the program.
#include <string>
#include <vector>

namespace kestrova::test {

class XInput {
public:
    XInput() = default;
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // Connects to `display_name`; false when it cannot or the server has no
    // XTest extension.
    bool open(const std::string& display_name);
    // Where the top-left corner of the mapped top-level window of that name
    // lies on the root; false when there is none.
    bool window_origin(const std::string& name, int* x, int* y);
    // The pointer moved there (root coordinates).
    void move(int x, int y);
    // The left button pressed and released where the pointer is.
    void click();
    // A key (an X key name: "Escape", "F1", "space") pressed and released,
    // the `held` keys ("Alt_L", "Shift_L") down around it.
    void key(const std::string& name, const std::vector<std::string>& held = {});

private:
    void sync();
    void* display_ = nullptr;  // Display*
};

}  // namespace kestrova::test
