/*
 * Turns JSON descriptions of screens into compound layout files, one for each page width, and
 * paints the dialog texture tiles. build_screen_file parses a source and hands its tree to
 * screen_part, which fills a ScreenFile and calls itself for nested storages. Pictures are drawn
 * on a Canvas from page coordinates, scaled by Style as they are drawn, then turned into palette
 * indices for the payload writers. A Context carries the icon table and the Style down the calls,
 * and each button state alters its own copy. Errors travel up as exceptions and get the source's
 * path in build_screen_file.
 */
#include "tools/kit/screen_source.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "tools/kit/bmp_writer.h"
#include "tools/kit/output_files.h"
#include "tools/kit/scenes.h"

namespace kestrova::kit {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Pixels of this colour in a source picture are the picture's transparent
// ones. They are written as one fixed index, which quantising never gives
// (the same colour is found earlier in the table), so no drawn pixel turns
// transparent by accident.
constexpr Rgb kKeyColour{255, 0, 255};
constexpr uint8_t kKeyIndex = 253;

// The casts keep the low eight bits of each shift: "#ff8000" parses to 0xff8000, so the shifts by
// 16, 8 and 0 give 255, 128 and 0.
Rgb colour(const json& j) {
    const std::string s = j.get<std::string>();
    if (s.size() != 7 || s[0] != '#') throw std::runtime_error("a colour is written \"#rrggbb\", not \"" + s + "\"");
    const unsigned long v = std::stoul(s.substr(1), nullptr, 16);
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Moves each channel percent_b hundredths of the way from a to b, in whole numbers cut toward
// zero: 192 toward 255 at 35 is 192 + 2205 / 100 = 214. A percentage from 0 to 100 keeps the
// result between the two channels, so the cast cannot wrap.
Rgb mix(Rgb a, Rgb b, int percent_b) {
    auto m = [&](int x, int y) { return static_cast<uint8_t>(x + (y - x) * percent_b / 100); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// The weights add up to 100, so g stays within 0 to 255. Mixing half way to 192 then flattens the
// contrast: black becomes 96, white 224 and pure red 134.
Rgb grey_of(Rgb c) {
    const auto g = static_cast<uint8_t>((c.r * 30 + c.g * 59 + c.b * 11) / 100);
    return mix({g, g, g}, {192, 192, 192}, 50);
}

// How a source is drawn: the page's scale, and the look of a button state.
struct Style {
    // v rounds to the nearest pixel, halves away from zero, and treats negative values as the
    // mirror of positive ones. At 8/5, 3 gives (24 + 2) / 5 = 5 and -3 gives -5; at 1/1 it changes
    // nothing.
    int num = 1, den = 1;  // 8/5 for the 1024 page
    bool grey = false;      // disabled look
    int shift = 0;          // pressed look: the icon moves down-right
    int v(int x) const {
        const long long p = static_cast<long long>(x) * num;
        return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
    }
    // For sizes and thicknesses, not positions: the floor of 1 keeps a scaled shape or picture
    // from vanishing.
    int len(int x) const { return std::max(1, v(x)); }
    // The key colour is exempt from greying because transparency is found by an exact match with
    // it. Greyed, it would become 148, 148, 148 and be drawn as a solid background.
    Rgb c(const json& j) const {
        const Rgb k = colour(j);
        return grey && !(k == kKeyColour) ? grey_of(k) : k;
    }
};

// Holds the icon table by reference, so the table must outlive every Context made from it. Copying
// a Context copies the Style and shares the icons.
struct Context {
    const json& icons;
    Style style;
};

// Declared ahead because an icon is itself a list of drawings: draw_op calls back here for it.
void draw_ops(Canvas& canvas, const json& ops, const Context& cx, int dx, int dy);

// A drawing is an array: its kind, then numbers, then a colour where the kind takes one. The
// offset is added in page units before scaling, so rounding happens once: at 8/5, point 1 in an
// icon at 3 lands on v(4) = 6, while v(3) + v(1) would give 7. A missing element makes at() throw.
void draw_op(Canvas& canvas, const json& op, const Context& cx, int dx, int dy) {
    const Style& s = cx.style;
    const std::string kind = op.at(0).get<std::string>();
    auto n = [&](size_t i) { return op.at(i).get<int>(); };
    auto X = [&](size_t i) { return s.v(n(i) + dx); };
    auto Y = [&](size_t i) { return s.v(n(i) + dy); };
    if (kind == "rect") {
        canvas.fill_rect(X(1), Y(2), X(3), Y(4), s.c(op.at(5)));
    } else if (kind == "ellipse") {
        canvas.fill_ellipse(X(1), Y(2), s.len(n(3)), s.len(n(4)), s.c(op.at(5)));
    } else if (kind == "triangle") {
        canvas.fill_triangle(X(1), Y(2), X(3), Y(4), X(5), Y(6), s.c(op.at(7)));
    } else if (kind == "line") {
        canvas.line(X(1), Y(2), X(3), Y(4), s.len(n(5)), s.c(op.at(6)));
    } else if (kind == "icon") {
        const std::string name = op.at(1).get<std::string>();
        if (!cx.icons.contains(name)) throw std::runtime_error("no icon \"" + name + "\"");
        // The icon's place is added to the offset unscaled, since the nested drawings scale the
        // sum themselves. Nested icons therefore add up their places.
        draw_ops(canvas, cx.icons.at(name), cx, dx + n(2), dy + n(3));
    } else {
        throw std::runtime_error("unknown drawing \"" + kind + "\"");
    }
}

void draw_ops(Canvas& canvas, const json& ops, const Context& cx, int dx, int dy) {
    for (const auto& op : ops) draw_op(canvas, op, cx, dx, dy);
}

// A raised (or, pressed, sunk) face with a 2-pixel edge.
void bevel(Canvas& c, Rgb face, bool sunk, int edge) {
    // For a face channel of 192 the light edge is 229 and the dark one 96. Sinking the face only
    // swaps which sides get them.
    const Rgb light = mix(face, {255, 255, 255}, 60), dark = mix(face, {0, 0, 0}, 50);
    c.fill_rect(0, 0, c.width(), c.height(), face);
    const Rgb tl = sunk ? dark : light, br = sunk ? light : dark;
    c.fill_rect(0, 0, c.width(), edge, tl);
    c.fill_rect(0, 0, edge, c.height(), tl);
    // Drawn after the left strip, so the bottom-left corner takes the bottom colour. The right
    // strip starts below the top edge, which leaves the top-right corner in the top colour.
    c.fill_rect(0, c.height() - edge, c.width(), c.height(), br);
    c.fill_rect(c.width() - edge, edge, c.width(), c.height(), br);
}

// The key is looked for on the canvas, not in the quantised result, where its colour has already
// become an ordinary table index. Only exact matches count, so a pixel merely close to the key
// stays opaque.
IndexedPicture to_indexed(const Canvas& canvas) {
    IndexedPicture p = quantise(canvas, display_palette());
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.at(x, y) == kKeyColour) p.pixels[static_cast<size_t>(y) * p.width + x] = kKeyIndex;
    return p;
}

// keyed travels with the pixels so that sprite can choose the default for "opaque" from it.
struct Picture {
    IndexedPicture pixels;
    bool keyed = false;
};

// A picture source: size, then a base (fill, key, gradient, scene or button
// face), then drawings on top, all in page coordinates.
Picture picture(const json& j, Context cx) {
    const Style& s = cx.style;
    const auto size = j.at("size").get<std::vector<int>>();
    if (size.size() != 2 || size[0] <= 0 || size[1] <= 0) throw std::runtime_error("a picture size is [width, height]");
    // On the 1024 page a 25-pixel width becomes 40. The canvas has the final size from the start;
    // nothing is resampled afterwards.
    const int w = s.len(size[0]), h = s.len(size[1]);
    Picture out;
    out.keyed = j.value("keyed", false);
    // The bases are applied in a fixed order and a later one covers an earlier one: key or fill,
    // then scene, gradient and face. A keyed picture ignores "fill", and a scene replaces the
    // whole canvas, key background included.
    Canvas canvas(w, h, out.keyed ? kKeyColour : (j.contains("fill") ? s.c(j["fill"]) : Rgb{192, 192, 192}));
    if (j.contains("scene")) {
        canvas = draw_scene(j["scene"].get<std::string>(), w, h);
    }
    if (j.contains("gradient")) canvas.vertical_gradient(0, h - 1, s.c(j["gradient"].at(0)), s.c(j["gradient"].at(1)));
    int dx = 0, dy = 0;
    if (j.contains("face")) {
        // A non-zero shift also means sunk, so DOWN needs no flag of its own. The edge is 2 pixels
        // on the 640 page and 3 on the 1024 page.
        bevel(canvas, s.c(j["face"]), s.shift != 0, s.len(2));
        // Only a picture with a face moves its drawings when pressed; without one the offset stays
        // zero.
        dx = dy = s.shift;
    }
    draw_ops(canvas, j.value("draw", json::array()), cx, dx, dy);
    if (j.value("mask", false)) {
        // A mask picture: index 0 where it is drawn black, 255 elsewhere,
        // whatever the palette holds there.
        out.pixels = quantise(canvas, display_palette());
        // This overwrites every quantised value, so quantise serves here for the size and the
        // buffer. Black must match exactly, and key-coloured pixels become 255 like the rest,
        // because a mask returns before to_indexed.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out.pixels.pixels[static_cast<size_t>(y) * w + x] = canvas.at(x, y) == Rgb{0, 0, 0} ? 0 : 255;
        return out;
    }
    out.pixels = to_indexed(canvas);
    return out;
}

// Unlike a size, a point may be zero or negative, so it goes through v and not len.
std::pair<int, int> point(const json& j, const Style& s) {
    const auto p = j.get<std::vector<int>>();
    if (p.size() != 2) throw std::runtime_error("a point is [x, y]");
    return {s.v(p[0]), s.v(p[1])};
}

// Each edge is scaled by itself, so rectangles that share an edge still share it after scaling,
// while equal widths may differ by a pixel. At 8/5, 3 to 5 becomes 5 to 8, and 4 to 6 becomes 6 to
// 10.
Rect rect(const json& j, const Style& s) {
    const auto r = j.get<std::vector<int>>();
    if (r.size() != 4) throw std::runtime_error("a rectangle is [left, top, right, bottom]");
    return {s.v(r[0]), s.v(r[1]), s.v(r[2]), s.v(r[3])};
}

std::optional<uint8_t> key_if(bool transparent) {
    return transparent ? std::optional<uint8_t>(kKeyIndex) : std::nullopt;
}

// The cells of a sheet source, each a picture of the sheet's frame size.
std::vector<IndexedPicture> sheet_cells(const json& sj, const Context& cx) {
    std::vector<IndexedPicture> cells;
    for (const auto& f : sj.at("frames")) cells.push_back(picture(f, cx).pixels);
    if (cells.size() != static_cast<size_t>(sj.at("columns").get<int>() * sj.at("rows").get<int>()))
        throw std::runtime_error("a sheet holds columns x rows frames");
    // sheet_of and spanned_state take the frame size from the first cell and use it for the
    // others, so a cell of another size has to be refused here.
    for (const auto& c : cells)
        if (c.width != cells[0].width || c.height != cells[0].height)
            throw std::runtime_error("the frames of a sheet are of one size");
    return cells;
}

// Lays cells out left to right, then down, and needs at least one cell, all of one size. With six
// 10x8 cells in 3 columns the sheet is 30x16, and cell 4 starts at 4 % 3 * 10 = 10, 4 / 3 * 8 = 8.
IndexedPicture sheet_of(const std::vector<IndexedPicture>& cells, int columns) {
    const int fw = cells[0].width, fh = cells[0].height;
    const int rows = static_cast<int>(cells.size()) / columns;
    IndexedPicture sheet;
    sheet.width = fw * columns;
    sheet.height = fh * rows;
    sheet.pixels.assign(static_cast<size_t>(sheet.width) * sheet.height, 0);
    for (size_t i = 0; i < cells.size(); ++i) {
        const int ox = static_cast<int>(i) % columns * fw, oy = static_cast<int>(i) / columns * fh;
        for (int yy = 0; yy < fh; ++yy)
            for (int xx = 0; xx < fw; ++xx)
                sheet.pixels[static_cast<size_t>(oy + yy) * sheet.width + ox + xx] = cells[i].at(xx, yy);
    }
    return sheet;
}

// A sprite storage: a still picture, a sheet ("MEM") or a frame set ("FIC").
void sprite(ScreenFile& file, const std::string& path, const json& j, const Context& cx) {
    const auto [x, y] = j.contains("at") ? point(j["at"], cx.style) : std::pair{0, 0};
    const Palette& palette = display_palette();
    // The first form found wins, in the order still, sheet, frames. Run-length rows are off by
    // default for a sheet and on for a frame set.
    if (j.contains("still")) {
        const Picture p = picture(j["still"], cx);
        put_still_sprite(file, path, p.pixels, x, y, j.value("opaque", !p.keyed), palette);
    } else if (j.contains("sheet")) {
        const json& sj = j["sheet"];
        SheetSprite sheet;
        sheet.columns = sj.at("columns").get<int>();
        sheet.rows = sj.at("rows").get<int>();
        sheet.fps = sj.at("fps").get<int>();
        sheet.rle = sj.value("rle", false);
        sheet.transparent = key_if(sj.value("transparent", false));
        sheet.sheet = sheet_of(sheet_cells(sj, cx), sheet.columns);
        put_sheet_sprite(file, path, sheet, x, y, palette);
    } else if (j.contains("frames")) {
        const json& fj = j["frames"];
        FrameSetSprite set;
        set.fps = fj.at("fps").get<int>();
        set.rle = fj.value("rle", true);
        set.transparent = key_if(fj.value("transparent", false));
        for (const auto& f : fj.at("list")) {
            Frame frame;
            frame.picture = picture(f.at("picture"), cx).pixels;
            // A frame without "at" sits at the sprite's origin. The offset is scaled like any
            // point, apart from the sprite's own position.
            if (f.contains("at")) std::tie(frame.left, frame.top) = point(f["at"], cx.style);
            set.frames.push_back(std::move(frame));
        }
        put_frame_set_sprite(file, path, set, x, y, palette);
    } else {
        throw std::runtime_error("a sprite is \"still\", \"sheet\" or \"frames\"");
    }
}

// The look of a button state drawn from the button's "look": the face and
// its icon, raised, lit, sunk or greyed.
json look_state(const json& look, const std::string& state) {
    json p = look;
    // Cuts the name at its first digit, so "FOCUS2" is styled as "FOCUS". Without a digit the
    // search gives npos and substr keeps the whole name.
    const std::string base = state.substr(0, state.find_first_of("0123456789"));
    // The lit face goes back into the JSON as text because picture reads its colours from there:
    // "#c0c0c0" becomes "#d6d6d6". The sunk and grey looks come from state_style instead.
    if (base == "FOCUS") p["face"] = "#" + [&] {
        const Rgb f = mix(colour(look.at("face")), {255, 255, 255}, 35);
        char t[8];
        std::snprintf(t, sizeof t, "%02x%02x%02x", f.r, f.g, f.b);
        return std::string(t);
    }();
    return p;
}

// Works on a copy, so the page scale is kept and the caller's style is untouched. The shift is in
// page units and is scaled later along with the drawings.
Style state_style(Style s, const std::string& state) {
    const std::string base = state.substr(0, state.find_first_of("0123456789"));
    if (base == "DOWN") s.shift = 2;
    if (base == "DISABLED") s.grey = true;
    return s;
}

// A named button's pictures span its name's text record as well as its
// face, so that the name is part of the press area: each state is a sheet
// (hit by its rectangle, drawn through its key) whose frames hold the face
// at its place and the key everywhere else, so the record's text, drawn
// beneath the button, shows through. A screen runs all its animations on
// one timer at the pace of the one started last, so a screen with
// animations of its own gives its named buttons that pace ("name_fps").
void spanned_state(ScreenFile& file, const std::string& path, const json& s, const Context& cx, int x, int y,
                   const Rect& name, int fps) {
    const auto [ax, ay] = s.contains("at") ? point(s["at"], cx.style) : std::pair{0, 0};
    std::vector<IndexedPicture> cells;
    int columns = 1;
    if (s.contains("still")) {
        cells.push_back(picture(s["still"], cx).pixels);
    } else if (s.contains("sheet")) {
        cells = sheet_cells(s["sheet"], cx);
        columns = s["sheet"].at("columns").get<int>();
        // A sheet's own pace replaces the one passed in, which therefore only applies to still
        // pictures.
        fps = s["sheet"].at("fps").get<int>();
    } else {
        throw std::runtime_error("a named button's state is a still picture or a sheet");
    }
    // The frame size is copied before the loop below, which replaces cells[0] by its widened form.
    // Reading the size from the cells inside the loop would give the wrong one from the second
    // cell on.
    const int fl = x + ax, ft = y + ay, fw = cells[0].width, fh = cells[0].height;
    // The smallest rectangle around face and name. A 40x20 face at 100, 50 with a name at 90, 75,
    // 160, 90 spans 90, 50 to 160, 90: each frame is 70x40 with the face at 10, 0.
    const Rect span{std::min(fl, name.left), std::min(ft, name.top), std::max(fl + fw, name.right),
                    std::max(ft + fh, name.bottom)};
    for (IndexedPicture& cell : cells) {
        IndexedPicture wide;
        wide.width = span.right - span.left;
        wide.height = span.bottom - span.top;
        wide.pixels.assign(static_cast<size_t>(wide.width) * wide.height, kKeyIndex);
        for (int yy = 0; yy < fh; ++yy)
            for (int xx = 0; xx < fw; ++xx)
                wide.pixels[static_cast<size_t>(ft - span.top + yy) * wide.width + fl - span.left + xx] = cell.at(xx, yy);
        cell = std::move(wide);
    }
    SheetSprite sheet;
    sheet.columns = columns;
    sheet.rows = static_cast<int>(cells.size()) / columns;
    sheet.fps = fps;
    sheet.transparent = kKeyIndex;
    sheet.sheet = sheet_of(cells, columns);
    // Sprite positions count from the button's own point, so that point is taken off again; in the
    // example above the sheet sits at -10, 0.
    put_sheet_sprite(file, path, sheet, span.left - x, span.top - y, display_palette());
}

// The place of the text record `id` of a screen part.
Rect text_place(const json& part, uint32_t id, const Style& s) {
    // Scaled with the same Style as the record that screen_part writes, so the span and the drawn
    // text agree to the pixel. The first record with the id is taken.
    for (const auto& t : part.value("texts", json::array()))
        if (t.at("id").get<uint32_t>() == id) return rect(t.at("rect"), s);
    throw std::runtime_error("a button is named by text record " + std::to_string(id) + ", which its part lacks");
}

// Writes INFO, then one storage for each state. States are gathered first from "look" and then
// from "states", and a named button goes through spanned_state, a bitmap button through
// put_plain_picture, any other through sprite.
void button(ScreenFile& file, const std::string& path, const json& j, const json& part, const Context& cx,
            bool bitmap_button, bool needs_up) {
    const auto [x, y] = point(j.at("at"), cx.style);
    file.stream(path + "/INFO",
                button_info(j.at("command").get<uint32_t>(), x, y, j.value("tooltip", 0u)));
    std::map<std::string, json> states;
    if (j.contains("look")) {
        const json& look = j["look"];
        for (const auto& name : j.at("look_states")) {
            const std::string state = name.get<std::string>();
            json still = look_state(look, state);
            // Numbered states show the selected form: the extra drawing is appended, so it lies on
            // top of the icon. If the look has no "draw", indexing creates a null that push_back
            // turns into an array.
            if (state.find_first_of("0123456789") != std::string::npos && look.contains("selected"))
                still["draw"].push_back(look["selected"]);
            states[state] = json{{"still", still}, {"style", state}};
        }
    }
    const json explicit_states = j.value("states", json::object());
    // An explicit state replaces a drawn one of the same name outright; the two are not merged.
    // The object is kept in a local because items() only refers to it, and a temporary could be
    // gone before the loop ran.
    for (const auto& [name, s] : explicit_states.items()) states[name] = s;
    if (states.empty() || (needs_up && !states.count("UP"))) throw std::runtime_error("a button needs an UP picture");
    std::optional<Rect> named;
    if (j.contains("look") && j["look"].contains("name")) {
        if (bitmap_button) throw std::runtime_error("a bitmap button is not named by a text record");
        named = text_place(part, j["look"]["name"].get<uint32_t>(), cx.style);
    }
    for (const auto& [name, s] : states) {
        Context state_cx = cx;
        // A state takes its look from its own name unless "style" names another.
        state_cx.style = state_style(cx.style, s.value("style", name));
        if (named) {
            spanned_state(file, path + "/" + name, s, state_cx, x, y, *named, j["look"].value("name_fps", 1));
        } else if (bitmap_button) {
            put_plain_picture(file, path + "/" + name, picture(s.at("still"), state_cx).pixels, display_palette());
        } else {
            sprite(file, path + "/" + name, s, state_cx);
        }
    }
}

void screen_part(ScreenFile& file, const std::string& prefix, const json& j, const Context& cx) {
    const Style& s = cx.style;
    // Joins a name to its storage's path. The root has no prefix, since a leading slash would make
    // an empty element name.
    auto at = [&](const std::string& name) { return prefix.empty() ? name : prefix + "/" + name; };
    if (j.contains("background")) {
        const Picture bg = picture(j["background"], cx);
        file.stream(at("IMAGE"), write_bmp8(bg.pixels, display_palette()));
    }
    if (j.contains("help")) {
        const json& h = j["help"];
        std::vector<std::pair<uint32_t, uint32_t>> controls;
        for (const auto& c : h.value("controls", json::array()))
            controls.push_back({c.at(0).get<uint32_t>(), c.at(1).get<uint32_t>()});
        std::vector<HelpArea> areas;
        // The first four numbers of an area are page coordinates and get scaled; the fifth is the
        // help id and must not be.
        for (const auto& a : h.value("areas", json::array()))
            areas.push_back({rect(json::array({a.at(0), a.at(1), a.at(2), a.at(3)}), s), a.at(4).get<uint32_t>()});
        file.stream(at("MAPID/MCTRL"), mctrl_stream(controls));
        file.stream(at("MAPID/VRECT"), vrect_stream(areas));
    }
    const bool bitmap_buttons = j.value("bitmap_buttons", false);
    int n = 0;
    // Numbered from Bouton1 in JSON order, so reordering the list renames the storages. These
    // buttons must have an UP state, while the named ones below need only some state.
    for (const auto& b : j.value("buttons", json::array()))
        button(file, at("Bouton" + std::to_string(++n)), b, j, cx, bitmap_buttons, true);
    const json named = j.value("named_buttons", json::object());
    for (const auto& [name, b] : named.items())
        button(file, at(name), b, j, cx, bitmap_buttons, false);
    // Text records have a count of their own, starting again at Texte1.
    n = 0;
    for (const auto& t : j.value("texts", json::array())) {
        TextRecord r;
        r.control_id = t.at("id").get<uint32_t>();
        r.text_id = t.value("text", 0u);
        r.rect = rect(t.at("rect"), s);
        r.align = t.value("align", uint8_t{0});
        r.spread = t.value("spread", uint8_t{0});
        r.framed = t.value("framed", uint8_t{0});
        file.stream(at("Texte" + std::to_string(++n)), text_record(r));
    }
    const json rects = j.value("rects", json::object());
    for (const auto& [name, r] : rects.items()) file.stream(at(name), rect_stream(rect(r, s)));
    // Comes after "rects", so it replaces an entry of the same name there.
    if (j.contains("utile")) file.stream(at("UTILE"), rect_stream(rect(j["utile"], s)));
    // Pictures alone (BITMAPINFO and DONNEES), read by screens of their own.
    const json pictures = j.value("pictures", json::object());
    for (const auto& [name, p] : pictures.items())
        put_plain_picture(file, at(name), picture(p, cx).pixels, display_palette());
    const json sprites = j.value("sprites", json::object());
    for (const auto& [name, sp] : sprites.items()) sprite(file, at(name), sp, cx);
    const json storages = j.value("storages", json::object());
    for (const auto& [name, sub] : storages.items()) {
        // Made explicitly so that a storage whose description is empty still appears in the file.
        file.storage(at(name));
        screen_part(file, at(name), sub, cx);
    }
}

json read_source(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    // An empty file gives empty text, which parse refuses with an exception like any other
    // malformed JSON.
    return json::parse(text.str());
}

}  // namespace

std::string screen_file_name(const std::string& screen, PageWidth page) {
    return std::string(page == 640 ? "L06" : "L10") + screen + ".ECR";
}

ScreenFile build_screen_file(const fs::path& source, PageWidth page) {
    // Checked outside the try block, so a wrong page width reaches the caller as invalid_argument
    // and is not blamed on the source.
    if (page != 640 && page != 1024) throw std::invalid_argument("screen files are written for 640 or 1024 pages");
    try {
        const json j = read_source(source);
        // A named local because Context keeps a reference to it; it has to live until screen_part
        // returns.
        const json icons = j.value("icons", json::object());
        Context cx{icons, Style{}};
        if (page == 1024) cx.style = Style{8, 5};
        ScreenFile file;
        screen_part(file, "", j, cx);
        return file;
    } catch (const std::exception& e) {
        throw std::runtime_error(source.string() + ": " + e.what());
    }
}

std::vector<std::string> write_screen_files(const fs::path& sources, const fs::path& bundle) {
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(sources))
        if (e.is_regular_file() && e.path().extension() == ".json") found.push_back(e.path());
    // Directory iteration has no fixed order; sorting makes the order of writing and the returned
    // list repeatable.
    std::sort(found.begin(), found.end());
    std::vector<std::string> written;
    for (const auto& source : found)
        for (PageWidth page : {640, 1024}) {
            const std::string name = screen_file_name(source.stem().string(), page);
            // The whole file is built in memory before it is written. A source that throws ends
            // the run, and the files written before it stay.
            write_output(bundle / name, build_screen_file(source, page).bytes());
            written.push_back(name);
        }
    return written;
}

void write_dialog_textures(const fs::path& bundle) {
    const Palette& palette = display_palette();
    // A warm paper tile with a faint weave, and the two edge tiles of the
    // raised frame drawn over it.
    Canvas main(64, 64, {236, 226, 200});
    // Two slanted dot patterns laid over each other: 2, 2 is marked because 10 + 6 = 16, and 5, 2
    // because 15 + 14 = 29. The first repeats every 16 pixels, which divides 64, so it runs on
    // across neighbouring tiles.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if ((x * 5 + y * 3) % 16 == 0 || (x * 3 + y * 7) % 29 == 0) main.set(x, y, {222, 208, 176});
    Canvas light(8, 8, {255, 251, 240});
    // 3 and 8 share no factor, so the dots fall once in each row: 0, 3, 6, 1, 4, 7, 2, 5. The
    // shadow tile does the same across its columns with 5.
    for (int i = 0; i < 8; ++i) light.set(i, (i * 3) % 8, {246, 240, 224});
    Canvas shadow(8, 8, {128, 112, 88});
    for (int i = 0; i < 8; ++i) shadow.set((i * 5) % 8, i, {100, 88, 70});
    for (const char* suffix : {"L", "E"}) {
        const std::string s = suffix;
        write_output(bundle / ("FonDlg" + s + ".bmp"), write_bmp8(quantise(main, palette), palette));
        write_output(bundle / ("FonDlgC" + s + ".bmp"), write_bmp8(quantise(light, palette), palette));
        write_output(bundle / ("FonDlgS" + s + ".bmp"), write_bmp8(quantise(shadow, palette), palette));
    }
}

}  // namespace kestrova::kit
