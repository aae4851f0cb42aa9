/*
 * Keeps the one running display backend and the id of the thread that started it. Starting opens a
 * backend and publishes it only on success; after that the owning thread polls input and presents
 * frames, and other threads may ask for a frame through a separate call. The mutex guards the
 * shared pointer, thread id and pumping flag, and is released before the backend is opened,
 * polled, presented or closed.
 */
#include "platform/ui/display.h"

#include "platform/ui/display_mode.h"
#include "platform/ui/wm_internal.h"

namespace kestrova::ui {

namespace {
struct DisplayState {
    std::mutex m;
    // Shared with a thread that shows a frame while the display's own
    // thread stops it.
    std::shared_ptr<display::Backend> backend;
    DWORD thread = 0;
    bool pumping = false;
};
DisplayState& ds() {
    // Allocated once and not freed, so threads still running at program exit find the mutex
    // intact.
    static DisplayState* s = new DisplayState;
    return *s;
}
}  // namespace

display::Backend* start_display(const DisplayOptions& options, std::string* failure) {
    stop_display();
    current_display_mode();  // the start mode is in place before the window opens
    display::BackendOptions bo;
    bo.fullscreen = options.fullscreen;
    bo.exact_size = options.exact_size;
    bo.machine_input = options.machine_input;
    bo.title = options.title;
    auto kind = display::choose_backend_kind(options.backend);
    auto b = display::make_backend(kind);
    if (!b->open(bo, &input_sink())) {
        if (failure) {
            *failure = b->failure();
            if (failure->empty()) *failure = "the display could not start";
        }
        return nullptr;
    }
    std::lock_guard g(ds().m);
    ds().backend = std::move(b);
    ds().thread = detail::current_thread();
    return ds().backend.get();
}

void stop_display() {
    std::shared_ptr<display::Backend> b;
    {
        std::lock_guard g(ds().m);
        // Taking the pointer out under the lock hides the backend from new callers before it
        // closes; a thread presenting with its own shared copy keeps the object alive until it
        // finishes.
        b = std::move(ds().backend);
        ds().thread = 0;
    }
    if (b) b->close();
}

display::Backend* current_backend() {
    std::lock_guard g(ds().m);
    return ds().backend.get();
}

display::HeadlessBackend* headless_display() {
    std::lock_guard g(ds().m);
    if (!ds().backend || ds().backend->kind() != display::BackendKind::headless) return nullptr;
    return static_cast<display::HeadlessBackend*>(ds().backend.get());
}

display::DrivenDisplay* driven_display() {
    std::lock_guard g(ds().m);
    return ds().backend ? ds().backend->drive() : nullptr;
}

void present_display() {
    display::Backend* b;
    {
        std::lock_guard g(ds().m);
        if (!ds().backend || ds().thread != detail::current_thread()) return;
        b = ds().backend.get();
    }
    detail::send_cursor_to_backend();
    b->present();
}

}  // namespace kestrova::ui

namespace kestrova::ui::detail {

void present_display_if_not_owner() {
    std::shared_ptr<display::Backend> b;
    {
        std::lock_guard g(ds().m);
        if (!ds().backend || ds().thread == current_thread()) return;
        b = ds().backend;
    }
    b->present_for_other_thread();
}

int pump_display_if_owner() {
    display::Backend* b;
    {
        std::lock_guard g(ds().m);
        // The result is a wait in milliseconds, or -1 when there is no polling interval to keep:
        // wrong thread, no backend, or a pump already under way.
        if (!ds().backend || ds().thread != current_thread() || ds().pumping) return -1;
        b = ds().backend.get();
        ds().pumping = true;
    }
    // Polling may run code that comes back here; the pumping flag turns such a nested call away.
    b->poll();
    send_cursor_to_backend();
    b->present();
    int wait = b->wants_polling() ? b->frame_interval_ms() : -1;
    std::lock_guard g(ds().m);
    ds().pumping = false;
    return wait;
}

}  // namespace kestrova::ui::detail
