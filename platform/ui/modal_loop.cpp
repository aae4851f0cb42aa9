#include "platform/ui/modal_loop.h"

#include <vector>

#include "platform/base/clock.h"
#include "platform/ui/message.h"
#include "platform/ui/window.h"

namespace kestrova::ui {

namespace {

struct Kept {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Modal loops belong to the thread that runs them: the state is the thread's.
struct ThreadLoops {
    int running = 0;
    bool ending = false;
    std::vector<Kept> kept;
};

ThreadLoops& loops() {
    thread_local ThreadLoops state;
    return state;
}

void post_kept() {
    // Taken first: a message posted here may be kept again by a loop that
    // the next message's handler runs.
    std::vector<Kept> kept;
    kept.swap(loops().kept);
    for (const Kept& k : kept)
        if (IsWindow(k.hwnd)) PostMessageA(k.hwnd, k.message, k.wParam, k.lParam);
}

}  // namespace

ModalLoop::ModalLoop() : pace_(clock::hand_pace_to_script()) { ++loops().running; }

ModalLoop::~ModalLoop() {
    clock::take_pace_back(pace_);
    if (--loops().running == 0) post_kept();
}

int modal_loops_running() { return loops().running; }

bool modal_loops_ending() { return loops().ending; }

void end_modal_loops() { loops().ending = true; }

void resume_modal_loops() { loops().ending = false; }

void post_after_modal_loops(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (loops().running == 0) {
        PostMessageA(hwnd, message, wParam, lParam);
        return;
    }
    loops().kept.push_back({hwnd, message, wParam, lParam});
}

}  // namespace kestrova::ui
