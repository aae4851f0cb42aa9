// The movable zones of the ordering and placing exercises: the answer row,
// the places, dragging with the mouse, voice and double-click selection,
// checking, the solution and the history record.
#include "exercises/tracker_array.h"

#include <string>
#include <vector>

#include "tests/display/support/screen_frame.h"
#include "tests/exercises/archive_bytes.h"

namespace kestrova::test {
namespace {

// Zones of fixed sizes (20 pixels high), so nothing depends on a font.
template <class Base>
class Fixed : public Base {
public:
    explicit Fixed(CWnd* view = nullptr) : Base(FALSE, view) {}
    void Fix(const CRect& source, const CRect& answer, const std::vector<std::pair<const char*, int>>& zones) {
        this->m_source = source;
        this->m_answer = answer;
        int x = source.left;
        for (const auto& [text, width] : zones) {
            this->AddZone(text);
            CRectTrackerTest& z = this->Zone(this->GetZoneCount() - 1);
            z.m_size = CSize(width, 20);
            z.m_home = CPoint(x, source.top);
            z.GoHome();
            x += width + this->Spacing();
        }
        this->Reset();
    }
    std::vector<int>& Sel() { return this->m_selection; }
    // An answer as the student leaves it: zones in the row in state 2.
    void Answer(const std::vector<int>& selection) {
        this->m_selection = selection;
        for (int k : selection)
            if (k >= 0) this->Zone(k).m_nState = CRectTrackerTest::kAnswer;
        this->Reset();
    }
    using Base::HitTest;
};
using Row = Fixed<CTrackerArray>;
using Places = Fixed<CTrackerArray3>;

const CRect kSource(10, 10, 600, 60);
const CRect kAnswer(10, 100, 600, 160);
// The row's top: (2 × 100) / 3 + 160 / 3.
constexpr int kRowTop = 66 + 53;

// Moves zone k's rectangle so its centre is at (x, y) and settles it as a
// drag step does.
template <class A>
void DropAt(A& a, int k, int x, int y) {
    CRectTrackerTest& z = a.Zone(k);
    const CRect before = z.m_rect;
    z.m_rect.SetRect(x - z.m_size.cx / 2, y - 10, x - z.m_size.cx / 2 + z.m_size.cx, y + 10);
    a.HitTest(&z, before);
}

TEST(Zones, TheRowInsertsByCentreAndClosesGapsWhenAZoneLeaves) {
    Row row;
    row.Fix(kSource, kAnswer, {{"A cup of tea,", 100}, {"with milk,", 80}, {"please.", 60}, {"now", 40}});
    row.Sel() = {0, 1};
    row.Reset();
    EXPECT_EQ(row.Zone(0).m_rect, CRect(10, kRowTop, 110, kRowTop + 20));
    EXPECT_EQ(row.Zone(1).m_rect, CRect(114, kRowTop, 194, kRowTop + 20));

    // Zone 2 dropped at different x in the answer area: middles are 60 and 154.
    struct Case {
        int x;
        std::vector<int> row;
    };
    for (const Case& c : {Case{20, {2, 0, 1}}, Case{60, {2, 0, 1}}, Case{61, {0, 2, 1}}, Case{154, {0, 2, 1}},
                          Case{155, {0, 1, 2}}, Case{500, {0, 1, 2}}}) {
        Row r;
        r.Fix(kSource, kAnswer, {{"A cup of tea,", 100}, {"with milk,", 80}, {"please.", 60}});
        r.Sel() = {0, 1};
        r.Reset();
        DropAt(r, 2, c.x, 130);
        EXPECT_EQ(r.Selection(), c.row) << c.x;
    }

    // Dragged back into the source, the first zone leaves and the next one
    // moves left to the answer's edge.
    DropAt(row, 0, 300, 30);
    EXPECT_EQ(row.Selection(), std::vector<int>{1});
    EXPECT_EQ(row.Zone(1).m_rect.left, kAnswer.left);
}

TEST(Zones, VoiceAndDoubleClicksChangeTheRow) {
    Row row;
    row.Fix(kSource, kAnswer, {{"a", 30}, {"b", 30}, {"c", 30}});
    row.SelectByIndex(2);
    row.SelectByIndex(2);  // already there: nothing
    row.SelectByIndex(0);
    EXPECT_EQ(row.Selection(), (std::vector<int>{2, 0}));
    EXPECT_EQ(row.Zone(0).m_nState, CRectTrackerTest::kAnswer);
    row.SelectByIndex(1);
    // A full row is emptied first by the next selection.
    row.SelectByIndex(1);
    EXPECT_EQ(row.Selection(), std::vector<int>{1});
    EXPECT_EQ(row.Zone(2).m_rect, CRect(78, 10, 108, 30));  // home

    // A phrase's digits: a repeated (or unknown) one ends the phrase.
    Row digits;
    digits.Fix(kSource, kAnswer, {{"a", 30}, {"b", 30}, {"c", 30}});
    digits.SelectFromDigits("1");
    digits.SelectFromDigits("21");
    EXPECT_EQ(digits.Selection(), (std::vector<int>{1, 2}));
    digits.SelectFromDigits("09");
    EXPECT_EQ(digits.Selection(), (std::vector<int>{1, 2, 0}));
    digits.SelectFromDigits("120");  // the whole sentence over a full row
    EXPECT_EQ(digits.Selection(), (std::vector<int>{1, 2, 0}));
    digits.SelectFromDigits("00");
    EXPECT_EQ(digits.Selection(), std::vector<int>{0});

    // A double click takes a zone out again; those after it close up.
    Row toggle;
    toggle.Fix(kSource, kAnswer, {{"a", 30}, {"b", 30}, {"c", 30}});
    for (int k : {0, 1, 2}) toggle.ToggleByIndex(k);
    toggle.ToggleByIndex(0);
    EXPECT_EQ(toggle.Selection(), (std::vector<int>{1, 2}));
    EXPECT_EQ(toggle.Zone(0).m_nState, CRectTrackerTest::kHome);
    EXPECT_EQ(toggle.Zone(1).m_rect.left, kAnswer.left);
    toggle.ToggleByIndex(7);  // no such zone
    EXPECT_EQ(toggle.Selection(), (std::vector<int>{1, 2}));
}

TEST(Zones, CheckingMarksAndTheSolutionTreatEqualTextsAlike) {
    // Expected order: "the" "cat" "the" "dog" (zones 0..3 in file order).
    const std::vector<int> order = {0, 1, 2, 3};
    Row row;
    row.Fix(kSource, kAnswer, {{"the", 30}, {"cat", 30}, {"the", 30}, {"dog", 30}});
    BOOL complete = TRUE;
    EXPECT_FALSE(row.IsOrderRight(order, &complete));
    EXPECT_FALSE(complete);
    EXPECT_EQ(row.GetScore(order), 0.0f);

    row.Sel() = {2, 1, 0, 3};  // the two "the" swapped: still right
    EXPECT_TRUE(row.IsOrderRight(order, &complete));
    EXPECT_TRUE(complete);

    row.Sel() = {0, 3, 2, 1};
    EXPECT_FALSE(row.MarkAnswer(order));
    std::vector<int> states;
    for (int k : row.Selection()) states.push_back(row.Zone(k).m_nState);
    // Green to the first wrong part, red from there on (also the right "the").
    EXPECT_EQ(states, (std::vector<int>{3, 4, 4, 4}));
    EXPECT_FLOAT_EQ(row.GetScore(order), 0.5f);
    // A row holding only right parts, but not all of them, is not a whole score.
    Row part;
    part.Fix(kSource, kAnswer, {{"the", 30}, {"cat", 30}, {"the", 30}, {"dog", 30}});
    part.Sel() = {2};
    EXPECT_FLOAT_EQ(part.GetScore(order), 0.25f);

    // The solution: right ones green in place, wrong ones home in red, and
    // each gap filled by the first fitting zone (a red one stays red).
    EXPECT_FALSE(row.ShowSolution(order));
    EXPECT_EQ(row.Selection(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(row.Zone(0).m_nState, CRectTrackerTest::kRight);
    EXPECT_EQ(row.Zone(2).m_nState, CRectTrackerTest::kRight);
    EXPECT_EQ(row.Zone(1).m_nState, CRectTrackerTest::kWrong);
    EXPECT_EQ(row.Zone(3).m_nState, CRectTrackerTest::kWrong);
    EXPECT_EQ(row.Zone(1).m_rect.top, kRowTop);
    EXPECT_TRUE(row.IsLocked());

    // A part never placed arrives blue (state 2).
    Row missing;
    missing.Fix(kSource, kAnswer, {{"a", 30}, {"b", 30}});
    missing.Sel() = {0};
    missing.ShowSolution({0, 1});
    EXPECT_EQ(missing.Zone(0).m_nState, CRectTrackerTest::kRight);
    EXPECT_EQ(missing.Zone(1).m_nState, CRectTrackerTest::kAnswer);
    // Locked: the answer no longer changes.
    DropAt(missing, 1, 300, 30);
    EXPECT_EQ(missing.Selection(), (std::vector<int>{0, 1}));
}

TEST(Zones, PlacesTakeTheNearestFreeOneWithAVerticalPixelWorthTen) {
    Places p;
    p.Fix(kSource, CRect(10, 100, 600, 300), {{"train", 40}, {"ticket", 40}, {"London", 40}});
    // Place 0 is 40 pixels left of the drop, place 1 five pixels below it.
    p.SetPlaces({CPoint(160, 200), CPoint(200, 205), CPoint(400, 250)}, CSize(60, 20));
    EXPECT_EQ(p.Selection(), (std::vector<int>{-1, -1, -1}));
    DropAt(p, 0, 200, 200);  // 40 against 50
    EXPECT_EQ(p.Selection(), (std::vector<int>{0, -1, -1}));
    EXPECT_EQ(p.Zone(0).m_rect, CRect(140, 190, 180, 210));
    DropAt(p, 1, 160, 200);  // place 0 taken: the next nearest
    EXPECT_EQ(p.Selection(), (std::vector<int>{0, 1, -1}));
    // Out of the text: off its place.
    DropAt(p, 0, 300, 30);
    EXPECT_EQ(p.Selection(), (std::vector<int>{-1, 1, -1}));

    // Double clicks: the first free place, and back home.
    p.ToggleByIndex(2);
    EXPECT_EQ(p.Selection(), (std::vector<int>{2, 1, -1}));
    p.ToggleByIndex(1);
    EXPECT_EQ(p.Selection(), (std::vector<int>{2, -1, -1}));
    EXPECT_EQ(p.Zone(1).m_nState, CRectTrackerTest::kHome);

    // Marks per place; then the solution fills every place.
    const std::vector<int> order = {0, 1, 2};
    p.ToggleByIndex(1);
    EXPECT_FALSE(p.MarkAnswer(order));
    EXPECT_EQ(p.Zone(2).m_nState, CRectTrackerTest::kWrong);
    EXPECT_EQ(p.Zone(1).m_nState, CRectTrackerTest::kRight);
    p.ShowSolution(order);
    EXPECT_EQ(p.Selection(), order);
    EXPECT_EQ(p.Zone(0).m_rect, CRect(140, 190, 180, 210));
    EXPECT_EQ(p.Zone(0).m_nState, CRectTrackerTest::kAnswer);
}

TEST(Zones, TheHistoryRecordLoadsBackAndRefusesImpossibleCounts) {
    Row row;
    row.Fix(kSource, kAnswer, {{"ab", 30}, {"c", 30}});
    row.Sel() = {1};
    row.Zone(1).m_nState = CRectTrackerTest::kAnswer;
    const std::string bytes = Archived([&](CArchive& ar) { row.Serialize(ar); });
    EXPECT_EQ(bytes, U32(2) + Str("ab") + U32(1) + Str("c") + U32(2) + U32(1) + U32(1));

    CTrackerArray back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetZoneCount(), 2);
    EXPECT_EQ(back.Zone(0).m_strText, "ab");
    EXPECT_EQ(back.Zone(1).m_nState, 2);
    EXPECT_EQ(back.Zone(1).m_pOwner, &back);
    EXPECT_EQ(back.Selection(), std::vector<int>{1});

    const std::string bad[] = {
        U32(51),                                                  // more zones than any exercise
        U32(1) + Str("a") + U32(6) + U32(0),                      // no such state
        U32(1) + Str("a") + U32(1) + U32(2) + U32(0) + U32(0),    // a row longer than its zones
        U32(2) + Str("a") + U32(1) + Str("b") + U32(1) + U32(1) + U32(2),  // a zone that isn't there
        U32(2) + Str("a") + U32(1) + Str("b") + U32(1) + U32(2) + U32(0) + U32(0),  // twice in the row
    };
    for (const std::string& b : bad) {
        CTrackerArray a;
        EXPECT_EQ(ArchiveCause([&] { LoadFrom(b, [&](CArchive& ar) { a.Serialize(ar); }); }),
                  CArchiveException::badIndex);
        EXPECT_EQ(a.GetZoneCount(), 0);
    }
    // Places may be free.
    CTrackerArray3 places;
    LoadFrom(U32(1) + Str("a") + U32(1) + U32(2) + U32(0xFFFFFFFF) + U32(0),
             [&](CArchive& ar) { places.Serialize(ar); });
    EXPECT_EQ(places.Selection(), (std::vector<int>{-1, 0}));
}

// Dragging through the framework's tracking loop on a real window.
class ZoneDrags : public ScreenTest {};

TEST_F(ZoneDrags, DropsSettleAndACancelledDragLeavesTheRowAsItWas) {
    Row row(&frame());
    row.Fix(kSource, kAnswer, {{"a", 40}, {"b", 40}, {"c", 40}});
    row.Answer({0, 1});
    const CRect zone1 = row.Zone(1).m_rect;  // (54, 119)-(94, 139)

    // Escape mid-drag, after the zone was dragged out of the row.
    screen().move_mouse(74, 30);
    screen().key_down(VK_ESCAPE);
    EXPECT_FALSE(row.Track(&frame(), CPoint(74, 129)));
    EXPECT_EQ(row.Selection(), (std::vector<int>{0, 1}));
    EXPECT_EQ(row.Zone(1).m_rect, zone1);
    EXPECT_EQ(row.Zone(1).m_nState, CRectTrackerTest::kDropped);
    pump();

    // Dropped in the source area: out of the row, where it was dropped.
    screen().move_mouse(300, 30);
    screen().release(display::MouseButton::left, 300, 30);
    EXPECT_TRUE(row.Track(&frame(), CPoint(74, 129)));
    EXPECT_EQ(row.Selection(), std::vector<int>{0});
    EXPECT_EQ(row.Zone(1).m_nState, CRectTrackerTest::kHome);
    EXPECT_EQ(row.Zone(1).m_rect, CRect(280, 20, 320, 40));

    // Dropped outside both areas: home.
    screen().move_mouse(300, 400);
    screen().release(display::MouseButton::left, 300, 400);
    EXPECT_TRUE(row.Track(&frame(), CPoint(300, 30)));
    EXPECT_EQ(row.Zone(1).m_rect, CRect(54, 10, 94, 30));

    // Into the row behind zone 0.
    screen().move_mouse(200, 130);
    screen().release(display::MouseButton::left, 200, 130);
    EXPECT_TRUE(row.Track(&frame(), CPoint(110, 20)));  // zone 2's home
    EXPECT_EQ(row.Selection(), (std::vector<int>{0, 2}));
    EXPECT_EQ(row.Zone(2).m_nState, CRectTrackerTest::kAnswer);
    EXPECT_EQ(row.Zone(2).m_rect.left, 54);

    // After the solution a dragged zone goes back to its place, unmarked.
    row.ShowSolution({0, 1, 2});
    ASSERT_EQ(row.Zone(2).m_nState, CRectTrackerTest::kWrong);  // it was misplaced
    const CRect solved = row.Zone(2).m_rect;
    screen().move_mouse(300, 400);
    screen().release(display::MouseButton::left, 300, 400);
    EXPECT_FALSE(row.Track(&frame(), solved.CenterPoint()));
    EXPECT_EQ(row.Zone(2).m_rect, solved);
    EXPECT_EQ(row.Zone(2).m_nState, CRectTrackerTest::kDropped);
    EXPECT_EQ(row.Selection(), (std::vector<int>{0, 1, 2}));
}

TEST_F(ZoneDrags, AMarkedZoneTakenInHandLosesItsMarkMovedOrNot) {
    Row row(&frame());
    row.Fix(kSource, kAnswer, {{"a", 40}, {"b", 40}, {"c", 40}});
    row.Answer({1, 0, 2});
    const std::vector<int> order = {0, 1, 2};
    ASSERT_FALSE(row.MarkAnswer(order));
    ASSERT_EQ(row.Zone(1).m_nState, CRectTrackerTest::kWrong);
    ASSERT_EQ(row.Zone(0).m_nState, CRectTrackerTest::kWrong);
    const CRect zone1 = row.Zone(1).m_rect;

    // Pressed and released where it lies: not moved, unmarked.
    screen().move_mouse(zone1.CenterPoint().x, zone1.CenterPoint().y);
    screen().release(display::MouseButton::left, zone1.CenterPoint().x, zone1.CenterPoint().y);
    EXPECT_FALSE(row.Track(&frame(), zone1.CenterPoint()));
    EXPECT_EQ(row.Zone(1).m_rect, zone1);
    EXPECT_EQ(row.Zone(1).m_nState, CRectTrackerTest::kDropped);
    EXPECT_EQ(row.Zone(0).m_nState, CRectTrackerTest::kWrong);  // the others keep theirs
    EXPECT_EQ(row.Selection(), (std::vector<int>{1, 0, 2}));
    pump();

    // Moved along the row: in the answer, unmarked.
    const CRect zone0 = row.Zone(0).m_rect;
    screen().move_mouse(30, 129);
    screen().release(display::MouseButton::left, 30, 129);
    EXPECT_TRUE(row.Track(&frame(), zone0.CenterPoint()));
    EXPECT_EQ(row.Selection(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(row.Zone(0).m_nState, CRectTrackerTest::kAnswer);
    EXPECT_EQ(row.Zone(2).m_nState, CRectTrackerTest::kWrong);
}

TEST_F(ZoneDrags, LayoutPutsZonesOnOneLineOrWrapsThePlaces) {
    CClientDC dc(&frame());
    Row row(&frame());
    Places places(&frame());
    for (const char* t : {"A cup of tea,", "with milk,", "please."}) {
        row.AddZone(t);
        places.AddZone(t);
    }
    row.Layout(kSource, kAnswer, &dc);
    int x = kSource.left;
    for (int k = 0; k < row.GetZoneCount(); ++k) {
        const CRectTrackerTest& z = row.Zone(k);
        EXPECT_GT(z.m_size.cx, 0);
        EXPECT_EQ(z.m_home, CPoint(x, kSource.top)) << k;
        EXPECT_EQ(z.m_rect, CRect(z.m_home, z.m_size));
        x += z.m_size.cx + 4;
    }
    // A source area narrower than any zone puts each on its own line, the
    // first on the first.
    places.Layout(CRect(10, 10, 11, 200), kAnswer, &dc);
    for (int k = 0; k < places.GetZoneCount(); ++k)
        EXPECT_EQ(places.Zone(k).m_home, CPoint(10, 10 + places.Zone(k).m_size.cy * k)) << k;
}

}  // namespace
}  // namespace kestrova::test
