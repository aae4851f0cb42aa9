/*
 * Paints a fixed set of overlapping windows straight into the screen surface and turns the result
 * into RGB frames that tests can compare. Each window carries its pixel value in its user data,
 * and one shared window procedure fills the window's clip region with it, so overlaps come out as
 * the window system clips them. The frames come either from converting the live surface or from
 * decoding a PNG, both packed as 0xRRGGBB.
 */
#include "scene.h"

#include <zlib.h>

#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/ui/gdi_seam.h"

namespace kestrova::test {

namespace {
LRESULT scene_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        // A raw pixel value: at 8 bits a palette index, at other depths the pixel itself.
        auto colour = static_cast<uint32_t>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
        ui::RectRegion clip = ui::paint_clip_region(hwnd);
        {
            display::SurfaceLock lock;  // let go before EndPaint: the window system's lock comes first
            for (const RECT& r : clip.rects()) lock.fill(r, colour);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wparam, lparam);
}

HWND window(DWORD style, int x, int y, int w, int h, HWND parent, int colour) {
    // Created hidden, so that the colour is stored before the first paint can ask for it.
    HWND hwnd = CreateWindowExA(0, "KsScene", "", style & ~WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, colour);
    if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}
}  // namespace

void pump_messages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

std::vector<HWND> build_scene() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = scene_proc;
    wc.lpszClassName = "KsScene";
    RegisterClassA(&wc);
    PALETTEENTRY pal[4] = {{200, 30, 40, 0}, {20, 180, 60, 0}, {250, 220, 10, 0}, {30, 60, 230, 0}};
    // Fills entries 10 to 13, the values the windows below carry.
    display::SystemPalette::instance().set_entries(10, 4, pal);
    std::vector<HWND> made;
    HWND a = window(WS_POPUP | WS_VISIBLE, 20, 20, 300, 200, nullptr, 10);
    made.push_back(a);
    made.push_back(window(WS_CHILD | WS_VISIBLE, 20, 20, 120, 100, a, 11));
    made.push_back(window(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 80, 60, 150, 120, a, 12));
    HWND b = window(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 250, 150, 300, 250, nullptr, 13);
    made.push_back(b);
    made.push_back(window(WS_CHILD | WS_VISIBLE, 30, 30, 100, 100, b, 249));  // a static colour: red
    pump_messages();
    return made;
}

display::RgbFrame headless_colours() {
    display::RgbFrame f;
    display::Presenter().convert(f);
    return f;
}

display::RgbFrame decode_png(const std::string& bytes) {
    display::RgbFrame f;
    auto u32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    // The length is passed so that the comparison covers the whole 8-byte signature.
    if (bytes.size() < 8 || bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return f;
    std::string idat;
    int w = 0, h = 0;
    // A chunk is 12 bytes plus its data: length, type and a CRC, which is skipped unchecked.
    for (size_t at = 8; at + 12 <= bytes.size();) {
        uint32_t len = u32(at);
        if (at + 12 + len > bytes.size()) return f;
        std::string type = bytes.substr(at + 4, 4);
        if (type == "IHDR") {
            w = static_cast<int>(u32(at + 8));
            h = static_cast<int>(u32(at + 12));
        } else if (type == "IDAT") {
            idat += bytes.substr(at + 8, len);
        }
        at += 12 + len;
    }
    if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return f;
    // Each row is a filter byte and three bytes a pixel: 1921 bytes for a width of 640.
    std::string raw(static_cast<size_t>(h) * (1 + 3 * static_cast<size_t>(w)), '\0');
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size())
        return f;
    f.width = w;
    f.height = h;
    f.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const char* row = raw.data() + static_cast<size_t>(y) * (1 + 3 * w);
        // Returns a new frame because `f` already has its size set and would not look empty.
        if (row[0] != 0) return display::RgbFrame{};
        for (int x = 0; x < w; ++x) {
            const auto* p = reinterpret_cast<const uint8_t*>(row + 1 + 3 * x);
            f.pixels[static_cast<size_t>(y) * w + x] = (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
        }
    }
    return f;
}

}  // namespace kestrova::test
