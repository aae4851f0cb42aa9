#pragma once
// An X server of a test's own (Xvfb) on a free display number, stopped when
// the object goes. The server picks the number itself and names it once it
// takes connections (-displayfd), so tests that start at the same time never
// share one and none waits a fixed time for it.
#include <string>
#include <sys/types.h>
#include <vector>

namespace kestrova::test {

// The program's path found on $PATH, or "" when it is not installed.
std::string find_program(const std::string& name);

// "LSAN_OPTIONS=..." for a program that opens an SDL window on the server:
// libdbus, which SDL opens on the X server's desktop, keeps one buffer it
// never frees, and a sanitiser build's leak checker is told so (the
// suppressions file goes into `folder`). The caller's own options are kept.
std::string sdl_leak_options(const std::string& folder);

class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Whether the Xvfb program is there at all.
    static bool installed() { return !find_program("Xvfb").empty(); }
    // Starts a screen of `width` x `height` at 24 bits; false (and why in
    // failure()) when the server does not say it is ready within 20 s. The
    // server's own messages go to `log` when one is given; `arguments` go
    // to the server after its own.
    bool start(int width, int height, const std::string& log = {}, const std::vector<std::string>& arguments = {});
    void stop();
    // ":N", the value of $DISPLAY for it.
    std::string name() const { return ":" + std::to_string(number_); }
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    int number_ = 0;
    std::string failure_;
};

}  // namespace kestrova::test
