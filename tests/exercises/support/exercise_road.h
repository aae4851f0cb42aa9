#pragma once
// What the road tests of the exercises screen share: the program started on
// one course, opening a tab of the screen, the tab shown, its score line,
// the student's tracking file, points of a tab on the screen, pixels of a
// screenshot and the mouse dragging on the headless display.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "core/config/interface_texts.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "exercises/exercise_screen.h"
#include "exercises/ordering.h"
#include "platform/backend/headless_backend.h"
#include "platform/registry/app_profile.h"
#include "platform/ui/display.h"
#include "tests/support/program_driver.h"
#include "tests/support/shown_words.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {

// The exercise the exercises screen shows, as T; null when another screen
// or another kind of exercise is shown.
template <class T>
T* CurrentExercise(ProgramRun& run) {
    auto* screen = run.top<CExercice>();
    return screen ? dynamic_cast<T*>(screen->GetCurrentExercise()) : nullptr;
}

// The exercises screen opened from the frame, then its tab; false when a
// step does not settle or the screen does not open.
inline bool OpenExerciseTab(ProgramRun& run, UINT tab) {
    run.probe().post_command(ID_FRAME_EXERCISES);
    if (!run.probe().wait_idle() || run.top_screen() != "CExercice") return false;
    run.probe().post_command(tab);
    return run.probe().wait_idle();
}

// The sample course alone, recognition off: every tab answered by mouse.
inline ProgramOptions OneCourseWithoutVoice() {
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "RecoEnable", 0); };
    return options;
}

// In the sample course's exercise file `name` (Type5.001, ...), the first
// `from` replaced by `to`; said as a failure when the file lacks it. For a
// ProgramOptions::prepare: the course then plays the changed exercise.
inline void ChangeExerciseFile(ProgramRun& run, const std::string& name, const std::string& from,
                               const std::string& to) {
    const std::filesystem::path file = run.courses() / "ANG10001" / "EXERCICE" / name;
    std::string body = read_all(file);
    const size_t at = body.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << name << " holds no \"" << from << "\"";
        return;
    }
    body.replace(at, from.size(), to);
    std::ofstream(file, std::ios::binary) << body;
}

// The sample course alone, recognition off, its exercise file `name`
// changed as ChangeExerciseFile does.
inline ProgramOptions OneCourseWithoutVoice(const std::string& name, const std::string& from, const std::string& to) {
    ProgramOptions options = OneCourseWithoutVoice();
    const auto base = options.prepare;
    options.prepare = [=](ProgramRun& run) {
        base(run);
        ChangeExerciseFile(run, name, from, to);
    };
    return options;
}

// Start-up, the student's name, then the exercises screen on this tab;
// false when a step fails.
inline bool StartOnExerciseTab(ProgramRun& run, UINT tab) {
    return run.start() && run.enter_name("Anna") && OpenExerciseTab(run, tab);
}

// Start-up, the student's name, then the exercises screen on this tab: its
// exercise, as T; null, with the step that failed said, otherwise.
template <class T>
T* StartOnExercise(ProgramRun& run, UINT tab) {
    if (!StartOnExerciseTab(run, tab)) {
        ADD_FAILURE() << "tab " << tab << " of the exercises screen did not open";
        return nullptr;
    }
    T* exercise = CurrentExercise<T>(run);
    if (!exercise) ADD_FAILURE() << "tab " << tab << " shows no exercise of the kind expected";
    return exercise;
}

// Home again, then the close: the program's exit code (-1, said as a
// failure, when home does not settle).
inline int HomeThenClose(ProgramRun& run) {
    run.probe().post_command(ID_FRAME_HOME);
    if (!run.probe().wait_idle()) {
        ADD_FAILURE() << "home did not settle";
        return -1;
    }
    return run.close();
}

// The label-placing tab (3800) and its text window (1352), the program
// started on it; a null, with the step that failed said, when a step fails.
struct LabelPlacing {
    CType3* tab = nullptr;
    CFenTexte* text = nullptr;
};
inline LabelPlacing StartOnLabelPlacing(ProgramRun& run) {
    LabelPlacing placing;
    placing.tab = StartOnExercise<CType3>(run, 3800);
    if (!placing.tab) return placing;
    placing.text = ShownWindow(placing.tab->GetTextWindows(), 1352);
    if (!placing.text) ADD_FAILURE() << "the label-placing tab shows no text (1352)";
    return placing;
}

