#pragma once
// A real window through SDL2: the screen surface scaled to fit with its
// aspect kept (1:1 when asked), mouse and keyboard turned into the window
// system's input. Every SDL call happens on the thread that opened it.
#include <chrono>
#include <vector>

#include "platform/backend/backend.h"
#include "platform/backend/present.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Cursor;

namespace kestrova::display {

class SdlBackend : public Backend {
public:
    ~SdlBackend() override;
    BackendKind kind() const override { return BackendKind::sdl; }
    bool open(const BackendOptions& options, InputSink* sink) override;
    void close() override;
    void poll() override;
    bool present() override;
    bool wants_polling() const override { return window_ != nullptr; }
    int frame_interval_ms() const override { return interval_ms_; }
    void set_fullscreen(bool on) override;
    void set_cursor(const CursorShape& shape) override;

private:
    bool ensure_texture(int width, int height);
    void flush_key();

    InputSink* sink_ = nullptr;
    BackendOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    SDL_Cursor* cursor_ = nullptr;
    int tex_w_ = 0, tex_h_ = 0;
    int interval_ms_ = 16;
    uint64_t shown_changes_ = 0;
    bool force_present_ = true;
    std::chrono::steady_clock::time_point last_present_{};
    Presenter presenter_;
    std::vector<uint32_t> frame_;
    // A key press waiting for the text it types, which SDL sends after it.
    bool key_pending_ = false;
    UINT pending_vk_ = 0;
    int pending_char_ = -1;
};

}  // namespace kestrova::display
