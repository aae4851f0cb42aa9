#include "platform/backend/sdl_video_start.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace kestrova::display {

namespace {

// How long an X server may take to answer a connection before the start
// gives up on it: a loaded machine's server answers well within this.
constexpr std::chrono::seconds kAnswerWithin{5};

std::string variable(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<std::string> driver_list(const std::string& drivers) {
    std::vector<std::string> list;
    std::stringstream in(drivers);
    for (std::string d; std::getline(in, d, ',');)
        if (!d.empty()) list.push_back(d);
    return list;
}

// SDL's drivers that draw into memory and show nothing: the headless
// backend does that without SDL.
bool in_memory(const std::string& driver) {
    for (const char* d : {"offscreen", "dummy", "evdev"})
        if (strcasecmp(driver.c_str(), d) == 0) return true;
    return false;
}

enum class XAnswer { accepted, failed, silent };

// Whether the X server of display `name` takes a connection. Asked on a
// thread of its own, so that a server that accepts and never answers
// holds that thread only (left behind, the program ending).
XAnswer ask_x_server(const std::string& name) {
    struct Asked {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        bool accepted = false;
    };
    auto asked = std::make_shared<Asked>();
    auto ask = [asked, name] {
        Display* d = XOpenDisplay(name.c_str());
        if (d) XCloseDisplay(d);
        std::lock_guard g(asked->m);
        asked->done = true;
        asked->accepted = d != nullptr;
        asked->cv.notify_all();
    };
    try {
        std::thread(ask).detach();
    } catch (...) {
        ask();
    }
    std::unique_lock l(asked->m);
    if (!asked->cv.wait_for(l, kAnswerWithin, [&] { return asked->done; })) return XAnswer::silent;
    return asked->accepted ? XAnswer::accepted : XAnswer::failed;
}

// Why an X display on this machine (":N", "unix:N", with a screen or not)
// took no connection: its socket takes one (the server refused us) or
// nothing listens there. Empty for a display elsewhere.
std::string local_x_refusal(const std::string& name) {
    std::string rest;
    if (name.rfind("unix:", 0) == 0)
        rest = name.substr(5);
    else if (!name.empty() && name[0] == ':')
        rest = name.substr(1);
    else
        return {};
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits]))) ++digits;
    if (digits == 0 || digits > 6 || (digits < rest.size() && rest[digits] != '.')) return {};
    // Where an X server on this machine listens: the abstract name first,
    // then the file, as its clients look.
    const std::string path = "/tmp/.X11-unix/X" + rest.substr(0, digits);
    for (const bool abstract : {true, false}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) return {};
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const size_t at = abstract ? 1 : 0;
        std::memcpy(address.sun_path + at, path.data(), path.size());
        const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
        const int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), length);
        const int error = errno;
        ::close(fd);
        // A full queue of connections still says a server is there.
        if (rc == 0 || error == EAGAIN || error == EINPROGRESS) return "its X server refused the connection";
    }
    return "no X server runs there";
}

std::string x_refusal(const std::string& name) {
    const std::string local = local_x_refusal(name);
    return local.empty() ? "no X server there took the connection" : local;
}

}  // namespace

std::string named_displays() {
    const std::string x = variable("DISPLAY"), wayland = variable("WAYLAND_DISPLAY");
    std::string where;
    if (!x.empty()) where = "display " + x;
    if (!wayland.empty()) where += (where.empty() ? "" : " or ") + std::string("Wayland display ") + wayland;
    return where;
}

VideoStart start_sdl_video(std::string* why) {
    const std::string x = variable("DISPLAY"), wayland = variable("WAYLAND_DISPLAY");
    const std::string asked = variable("SDL_VIDEODRIVER");
    const std::string where = named_displays();
    auto say = [&](const std::string& reason) {
        *why = (where.empty() ? std::string("no window can open") : "no window can open on " + where) + ": " + reason;
    };
    const std::vector<std::string> drivers = driver_list(asked);
    bool shows = false, lists_x11 = false;
    for (const std::string& d : drivers) {
        if (!in_memory(d)) shows = true;
        if (strcasecmp(d.c_str(), "x11") == 0) lists_x11 = true;
    }
    if (!drivers.empty() && !shows) {
        say("SDL_VIDEODRIVER=" + asked + " draws into memory only");
        return VideoStart::never;
    }
    // The X server is asked first where SDL would ask it.
    std::string x_reason;
    bool x_up = false;
    if (!x.empty() && (drivers.empty() || lists_x11)) {
        switch (ask_x_server(x)) {
            case XAnswer::accepted:
                x_up = true;
                break;
            case XAnswer::silent:
                say("its X server did not answer within " + std::to_string(kAnswerWithin.count()) + " seconds");
                return VideoStart::never;
            case XAnswer::failed:
                if (x.find(':') == std::string::npos) {
                    say("that is not the name of an X display");
                    return VideoStart::never;
                }
                x_reason = x_refusal(x);
                break;
        }
    }
    if (drivers.empty()) {
        // The drivers of the displays named, in SDL's own order; with none
        // named, SDL's own choice (a console's), held to one that shows.
        std::string named = x_up ? "x11" : "";
        if (!wayland.empty()) named += (named.empty() ? "" : ",") + std::string("wayland");
        if (named.empty() && !x.empty()) {
            say(x_reason);
            return VideoStart::again;
        }
        if (!named.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, named.c_str());
    } else if (!x_reason.empty() && drivers.size() == 1) {
        say(x_reason);
        return VideoStart::again;
    }
    auto reasons = [&](const std::string& sdl_said) {
        std::string r = x_reason;
        if (!wayland.empty())
            r += (r.empty() ? "" : "; ") + std::string("no Wayland compositor there took the connection");
        if (r.empty()) r = sdl_said;
        return r;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        say(reasons(std::string("SDL's video did not start: ") + SDL_GetError()));
        return VideoStart::again;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !in_memory(driver)) return VideoStart::up;
    const std::string came = driver ? driver : "none";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (where.empty()) {
        say("no display is named ($DISPLAY and $WAYLAND_DISPLAY are unset)");
        return VideoStart::never;
    }
    say(reasons("SDL's video came up on its driver \"" + came + "\", which draws into memory only"));
    return VideoStart::again;
}

}  // namespace kestrova::display
