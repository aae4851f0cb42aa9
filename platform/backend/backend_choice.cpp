#include <cstdlib>
#include <strings.h>

#include "platform/backend/backend.h"
#include "platform/backend/headless_backend.h"
#include "platform/backend/sdl_backend.h"

namespace kestrova::display {

namespace {
bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}
}  // namespace

BackendKind choose_backend_kind(const std::string& setting) {
    std::string wanted = setting;
    if (wanted.empty()) {
        const char* env = std::getenv("KESTROVA_BACKEND");
        if (env) wanted = env;
    }
    if (strcasecmp(wanted.c_str(), "headless") == 0) return BackendKind::headless;
    // A window asked for where none can show ends the start with a word,
    // not a run in memory that nobody sees.
    if (strcasecmp(wanted.c_str(), "sdl") == 0) return BackendKind::sdl;
    return has_display() ? BackendKind::sdl : BackendKind::headless;
}

std::unique_ptr<Backend> make_backend(BackendKind kind) {
    if (kind == BackendKind::sdl) return std::make_unique<SdlBackend>();
    return std::make_unique<HeadlessBackend>();
}

}  // namespace kestrova::display
