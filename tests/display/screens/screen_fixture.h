#pragma once
// Screen files made in the tests with the kit's writer, small enough that
// every pixel can be worked out by hand, and a sprite screen that loads one
// the standard way (in its layout).
#include <string>
#include <vector>

#include "display/screens/sprite_screen.h"
#include "tests/display/support/screen_frame.h"
#include "tools/kit/bmp_writer.h"
#include "tools/kit/palette.h"
#include "tools/kit/screen_file_writer.h"

namespace kestrova::test {

// The index a test picture keeps transparent at its pixel (0, 0).
constexpr uint8_t kKey = 200;

inline kit::IndexedPicture solid(int w, int h, uint8_t value, bool keyCorner = true) {
    kit::IndexedPicture p;
    p.width = w;
    p.height = h;
    p.pixels.assign(static_cast<size_t>(w) * h, value);
    if (keyCorner) p.pixels[0] = kKey;
    return p;
}

// The background of the test screens: index 10 + x / 64 + 10 * (y / 120),
// so each 64 x 120 block has its own index.
inline uint8_t background_index(int x, int y) { return static_cast<uint8_t>(10 + x / 64 + 10 * (y / 120)); }
inline kit::IndexedPicture background(int w = 640, int h = 480) {
    kit::IndexedPicture p;
    p.width = w;
    p.height = h;
    p.pixels.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.pixels[static_cast<size_t>(y) * w + x] = background_index(x, y);
    return p;
}

struct ButtonSource {
    uint32_t command;
    int x, y;
    uint32_t tooltip;
    // state name -> picture index (20 x 10, key at (0, 0)), at (3, -2)
    std::vector<std::pair<std::string, uint8_t>> states;
};

inline void put_button(kit::ScreenFile& f, const std::string& path, const ButtonSource& b) {
    f.stream(path + "/INFO", kit::button_info(b.command, b.x, b.y, b.tooltip));
    for (const auto& [state, index] : b.states)
        kit::put_still_sprite(f, path + "/" + state, solid(20, 10, index), 3, -2, false, kit::display_palette());
}

// The basic test screen:
//  - IMAGE: background() above;
//  - Bouton1: Home (3785) at (100, 50): UP 60, DOWN 61, FOCUS 62, DISABLED 63;
//  - Bouton2: Back (3784) at (300, 50), no DOWN: UP 70, FOCUS 72;
//  - sprite 1: a keyed 10 x 10 picture of index 80 at (400, 300) with a
//    transparent 2 x 2 hole at (5, 5);
//  - MAPID: MCTRL (0 -> 100), (3785 -> 200); VRECT (10, 400, 60, 450) -> 300.
inline kit::ScreenFile basic_screen() {
    kit::ScreenFile f;
    f.stream("IMAGE", kit::write_bmp8(background(), kit::display_palette()));
    put_button(f, "Bouton1", {3785, 100, 50, 0, {{"UP", 60}, {"DOWN", 61}, {"FOCUS", 62}, {"DISABLED", 63}}});
    put_button(f, "Bouton2", {3784, 300, 50, 0, {{"UP", 70}, {"FOCUS", 72}}});
    kit::IndexedPicture still = solid(10, 10, 80);
    for (int y = 5; y < 7; ++y)
        for (int x = 5; x < 7; ++x) still.pixels[static_cast<size_t>(y) * 10 + x] = kKey;
    kit::put_still_sprite(f, "1", still, 400, 300, false, kit::display_palette());
    f.stream("MAPID/MCTRL", kit::mctrl_stream({{0, 100}, {3785, 200}}));
    f.stream("MAPID/VRECT", kit::vrect_stream({{{10, 400, 60, 450}, 300}}));
    return f;
}

inline CString write_screen(const TempFolder& folder, const std::string& name, const kit::ScreenFile& f) {
    const kit::Bytes bytes = f.bytes();
    const auto path = folder.write(name, std::string(bytes.begin(), bytes.end()));
    return CString(path.string().c_str());
}

// A sprite screen laid out the standard way: frozen, the base layout, its
// file loaded (when it has one), the sprites named in `sprites` built, then
// refreshed once.
class FileScreen : public CVueSprite {
public:
    explicit FileScreen(CString f = CString(), std::vector<int> s = {}) : CVueSprite("Test", IDD_SCREEN_FORM), file(f), sprites(std::move(s)) {}
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override {
        Freeze();
        CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
        if (!file.IsEmpty()) LoadScreen(file);
        Unfreeze();
        if (out) *out = m_rcView;
    }
    void BuildSprites(StorageStack* screenFile) override {
        for (int id : sprites) LoadSprite(screenFile, id);
    }
    CString file;
    std::vector<int> sprites;
};

}  // namespace kestrova::test
