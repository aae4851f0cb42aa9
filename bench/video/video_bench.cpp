// Video at 640 × 480 (cinepak and MPEG-1 clips the ffmpeg tool makes on the
// first run): a frame decoded, converted and composited (a frame lasts
// 40 ms at 25 frames a second); a seek and show; and a 1024 × 768 8-bit
// page presented with a 512 × 384 overlay.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "platform/backend/overlay.h"
#include "platform/backend/present.h"
#include "platform/backend/screen_surface.h"
#include "platform/video/video_file.h"
#include "tests/platform/video/film_fixture.h"

namespace {

using kestrova::display::OverlayTable;
using kestrova::display::RgbFrame;

std::string clip(bool mpeg) {
    std::string path = std::string(KESTROVA_BINARY_DIR) + (mpeg ? "/bench-clip.mpg" : "/bench-clip.avi");
    // One flag per clip format, so each film is made at most once per run. A failed attempt sets
    // the flag too: the message is printed once, and the benchmarks then skip when the file does
    // not open.
    static bool made[2] = {false, false};
    if (!made[mpeg]) {
        if (!kestrova::test::make_film(path, kestrova::test::FilmSpec{640, 480, 25, 4, mpeg}))
            std::fprintf(stderr, "the ffmpeg tool could not make %s\n", path.c_str());
        made[mpeg] = true;
    }
    return path;
}

void BM_DecodeConvertComposite(benchmark::State& state) {
    // Argument 0 picks the cinepak clip and 1 the MPEG-1 clip, so each benchmark registered with
    // both runs once per format.
    const bool mpeg = state.range(0) == 1;
    kestrova::video::VideoFile f;
    if (f.open(clip(mpeg)) != kestrova::video::OpenResult::ok) return state.SkipWithError("no clip");
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    // The overlay's visible area comes from this callback, here the full 640 by 480. The clips are
    // refreshed before the first compose, which draws into the plain buffer below without a
    // presenter.
    int id = OverlayTable::instance().add([] { return std::vector<RECT>{RECT{0, 0, 640, 480}}; });
    OverlayTable::instance().refresh_clips();
    RgbFrame out;
    out.width = 640;
    out.height = 480;
    out.pixels.resize(640 * 480);
    uint32_t t = 0;
    for (auto _ : state) {
        // One frame at 25 a second is 1000 / 25 = 40 ms. At the end of the clip the time returns
        // to 0, so a long run also includes an occasional jump back to the start.
        t += 40;
        if (t >= f.length_ms()) t = 0;
        f.show_at(t);
        auto img = f.convert(640, 480);
        // The image is handed over to the table, so img must not be used after this line.
        OverlayTable::instance().set_image(id, std::move(img), RECT{0, 0, 640, 480}, RECT{0, 0, 640, 480});
        OverlayTable::instance().compose(RECT{0, 0, 640, 480}, out.pixels.data(), 640, 640, 480);
        benchmark::DoNotOptimize(out.pixels.data());
    }
    // The overlay table is shared by the whole process, so an entry left behind would still be
    // there for the benchmarks that follow.
    OverlayTable::instance().remove(id);
}
BENCHMARK(BM_DecodeConvertComposite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SeekAndShow(benchmark::State& state) {
    const bool mpeg = state.range(0) == 1;
    kestrova::video::VideoFile f;
    if (f.open(clip(mpeg)) != kestrova::video::OpenResult::ok) return state.SkipWithError("no clip");
    // The counter is raised before use, so the first position is 1777 ms. For a clip of 4000 ms
    // the positions would run 1777, 3554, 1331, 3108, 885, and the remainder keeps them below the
    // clip's length.
    uint32_t i = 0;
    for (auto _ : state) {
        // Back and forth across the clip, never a short step forward.
        uint32_t t = (++i * 1777u) % f.length_ms();
        f.show_at(t);
        auto img = f.convert(640, 480);
        benchmark::DoNotOptimize(img.get());
    }
}
BENCHMARK(BM_SeekAndShow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Present1024x768x8WithOverlay(benchmark::State& state) {
    kestrova::display::ScreenSurface::instance().set_format({1024, 768, 8});
    int id = OverlayTable::instance().add([] { return std::vector<RECT>{RECT{0, 0, 1024, 768}}; });
    auto img = std::make_shared<kestrova::display::OverlayImage>();
    img->width = 512;
    img->height = 384;
    img->pixels.assign(512 * 384, 0x336699);
    // The image is centred at its own size: (1024 - 512) / 2 = 256 and (768 - 384) / 2 = 192, so
    // its right and bottom edges are at 768 and 576 and no scaling is asked for.
    OverlayTable::instance().set_image(id, img, RECT{256, 192, 768, 576}, RECT{256, 192, 768, 576});
    kestrova::display::Presenter presenter;
    RgbFrame frame;
    for (auto _ : state) {
        presenter.convert(frame);
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    OverlayTable::instance().remove(id);
}
BENCHMARK(BM_Present1024x768x8WithOverlay)->Unit(benchmark::kMillisecond);

}  // namespace
