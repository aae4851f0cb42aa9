// A sprite screen on a screen file made here: what it shows, how its
// buttons follow the cursor and turn presses into commands for the main
// window, its help maps, and what a damaged file does to it.
#include <gtest/gtest.h>

#include "display/screens/sprite_button.h"
#include "screen_fixture.h"

namespace kestrova::test {
namespace {

class SpriteScreenTest : public ScreenTest {
protected:
    FileScreen* show_basic() {
        auto* s = new FileScreen(write_screen(files_, "basic.ECR", basic_screen()), {1});
        EXPECT_TRUE(frame().Show(s));
        pump();
        return s;
    }
    TempFolder files_;
};

TEST_F(SpriteScreenTest, ShowsTheBackgroundButtonsAtTheirOffsetAndKeyedSprites) {
    FileScreen* s = show_basic();
    ASSERT_EQ(s->m_buttons.GetSize(), 2);
    // Background blocks.
    for (POINT p : {POINT{0, 0}, POINT{639, 479}, POINT{200, 130}, POINT{64, 120}})
        EXPECT_EQ(pixel(p.x, p.y), background_index(p.x, p.y)) << p.x << "," << p.y;
    // Button 1's UP at (100, 50) + (3, -2); its pixel (0, 0) is the key.
    EXPECT_EQ(pixel(103, 48), background_index(103, 48));
    EXPECT_EQ(pixel(104, 48), 60u);
    EXPECT_EQ(pixel(122, 57), 60u);
    EXPECT_EQ(pixel(123, 57), background_index(123, 57));
    EXPECT_EQ(pixel(104, 58), background_index(104, 58));
    EXPECT_EQ(pixel(304, 50), 70u);
    // The still sprite shows the background through its key pixels.
    EXPECT_EQ(pixel(401, 300), 80u);
    EXPECT_EQ(pixel(400, 300), background_index(400, 300));
    EXPECT_EQ(pixel(405, 305), background_index(405, 305));
    EXPECT_EQ(pixel(407, 307), 80u);
}

TEST_F(SpriteScreenTest, HoverShowsTheFocusPictureAndLeavingGivesItBack) {
    FileScreen* s = show_basic();
    CBoutonDeSprite* home = s->FindButton(3785);
    ASSERT_NE(home, nullptr);
    move_to(s, 110, 52);
    advance(200);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kFocus);
    EXPECT_EQ(pixel(110, 52), 62u);
    move_to(s, 200, 200);
    advance(200);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kUp);
    EXPECT_EQ(pixel(110, 52), 60u);
    EXPECT_EQ(s->m_pHovered, nullptr);
}

TEST_F(SpriteScreenTest, PressAndReleasePostTheCommandOnceToTheMainWindow) {
    FileScreen* s = show_basic();
    CBoutonDeSprite* home = s->FindButton(3785);
    move_to(s, 110, 52);
    press(s, 110, 52);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kDown);
    EXPECT_EQ(pixel(110, 52), 61u);
    EXPECT_TRUE(frame().commands.empty());  // a push button waits for the release
    release(s, 110, 52);
    EXPECT_EQ(home->m_nState, CBoutonDeSprite::kFocus);
    EXPECT_EQ(frame().commands, std::vector<UINT>{3785});
}

TEST_F(SpriteScreenTest, MovingOffBeforeTheReleasePostsNothing) {
    FileScreen* s = show_basic();
    move_to(s, 110, 52);
    press(s, 110, 52);
    move_to(s, 200, 200);
    release(s, 200, 200);
    advance(400);
    EXPECT_TRUE(frame().commands.empty());
    EXPECT_EQ(s->FindButton(3785)->m_nState, CBoutonDeSprite::kUp);
}

TEST_F(SpriteScreenTest, AButtonWithoutDownPostsOnThePress) {
    FileScreen* s = show_basic();
    CBoutonDeSprite* back = s->FindButton(3784);
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->m_bPushButton);
    move_to(s, 310, 52);
    press(s, 310, 52);
    EXPECT_EQ(frame().commands, std::vector<UINT>{3784});
    release(s, 310, 52);
    EXPECT_EQ(frame().commands, std::vector<UINT>{3784});
}

TEST_F(SpriteScreenTest, DisableThenEnableAllLeavesEveryButtonUp) {
    FileScreen* s = show_basic();
    move_to(s, 110, 52);
    advance(200);
    ASSERT_EQ(s->FindButton(3785)->m_nState, CBoutonDeSprite::kFocus);
    s->SendMessage(WM_COMMAND, ID_DISABLE_ALL_BUTTONS, 0);
    pump();
    for (CBoutonDeSprite* b : s->m_buttons) EXPECT_EQ(b->m_nState, CBoutonDeSprite::kDisabled);
    EXPECT_EQ(pixel(110, 52), 63u);
    EXPECT_EQ(pixel(310, 52), 70u);  // no DISABLED picture: UP
    // A disabled button ignores presses.
    press(s, 110, 52);
    release(s, 110, 52);
    EXPECT_TRUE(frame().commands.empty());
    s->SendMessage(WM_COMMAND, ID_ENABLE_ALL_BUTTONS, 0);
    pump();
    for (CBoutonDeSprite* b : s->m_buttons) EXPECT_EQ(b->m_nState, CBoutonDeSprite::kUp);
    EXPECT_EQ(pixel(110, 52), 60u);
}

}  // namespace
}  // namespace kestrova::test
