// Message round trips and presentation of the screen.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/backend/present.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/thread.h"
#include "platform/ui/ui.h"

namespace {

// WM_USER is answered with wparam + 1, so the benchmarks' messages, sent with 1, return 2.
// Everything else, creation and destruction included, goes to the default procedure.
LRESULT echo_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_USER) return static_cast<LRESULT>(wparam + 1);
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

void register_class() {
    // The static initialiser runs once per process, so both benchmarks can call this without
    // registering the same class name twice.
    static bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = echo_proc;
        wc.lpszClassName = "BenchEcho";
        return RegisterClassA(&wc) != 0;
    }();
    (void)done;
}

void PostAndDispatch(benchmark::State& state) {
    register_class();
    HWND w = CreateWindowExA(0, "BenchEcho", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    MSG m;
    for (auto _ : state) {
        PostMessageA(w, WM_USER, 1, 0);
        // PM_REMOVE takes the message off the queue; without it the posted messages would pile up
        // from pass to pass.
        PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);
        benchmark::DoNotOptimize(DispatchMessageA(&m));
    }
    DestroyWindow(w);
}
BENCHMARK(PostAndDispatch);

void SendAcrossThreads(benchmark::State& state) {
    register_class();
    std::atomic<HWND> target{nullptr};
    std::atomic<DWORD> thread{0};
    std::thread worker([&] {
        // The window is made on the worker because a window's messages are handled by the thread
        // that created it. The handle is stored before the thread id, so once the main thread sees
        // a nonzero id, target is set too.
        target = CreateWindowExA(0, "BenchEcho", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        thread = GetCurrentThreadId();
        MSG m;
        while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
    });
    while (!thread) std::this_thread::yield();
    for (auto _ : state) benchmark::DoNotOptimize(SendMessageA(target, WM_USER, 1, 0));
    // WM_QUIT makes the worker's GetMessage return 0 and ends its loop. The join must follow,
    // because the worker uses this function's locals by reference.
    PostThreadMessageA(thread, WM_QUIT, 0, 0);
    worker.join();
}
// Wall time is used because this thread spends much of each round trip waiting for the worker,
// which its own CPU time would not show.
BENCHMARK(SendAcrossThreads)->UseRealTime();

void Present1024x768x8(benchmark::State& state) {
    auto& surface = kestrova::display::ScreenSurface::instance();
    surface.set_format({1024, 768, 8});
    {
        kestrova::display::SurfaceLock lock;
        // The low byte of x ^ y spreads all 256 palette indices over each row: x = 300, y = 5
        // gives 297, stored as 41. Index 100, which the loop changes, is therefore on the page.
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x) lock.row(y)[x] = static_cast<uint8_t>(x ^ y);
        // The whole page is reported as changed while the lock is held; the lock then ends with
        // this block, before the presenter converts the surface.
        lock.changed(RECT{0, 0, 1024, 768});
    }
    kestrova::display::Presenter presenter;
    kestrova::display::RgbFrame frame;
    PALETTEENTRY e{0, 0, 0, 0};
    for (auto _ : state) {
        // A palette step each frame, as palette animation does.
        ++e.peRed;
        kestrova::display::SystemPalette::instance().set_entries(100, 1, &e);
        presenter.convert(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * 768);
}
BENCHMARK(Present1024x768x8)->Unit(benchmark::kMillisecond);

}  // namespace
