/*
 * Draws a named scene on a fresh canvas from rectangles, ellipses, triangles and lines. draw_scene
 * picks the function by name and hands it a Scaled, which turns thousandths into pixels and draws
 * straight onto the canvas it refers to. Later shapes cover earlier ones, so each scene goes from
 * back to front and the order of its calls is part of the picture.
 */
#include "tools/kit/scenes.h"

#include <stdexcept>

namespace kestrova::kit {
namespace {

constexpr Rgb kSkyTop{120, 170, 255}, kSkyLow{230, 240, 255}, kGrass{60, 150, 50}, kRoad{120, 120, 120};
constexpr Rgb kWhite{255, 255, 255}, kBrown{150, 96, 50}, kRed{200, 40, 40}, kYellow{250, 210, 60};
constexpr Rgb kDark{40, 40, 40}, kBlue{40, 80, 180}, kCream{255, 251, 240};

// Coordinates in thousandths of the picture, so every size shows the same scene.
struct Scaled {
    // A reference, so the canvas must outlive this object.
    Canvas& c;
    // Division drops the fraction: 370 at a width of 160 gives 59. Shapes that share a coordinate
    // still meet without a gap, since equal input gives an equal pixel.
    int x(int t) const { return c.width() * t / 1000; }
    int y(int t) const { return c.height() * t / 1000; }
    void rect(int l, int t, int r, int b, Rgb col) { c.fill_rect(x(l), y(t), x(r), y(b), col); }
    void ellipse(int cx, int cy, int rx, int ry, Rgb col) { c.fill_ellipse(x(cx), y(cy), x(rx), y(ry), col); }
    void triangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgb col) {
        c.fill_triangle(x(x0), y(y0), x(x1), y(y1), x(x2), y(y2), col);
    }
};

void outdoor(Scaled& s, Rgb ground) {
    s.c.vertical_gradient(0, s.y(600), kSkyTop, kSkyLow);
    s.rect(0, 600, 1000, 1000, ground);
    // Radii scale with width and height apart, so 60 and 80 make a round sun at four to three: 38
    // by 38 pixels at 640 by 480.
    s.ellipse(850, 150, 60, 80, kYellow);
}

void cafe(Scaled& s) {
    s.rect(0, 0, 1000, 1000, kCream);
    s.rect(0, 700, 1000, 1000, kBrown);  // the counter
    s.ellipse(450, 640, 150, 40, kWhite);  // saucer
    s.rect(370, 420, 530, 640, kWhite);    // cup
    s.ellipse(450, 430, 80, 20, kBrown);   // coffee
    s.ellipse(560, 520, 45, 60, kWhite);   // handle
    // The wall's colour over the white ellipse leaves a ring. It starts at 538, right of the cup's
    // edge at 530, so it does not cut into the cup.
    s.ellipse(560, 520, 22, 35, kCream);
    // The thickness of 3 is in pixels and does not grow with the picture.
    for (int i = 0; i < 3; ++i) s.c.line(s.x(400 + i * 50), s.y(380), s.x(420 + i * 50), s.y(250), 3, {160, 160, 164});
}

void station(Scaled& s) {
    outdoor(s, kRoad);
    s.rect(100, 380, 800, 620, kRed);  // the carriage
    // Four windows, 110 wide and 160 apart; the last ends at 730, inside the carriage's 800.
    for (int i = 0; i < 4; ++i) s.rect(140 + i * 160, 420, 250 + i * 160, 520, kSkyLow);
    s.ellipse(220, 640, 50, 60, kDark);
    s.ellipse(680, 640, 50, 60, kDark);
    s.rect(0, 700, 1000, 720, kDark);  // rails
    s.rect(0, 780, 1000, 800, kDark);
}

void park(Scaled& s) {
    outdoor(s, kGrass);
    s.rect(180, 350, 230, 650, kBrown);
    // Reaches down to 440 and so hides the top of the trunk, which starts at 350.
    s.ellipse(205, 300, 130, 140, {40, 120, 40});
    s.ellipse(600, 560, 40, 50, {240, 200, 170});  // two friends
    s.rect(560, 610, 640, 800, kBlue);
    s.ellipse(760, 560, 40, 50, {200, 150, 110});
    s.rect(720, 610, 800, 800, kRed);
}

void shop(Scaled& s) {
    s.rect(0, 0, 1000, 1000, {230, 230, 230});
    s.rect(100, 150, 900, 170, kDark);  // the rail
    const Rgb colours[] = {kRed, kBlue, kYellow, kGrass};
    for (int i = 0; i < 4; ++i) {
        const int l = 150 + i * 190;
        // The tip at 170 touches the rail's lower edge, and the base at 300 meets the garment
        // below.
        s.triangle(l, 300, l + 150, 300, l + 75, 170, colours[i]);  // hanger and shoulders
        s.rect(l, 300, l + 150, 620, colours[i]);
    }
    s.rect(0, 800, 1000, 1000, kBrown);
}

void town(Scaled& s) {
    outdoor(s, kRoad);
    const Rgb walls[] = {{200, 160, 120}, {220, 220, 200}, {180, 120, 100}};
    for (int i = 0; i < 3; ++i) {
        const int l = 80 + i * 300;
        s.rect(l, 300, l + 240, 620, walls[i]);
        // The roof overhangs its wall by 20 on both sides. With houses 300 apart, one roof ends at
        // 340 and the next begins at 360.
        s.triangle(l - 20, 300, l + 260, 300, l + 120, 180, kRed);
        s.rect(l + 90, 480, l + 150, 620, kBrown);
    }
    s.rect(0, 780, 1000, 800, kWhite);
}

void home(Scaled& s) {
    outdoor(s, kGrass);
    s.rect(300, 380, 700, 700, kCream);
    s.triangle(260, 380, 740, 380, 500, 200, kRed);
    s.rect(460, 540, 540, 700, kBrown);
    // The windows sit high enough for the home screen's buttons to cover
    // them: lower, they showed under the labels below those buttons as if
    // the labels' words were selected.
    s.rect(340, 400, 420, 480, kSkyTop);
    s.rect(580, 400, 660, 480, kSkyTop);
}

}  // namespace

Canvas draw_scene(const std::string& name, int width, int height) {
    // Made before the name is looked at; an unknown name throws and the canvas is dropped.
    Canvas canvas(width, height, kWhite);
    Scaled s{canvas};
    if (name == "cafe") cafe(s);
    else if (name == "station") station(s);
    else if (name == "park") park(s);
    else if (name == "shop") shop(s);
    else if (name == "town") town(s);
    else if (name == "home") home(s);
    else throw std::runtime_error("no scene called " + name);
    return canvas;
}

}  // namespace kestrova::kit