// The shown text windows reading as interface text `id`.
inline int ShownTextsReading(ProgramRun& run, UINT id) {
    CString text;
    LoadUiText(text, id);
    int n = 0;
    for (const display::ShownText& t : run.probe().shown_texts()) n += t.text == text.GetString();
    return n;
}

// A point or a rectangle of a window's client area, on the screen.
inline CPoint OnScreen(CWnd* w, CPoint p) {
    w->ClientToScreen(&p);
    return p;
}
inline CRect OnScreen(CWnd* w, const CRect& r) { return CRect(OnScreen(w, r.TopLeft()), OnScreen(w, r.BottomRight())); }

// The pixels of a rectangle of the screen, row by row.
inline std::vector<uint32_t> Pixels(ProgramRun& run, const RECT& r) {
    const display::RgbFrame shot = run.probe().screenshot();
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(shot.at(x, y));
    return out;
}

// Pixels of this colour (0xRRGGBB) in a rectangle of the screenshot.
inline int CountOf(const display::RgbFrame& shot, uint32_t colour, const CRect& area) {
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) n += shot.at(x, y) == colour;
    return n;
}

// The three-dimensional frame of an exercise's area (the zones' area, the
// layout's narrowed by 5 pixels a side): grey two pixels left of it, black
// one pixel left, halfway down.
inline void ExpectFramed(const display::RgbFrame& shot, CWnd* view, CRect area) {
    area.InflateRect(5, 0);
    const CPoint left = OnScreen(view, CPoint(area.left, (area.top + area.bottom) / 2));
    EXPECT_EQ(shot.at(left.x - 2, left.y), 0x808080u) << "no grey edge at " << left.x - 2 << "," << left.y;
    EXPECT_EQ(shot.at(left.x - 1, left.y), 0x000000u) << "no black edge at " << left.x - 1 << "," << left.y;
}

// The left button pressed at one screen point, the mouse moved through the
// middle to another and released there; then the program settles.
inline bool DragOnScreen(ProgramRun& run, CPoint from, CPoint to) {
    display::HeadlessBackend* screen = ui::headless_display();
    if (!screen) return false;
    screen->move_mouse(from.x, from.y);
    screen->press(display::MouseButton::left, from.x, from.y);
    screen->move_mouse((from.x + to.x) / 2, (from.y + to.y) / 2);
    screen->move_mouse(to.x, to.y);
    screen->release(display::MouseButton::left, to.x, to.y);
    return run.probe().wait_idle();
}

// A click on the middle of a sprite button of a view. The pointer first
// goes to a bare corner of the view: a button takes a press only once the
// pointer has moved onto it.
inline bool ClickButton(ProgramRun& run, CVueSprite* view, UINT command) {
    const CRect r = ButtonOnScreen(view, command);
    if (r.IsRectEmpty()) return false;
    CPoint corner(2, 2);
    view->ClientToScreen(&corner);
    return run.probe().click(corner.x, corner.y) && run.probe().click(r.CenterPoint().x, r.CenterPoint().y);
}

// The words of an exercise's score line (1295), blanks left out; "?" when
// the tab has none.
inline std::string ScoreLine(CTypeBase* view) {
    const CFenTexte* line = ShownWindow(view->GetTextWindows(), 1295);
    return line ? Squeezed(line) : "?";
}

// The texts of the ordering's pieces placed so far, in their order.
inline std::vector<std::string> PlacedPieces(CType2* order) {
    std::vector<std::string> texts;
    for (int k : order->Zones().Selection())
        if (k >= 0 && static_cast<size_t>(k) < order->Parts().size())
            texts.emplace_back(order->Parts()[static_cast<size_t>(k)].GetString());
    return texts;
}

// The bytes of the first course.fup below the tracking folder, empty none.
inline std::string CourseTrackingFile(ProgramRun& run) {
    for (const std::string& f : ProgramRun::files_below(run.writable() / "Tracking"))
        if (f.ends_with("/course.fup")) return read_all(run.writable() / "Tracking" / f);
    return std::string();
}

}  // namespace kestrova::test
