// A screen-layout file loaded into a sprite screen drawn at a tab's origin:
// the help maps, the background, the buttons with every state picture, the
// numbered sprites, then the page composed, every animation advanced and
// every sprite hit-tested.
#include <cstddef>
#include <cstdint>

#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/screens/sprite_screen.h"
#include "platform/storage/docfile.h"
#include "platform/ui/display.h"

namespace {

class FuzzScreen : public CVueSprite {
public:
    FuzzScreen() : CVueSprite("Fuzz", IDD_SCREEN_FORM) {
        m_nOriginX = 124;
        m_nOriginY = 40;
    }
    // Tries sprite numbers 1 to 4. A CException from one number is caught inside the loop, so the
    // remaining numbers are still tried.
    void BuildSprites(StorageStack* file) override {
        for (int id = 1; id <= 4; ++id) {
            try {
                LoadSprite(file, id);
            } catch (CException* e) {
                e->Delete();
            }
        }
    }
};

// The display is started and the 640 by 480, 8-bit page made on the first call; later inputs draw
// over the same page, which is not cleared between runs.
CDibDC* Page() {
    static CDibDC* page = [] {
        kestrova::ui::start_display({"headless"});
        auto* p = new CDibDC;
        p->Create(640, 480, 8);
        return p;
    }();
    return page;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CDibDC* page = Page();
    IStorage* root = nullptr;
    if (kestrova::storage::open_storage_in_memory(data, size, &root) != S_OK || !root) return 0;
    StorageStack file(root);
    // Gives up the reference taken at opening. The stack goes on using the storage below, so it
    // must hold a reference of its own.
    root->Release();
    FuzzScreen screen;
    screen.m_pBackBuffer = page;
    screen.m_rcView = CRect(0, 0, 640, 480);
    try {
        screen.LoadScreenStorage(file);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
    const CRect all(0, 0, 640, 480);
    screen.Draw(&all);
    // States 0, 1, 2 and 3 are paired with pictures 1, 2, 1 and 2.
    for (CBoutonDeSprite* b : screen.m_buttons)
        for (int state = 0; state < 4; ++state) b->SetState(state, state % 2 + 1);
    // The loop has no step of its own: GetSprite moves pos to the next sprite.
    for (int tick = 0; tick < 6; ++tick)
        for (POSITION pos = screen.m_sprites.GetHeadPosition(); pos;) screen.m_sprites.GetSprite(pos)->Tick();
    screen.Draw(&all);
    for (POSITION pos = screen.m_sprites.GetHeadPosition(); pos;) {
        CSprite* s = screen.m_sprites.GetSprite(pos);
        // Tests the page's centre first, then a point derived from the sprite's own position.
        s->HitTest(320, 240, FALSE);
        s->HitTest(SpriteCoordinate(s->GetX(), 1), SpriteCoordinate(s->GetY(), 1), FALSE);
    }
    return 0;
}
