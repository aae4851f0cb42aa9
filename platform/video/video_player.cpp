/*
 * Plays one opened file against the program clock, putting the picture due on a screen overlay and
 * queueing the sound track as one voice. The caller, the clock listener and the thread share one
 * core under its mutex, and methods ending in _locked expect that mutex held. The position is
 * worked out from an anchor rather than counted up, so whatever changes mode, speed or position
 * resets the anchor first. A step shows the frame due and reports the end, and the end handler
 * then runs with the core's mutex released. Until a file is open, play, pause, seek and steps do
 * nothing.
 */
#include "platform/video/video_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/backend/overlay.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/clock.h"
#include "platform/media/audio_engine.h"
#include "platform/ui/gdi_seam.h"

namespace kestrova::video {

namespace {

// What the overlay's clip function reads from the presenter's thread.
struct Placement {
    // Atomic because the clip function reads these without the core's mutex.
    std::atomic<HWND> hwnd{nullptr};
    std::atomic<bool> fullscreen{false};
};

RECT screen_rect() {
    display::SurfaceFormat f = display::ScreenSurface::instance().format();
    return RECT{0, 0, f.width, f.height};
}

// RECT is four LONGs with no padding, so comparing bytes compares exactly the four edges.
bool same_rect(const RECT& a, const RECT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Owned by the player. The listener and the thread hold it weakly and lock it for one pass at a
// time, so a pass under way keeps it alive.
struct VideoPlayer::Core {
    std::mutex m;
    VideoFile file;
    bool opened = false;
    PlayerMode mode = PlayerMode::stopped;
    // The position at the moment anchor_clock was read. Anchored at 2000 and playing at speed 2, a
    // clock 500 ms further on gives 3000.
    double anchor_pos = 0;  // ms
    uint64_t anchor_clock = 0;
    double speed = 1.0;
    std::shared_ptr<Placement> place = std::make_shared<Placement>();
    RECT dest{};
    bool dest_set = false;
    bool shown = false;
    int overlay = 0;
    // -1 means nothing is published. It never equals a frame that publish_locked gets as far as
    // comparing, so the next publish converts afresh.
    int64_t published_ms = -1;
    RECT published_area{}, published_dest{};
    // The samples as bytes, shared with the queued block, so opening another file replaces this
    // pointer without touching a buffer in use.
    std::shared_ptr<std::vector<uint8_t>> sound;
    std::shared_ptr<media::PcmVoice> voice;
    std::function<void()> on_end;

    double position_locked() const {
        double length = file.length_ms();
        if (mode != PlayerMode::playing) return std::min(anchor_pos, length);
        uint64_t now = clock::monotonic_ms();
        // Both clock values are unsigned: without the test, a reading below the anchor would wrap
        // to a huge elapsed time.
        double p = anchor_pos + static_cast<double>(now > anchor_clock ? now - anchor_clock : 0) * speed;
        return std::min(p, length);
    }

    // The position has to be taken before the clock anchor moves, or the time played since the old
    // anchor would be lost.
    void rebase_locked() {
        anchor_pos = position_locked();
        anchor_clock = clock::monotonic_ms();
    }

    void stop_sound_locked() {
        if (!voice) return;
        // Completions are gathered under the audio lock and run after it is released. The core's
        // mutex is still held then, so none of them may call back into this player.
        media::Completions done;
        {
            auto lock = media::lock_audio();
            voice->flush(done);
            media::stop_voice(voice.get());
        }
        voice.reset();
        media::run_completions(done);
    }

    // Starts from anchor_pos, not from the running position, so callers set the anchor first. A
    // start beyond the last sample leaves the player silent.
    void start_sound_locked() {
        stop_sound_locked();
        if (!sound || sound->empty() || file.sound_rate() == 0) return;
        size_t total = sound->size() / 2;
        // In samples, two bytes each: 1500 ms at 22050 Hz is sample 33075, byte 66150.
        size_t from = static_cast<size_t>(anchor_pos * file.sound_rate() / 1000.0);
        if (from >= total) return;
        media::PcmSpec spec;
        // Speed is had by declaring a higher rate: 22050 Hz at 1.5 becomes 33075. Adding 0.5
        // rounds to the nearest.
        spec.rate = static_cast<uint32_t>(file.sound_rate() * speed + 0.5);
        spec.channels = 1;
        spec.bits = 16;
        voice = std::make_shared<media::PcmVoice>(spec);
        media::PcmVoice::Block block;
        block.data = sound->data() + from * 2;
        block.bytes = (total - from) * 2;
        block.owned = sound;
        voice->queue(std::move(block));
        media::Completions done;
        {
            auto lock = media::lock_audio();
            media::start_voice(voice, done);
        }
        media::run_completions(done);
    }

    // The overlay's place on the screen now.
    bool placement_locked(RECT& area, RECT& out_dest) {
        // Both rectangles come out in screen coordinates: the area the overlay covers, and the
        // picture's place in it. The divisions by w and h need an open file, which publish_locked
        // checks first.
        int w = file.width(), h = file.height();
        if (place->fullscreen) {
            area = screen_rect();
            LONG sw = area.right, sh = area.bottom;
            // As large as fits, aspect kept.
            LONG dw = sw, dh = static_cast<LONG>(int64_t{sw} * h / w);
            // A 640x480 picture on a 1920x1080 screen would be 1440 high at full width, so the
            // height becomes 1080, the width 1440 and the left margin 240.
            if (dh > sh) {
                dh = sh;
                dw = static_cast<LONG>(int64_t{sh} * w / h);
            }
            out_dest = RECT{(sw - dw) / 2, (sh - dh) / 2, (sw - dw) / 2 + dw, (sh - dh) / 2 + dh};
            return dw > 0 && dh > 0;
        }
        HWND hwnd = place->hwnd;
        if (!hwnd) return false;
        POINT o = ui::client_origin(hwnd);
        RECT d = dest_set ? dest : RECT{0, 0, w, h};
        out_dest = RECT{d.left + o.x, d.top + o.y, d.right + o.x, d.bottom + o.y};
        area = out_dest;
        return d.right > d.left && d.bottom > d.top;
    }

    // Puts the current frame on the overlay, converting it only when the frame or its place has
    // changed, or when forced.
    void publish_locked(bool force) {
        if (!shown || !opened || file.current_ms() < 0) return;
        RECT area, d;
        if (!placement_locked(area, d)) {
            // No window or an empty destination takes the picture away. Resetting published_ms
            // makes it come back once there is a place again.
            display::OverlayTable::instance().clear_image(overlay);
            published_ms = -1;
            return;
        }
        if (!force && published_ms == file.current_ms() && same_rect(area, published_area) &&
            same_rect(d, published_dest))
            return;
        auto img = file.convert(d.right - d.left, d.bottom - d.top);
        // The old picture and published_ms stay as they were, so the next call tries again.
        if (!img) return;
        display::OverlayTable::instance().set_image(overlay, std::move(img), area, d);
        published_ms = file.current_ms();
        published_area = area;
        published_dest = d;
    }

    // Shows the frame due; true when the end was reached just now.
    bool step_locked() {
        if (!opened || mode != PlayerMode::playing) return false;
        double p = position_locked();
        uint32_t length = file.length_ms();
        if (p >= length) {
            // Leaving playing mode makes the next step return false, so an end is reported once.
            // The caller runs the handler, since the mutex is held here.
            mode = PlayerMode::stopped;
            anchor_pos = length;
            stop_sound_locked();
            file.show_at(length);
            publish_locked(false);
            return true;
        }
        file.show_at(static_cast<uint32_t>(p));
        publish_locked(false);
        return false;
    }

    // ms of program time until the next frame is due (for the thread).
    int64_t wait_locked() const {
        if (mode != PlayerMode::playing) return 50;
        double p = position_locked();
        // After the last frame the thread aims at the length, where the end is due.
        int64_t next = file.next_ms() >= 0 ? file.next_ms() : file.length_ms();
        double w = (static_cast<double>(next) - p) / speed;
        // The 1 added keeps the thread from waking just short of the frame. The cap of 50 bounds
        // how late a play or seek is noticed, as neither wakes the thread. A frame 40 ms ahead at
        // speed 2 gives 21.
        return std::clamp<int64_t>(static_cast<int64_t>(w) + 1, 1, 50);
    }
};

// The mutex guards quit. The thread takes it before the core's mutex, so code holding the core's
// must not wait for this one.
struct VideoPlayer::Runner {
    std::mutex m;
    std::condition_variable cv;
    bool quit = false;
    std::thread thread;
    int listener = -1;
};

VideoPlayer::VideoPlayer() : core_(std::make_shared<Core>()) {
    // The clip function shares the placement alone, so it neither waits for the core's mutex nor
    // keeps the core alive.
    auto place = core_->place;
    core_->overlay = display::OverlayTable::instance().add([place]() -> std::vector<RECT> {
        if (place->fullscreen) return {screen_rect()};
        HWND h = place->hwnd;
        return h ? ui::visible_rects(h, true) : std::vector<RECT>{};
    });
}

OpenResult VideoPlayer::open(const std::string& path) {
    std::unique_lock l(core_->m);
    Core& c = *core_;
    // Sound and the opened flag go before the file is replaced, so a failed open leaves a player
    // whose width, height and length read 0.
    c.stop_sound_locked();
    c.opened = false;
    OpenResult r = c.file.open(path);
    if (r != OpenResult::ok) return r;
    c.opened = true;
    c.mode = PlayerMode::stopped;
    c.anchor_pos = 0;
    c.published_ms = -1;
    const auto& s = c.file.sound();
    c.sound = std::make_shared<std::vector<uint8_t>>(s.size() * 2);
    if (!s.empty()) std::memcpy(c.sound->data(), s.data(), s.size() * 2);
    l.unlock();

    // The thread and the clock listener start with the first file; they
    // hold the core weakly, so neither outlives the player's use of it.
    if (runner_) return OpenResult::ok;
    auto runner = std::make_unique<Runner>();
    std::weak_ptr<Core> weak = core_;
    runner->listener = clock::add_advance_listener([weak] {
        if (auto c2 = weak.lock()) {
            bool ended;
            std::function<void()> handler;
            {
                std::lock_guard g2(c2->m);
                ended = c2->step_locked();
                // Copied under the mutex and called after its release, so the handler can call
                // play or seek on this player without deadlock.
                if (ended) handler = c2->on_end;
            }
            if (ended && handler) handler();
        }
    });
    // The Runner stays at this address when its owning pointer moves into runner_, and the
    // destructor joins the thread before freeing it.
    Runner* rp = runner.get();
    runner->thread = std::thread([rp, weak] {
        std::unique_lock rl(rp->m);
        while (!rp->quit) {
            int64_t wait = 20;
            if (!clock::is_manual()) {
                if (auto c2 = weak.lock()) {
                    bool ended;
                    std::function<void()> handler;
                    {
                        std::lock_guard g2(c2->m);
                        ended = c2->step_locked();
                        if (ended) handler = c2->on_end;
                        wait = c2->wait_locked();
                    }
                    if (ended && handler) {
                        // Released so that the destructor can set quit while the handler runs. The
                        // loop then tests quit again before it waits.
                        rl.unlock();
                        handler();
                        rl.lock();
                        continue;
                    }
                }
            }
            clock::settle_thread();
            rp->cv.wait_for(rl, std::chrono::milliseconds(wait));
        }
    });
    runner_ = std::move(runner);
    return OpenResult::ok;
}

VideoPlayer::~VideoPlayer() {
    if (auto& runner = runner_) {
        {
            // Set under the mutex so that the thread cannot miss the wake-up between testing quit
            // and starting to wait. The thread and listener end before the sound and overlay they
            // use.
            std::lock_guard g(runner->m);
            runner->quit = true;
        }
        runner->cv.notify_all();
        if (runner->thread.joinable()) runner->thread.join();
        clock::remove_advance_listener(runner->listener);
    }
    {
        std::lock_guard l(core_->m);
        core_->stop_sound_locked();
        core_->on_end = nullptr;
    }
    display::OverlayTable::instance().remove(core_->overlay);
}

int VideoPlayer::width() const {
    std::lock_guard l(core_->m);
    return core_->opened ? core_->file.width() : 0;
}
int VideoPlayer::height() const {
    std::lock_guard l(core_->m);
    return core_->opened ? core_->file.height() : 0;
}
uint32_t VideoPlayer::length_ms() const {
    std::lock_guard l(core_->m);
    return core_->opened ? core_->file.length_ms() : 0;
}
double VideoPlayer::frame_rate() const {
    std::lock_guard l(core_->m);
    return core_->opened ? core_->file.frame_rate() : 0;
}
bool VideoPlayer::has_sound() const {
    std::lock_guard l(core_->m);
    return core_->sound && !core_->sound->empty();
}

void VideoPlayer::set_window(HWND hwnd) {
    std::lock_guard l(core_->m);
    core_->place->hwnd = hwnd;
    // Forced because another window may give the same rectangles, which the comparison would take
    // for no change.
    core_->publish_locked(true);
}
HWND VideoPlayer::window() const { return core_->place->hwnd; }

void VideoPlayer::set_destination(const RECT& r) {
    std::lock_guard l(core_->m);
    core_->dest = r;
    core_->dest_set = true;
    core_->publish_locked(false);
}
RECT VideoPlayer::destination() const {
    std::lock_guard l(core_->m);
    if (core_->dest_set || !core_->opened) return core_->dest;
    return RECT{0, 0, core_->file.width(), core_->file.height()};
}

void VideoPlayer::set_fullscreen(bool on) {
    std::lock_guard l(core_->m);
    core_->place->fullscreen = on;
    core_->publish_locked(false);
}
bool VideoPlayer::fullscreen() const { return core_->place->fullscreen; }

void VideoPlayer::show() {
    std::lock_guard l(core_->m);
    core_->shown = true;
    core_->publish_locked(true);
}
void VideoPlayer::hide() {
    std::lock_guard l(core_->m);
    core_->shown = false;
    // play publishes without force, so this reset is what brings the picture back when playing
    // starts after a hide.
    core_->published_ms = -1;
    display::OverlayTable::instance().clear_image(core_->overlay);
}

void VideoPlayer::play() {
    std::lock_guard l(core_->m);
    Core& c = *core_;
    if (!c.opened) return;
    // Restarting the clock anchor while playing, without a rebase, would throw the position back
    // to the last anchor.
    if (c.mode == PlayerMode::playing) return;
    if (c.anchor_pos >= c.file.length_ms()) c.anchor_pos = 0;  // played to the end: from the start
    c.anchor_clock = clock::monotonic_ms();
    c.mode = PlayerMode::playing;
    c.shown = true;
    c.start_sound_locked();
    c.file.show_at(static_cast<uint32_t>(c.anchor_pos));
    c.publish_locked(false);
}

void VideoPlayer::pause() {
    std::lock_guard l(core_->m);
    Core& c = *core_;
    if (!c.opened || c.mode == PlayerMode::paused) return;
    // Must come before the mode changes: position_locked adds elapsed time only while playing.
    c.rebase_locked();
    c.mode = PlayerMode::paused;
    c.stop_sound_locked();
}

void VideoPlayer::stop() {
    std::lock_guard l(core_->m);
    Core& c = *core_;
    c.rebase_locked();
    c.mode = PlayerMode::stopped;
    c.stop_sound_locked();
}

void VideoPlayer::seek(uint32_t ms) {
    std::lock_guard l(core_->m);
    Core& c = *core_;
    if (!c.opened) return;
    ms = std::min(ms, c.file.length_ms());
    bool playing = c.mode == PlayerMode::playing;
    c.anchor_pos = ms;
    c.anchor_clock = clock::monotonic_ms();
    // When paused or stopped only the picture moves, and the mode stays.
    if (playing) c.start_sound_locked();
    c.file.show_at(ms);
    c.publish_locked(false);
}

void VideoPlayer::set_speed(double s) {
    // Written this way round so that NaN is refused too. A speed of 0 would divide by zero in
    // wait_locked.
    if (!(s > 0)) return;
    s = std::min(s, 4.0);
    std::lock_guard l(core_->m);
    Core& c = *core_;
    // Time already played counts at the old speed, so the position does not jump.
    c.rebase_locked();
    c.speed = s;
    if (c.mode == PlayerMode::playing) c.start_sound_locked();
}
double VideoPlayer::speed() const {
    std::lock_guard l(core_->m);
    return core_->speed;
}

uint32_t VideoPlayer::position() const {
    std::lock_guard l(core_->m);
    return static_cast<uint32_t>(core_->position_locked());
}

PlayerMode VideoPlayer::mode() const {
    std::lock_guard l(core_->m);
    Core& c = *core_;
    // The clock may have passed the end before a step notices it. Reporting stopped keeps the mode
    // in line with position(), which already reads the full length.
    if (c.mode == PlayerMode::playing && c.position_locked() >= c.file.length_ms()) return PlayerMode::stopped;
    return c.mode;
}

void VideoPlayer::set_end_handler(std::function<void()> handler) {
    std::lock_guard l(core_->m);
    core_->on_end = std::move(handler);
}

void VideoPlayer::catch_up() {
    std::function<void()> handler;
    {
        std::lock_guard l(core_->m);
        // If the thread or listener has already noticed the end, the step returns false and the
        // handler is not run twice.
        if (core_->step_locked()) handler = core_->on_end;
    }
    if (handler) handler();
}

}  // namespace kestrova::video
