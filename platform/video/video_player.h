#pragma once
// The one video player under every video device: it opens a file, keeps the
// playing position on the program clock (position = start + elapsed ×
// speed, held at the length once there, the mode then stopped), shows the
// frame due in a window through a screen overlay, and plays the sound track
// through the audio engine at its rate × speed, restarted at the position
// after every pause, seek or speed change.
//
// Decoding runs ahead on a thread that wakes at each frame's time. On a
// manual clock that thread stays idle: each advance of the clock decodes
// and shows the frame due before it returns (as headless audio is pumped),
// so a screenshot taken then shows that frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/video/video_file.h"

namespace kestrova::video {

enum class PlayerMode { stopped, playing, paused };

class VideoPlayer {
public:
    VideoPlayer();
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // A native path; the first frame becomes current (not yet shown).
    OpenResult open(const std::string& native_path);
    int width() const;
    int height() const;
    uint32_t length_ms() const;
    double frame_rate() const;
    bool has_sound() const;

    // Where the picture goes: the window whose client area shows it (its
    // visible region clips it) and the destination in client coordinates.
    // Until a destination is given, the natural size at the client origin.
    void set_window(HWND hwnd);
    HWND window() const;
    void set_destination(const RECT& client_rect);
    RECT destination() const;
    // Full screen: the whole screen, black, the picture as large as fits
    // with its aspect kept, centred, above every window.
    void set_fullscreen(bool on);
    bool fullscreen() const;
    // Shows the current frame (after a placement or when the window shows).
    void show();
    void hide();

    void play();
    void pause();  // also from stopped: cued at the position
    void stop();  // stays at the position, like pause, but stopped
    void seek(uint32_t ms);
    void set_speed(double speed);  // 1.0 normal; at most 4, above 0
    double speed() const;
    uint32_t position() const;
    PlayerMode mode() const;
    // Runs (on whatever thread notices) when the position reaches the end.
    void set_end_handler(std::function<void()> handler);

    // Shows the frame due now; what the clock advance and the thread do.
    void catch_up();

private:
    struct Core;
    struct Runner;
    std::shared_ptr<Core> core_;
    std::unique_ptr<Runner> runner_;  // the thread and the clock listener
};

}  // namespace kestrova::video
