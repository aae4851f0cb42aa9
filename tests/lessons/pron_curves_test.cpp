// The sound curves of pronunciation training: envelopes worked out by hand,
// the range selection and the play cursor on a curve window under the
// headless screen, the gauge and the attempt list's bars, and the one
// attempt whose samples stay in memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/config/file_utils.h"
#include "display/bitmaps/dib.h"
#include "display/bitmaps/dib_dc.h"
#include "lessons/pron_curves.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/base/clock.h"
#include "platform/gdi/afx_dc.h"
#include "platform/media/pcm.h"
#include "platform/media/riff_wave.h"
#include "platform/ui/display.h"

using namespace kestrova;
using namespace kestrova::lessons;

namespace {

namespace fs = std::filesystem;

// Indexes past the vector read as 0, so count can differ from the vector's size without reading
// outside it. A refusal by ComputeEnvelope fails the calling test but still returns whatever out
// holds.
std::vector<BYTE> Envelope(const std::vector<int>& samples, DWORD count, int n, int h) {
    std::vector<BYTE> out;
    EXPECT_TRUE(ComputeEnvelope([&](DWORD i) { return i < samples.size() ? samples[i] : 0; }, count, n, h, out));
    return out;
}

// Heights are half-heights, scaled so that the largest mean of absolute values gets h / 2. In the
// first case h is 20 and the loudest mean 200, so 200 gives 10, 100 gives 5, 50 gives 2.5 cut to
// 2, and 0 is raised to the floor of 1.
TEST(Envelope, ColumnsTakeTheirShareOfSamplesAndTheLoudestSpansTheHeight) {
    // 10 samples over 4 columns: 2, 3, 2, 3 samples; means 100, 200, 0, 50.
    EXPECT_EQ(Envelope({100, -100, 200, 200, -200, 0, 0, 50, 50, 50}, 10, 4, 20), (std::vector<BYTE>{5, 10, 1, 2}));
    // Fewer samples than columns: columns 0 and 2 take none and stay at 1.
    EXPECT_EQ(Envelope({1000, -500}, 2, 4, 40), (std::vector<BYTE>{1, 20, 1, 10}));
    // Silence, and a sound of no samples: a flat line of 1.
    EXPECT_EQ(Envelope(std::vector<int>(100, 0), 100, 5, 40), std::vector<BYTE>(5, 1));
    EXPECT_EQ(Envelope({}, 0, 3, 40), std::vector<BYTE>(3, 1));
    std::vector<BYTE> none;
    // Zero columns is refused, unlike zero samples above, which succeeds with a flat line.
    EXPECT_FALSE(ComputeEnvelope([](DWORD) { return 0; }, 10, 0, 40, none));
    EXPECT_TRUE(none.empty());
}

// The process id in the name keeps test processes running side by side out of each other's files.
// Tests within one process share the path, and TearDown empties it between them.
fs::path TestFolder() {
    const char* base = std::getenv("KESTROVA_TEST_TMP");
    fs::path p = fs::path(base ? base : "/tmp") / ("pron_curves_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

// The header takes the data size in bytes, two for each 16-bit mono sample. The samples are then
// appended as they lie in memory, which matches the wave format's little-endian order on a
// little-endian machine.
CString WriteWave(const fs::path& path, const std::vector<int16_t>& samples) {
    media::PcmSpec spec{11025, 1, 16};
    std::vector<uint8_t> bytes = media::wave_header(spec, static_cast<uint32_t>(samples.size() * 2));
    const auto* data = reinterpret_cast<const uint8_t*>(samples.data());
    bytes.insert(bytes.end(), data, data + samples.size() * 2);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is returned to be opened.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return CString(path.string().c_str());
}

// A sawtooth that climbs by 100 from -2500 to 2400 and restarts every 50 samples. Sample 3 is
// -2200, and the memory test below relies on it not being 0.
std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<int16_t>((i % 50) * 100 - 2500);
    return s;
}

class Curves : public ::testing::Test {
protected:
    void SetUp() override {
        clock::use_manual(1'000'000'000'000LL);
        // The format is set before the display starts, and the parent window can be created only
        // once the display is there.
        display::ScreenSurface::instance().set_format({640, 480, 32});
        ASSERT_NE(ui::start_display({"headless"}), nullptr);
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "Screen", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr));
        folder = TestFolder();
    }
    // Windows go before the display they live on. GoogleTest calls this even when an ASSERT in
    // SetUp has failed, hence the check that the parent exists.
    void TearDown() override {
        if (parent.m_hWnd) parent.DestroyWindow();
        afx::delete_temporary_windows();
        ui::stop_display();
        clock::use_real();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that is missing or cannot be
        // removed does not fail the test.
        fs::remove_all(folder, ignored);
    }
    // The curve's pixels as the window shows them.
    std::vector<COLORREF> WindowPixels(CFenCourbe& curve) {
        CRect r;
        curve.GetClientRect(&r);
        CClientDC dc(&curve);
        std::vector<COLORREF> out;
        // Every third row is enough to catch a change that runs the height of the window: a client
        // area of 200 by 40 gives 14 rows, 2800 pixels.
        for (int y = 0; y < r.Height(); y += 3)
            for (int x = 0; x < r.Width(); ++x) out.push_back(dc.GetPixel(x, y));
        return out;
    }

    CWnd parent;
    fs::path folder;
};

TEST_F(Curves, TheCurveIsPaintedColumnByColumnAroundTheMiddle) {
    CFenCourbe curve;
    ASSERT_TRUE(curve.Create(CRect(10, 10, 110, 50), &parent, 1123));
    CSon sound(WriteWave(folder / "model.wav", std::vector<int16_t>(100, 0)), 0, CSon::kOrdinary);
    curve.DrawCurve(&sound, kNavy);
    // One column for each pixel of width: 110 - 10 = 100.
    ASSERT_EQ(curve.GetColumnCount(), 100);
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(200, 100, 32));
    POINT origin{0, 0};
    curve.PaintCurve(&buffer, &origin, nullptr);
    // Silence: every column a line of half-height 1 around row (10 + 50) / 2 = 30.
    for (int x : {10, 60, 109}) {
        // A half-height of 1 covers the row above the middle and the middle row itself, so 29 and
        // 30 are painted while 28 and 31 stay background.
        EXPECT_EQ(buffer.GetPixel(x, 29), kNavy) << x;
        EXPECT_EQ(buffer.GetPixel(x, 30), kNavy) << x;
        EXPECT_EQ(buffer.GetPixel(x, 31), RGB(255, 255, 255)) << x;
        EXPECT_EQ(buffer.GetPixel(x, 28), RGB(255, 255, 255)) << x;
    }
    // A clip away from the curve and its frame paints nothing.
    buffer.FillSolidRect(0, 0, 200, 100, RGB(1, 2, 3));
    const RECT away{150, 60, 190, 90};
    curve.PaintCurve(&buffer, &origin, &away);
    EXPECT_EQ(buffer.GetPixel(60, 30), RGB(1, 2, 3));
    curve.DestroyWindow();
}

// The distance is what counts, not the direction: 10 to 24 and 60 to 46 are 14 pixels and are
// dropped, while 10 to 25 and 25 to 10 are 15 and both come out as 10 to 25.
TEST_F(Curves, ADragOfFifteenPixelsStaysAndEitherWayGivesOneRange) {
    CFenCourbe curve;
    ASSERT_TRUE(curve.Create(CRect(0, 0, 200, 40), &parent, 1123));
    CSon sound(WriteWave(folder / "model.wav", Ramp(4000)), 0, CSon::kOrdinary);
    curve.DrawCurve(&sound, kNavy);
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(640, 480, 32));
    const std::vector<COLORREF> before = WindowPixels(curve);
    struct {
        int from, to;
        bool kept;
        int start, end;
    } cases[] = {{10, 24, false, 0, 0}, {10, 25, true, 10, 25}, {25, 10, true, 10, 25}, {60, 46, false, 0, 0}};
    for (const auto& c : cases) {
        curve.StartSelection(c.from, &buffer);
        curve.ExtendSelection((c.from + c.to) / 2, &buffer);
        curve.ExtendSelection(c.to, &buffer);
        curve.EndSelection(c.to, &buffer);
        // Starting from -1 shows that GetSelection writes 0 to both ends when there is no
        // selection, and does not merely leave them alone.
        int start = -1, end = -1;
        EXPECT_EQ(curve.GetSelection(&start, &end) != FALSE, c.kept) << c.from << " " << c.to;
        EXPECT_EQ(start, c.start) << c.from << " " << c.to;
        EXPECT_EQ(end, c.end) << c.from << " " << c.to;
        // This also runs after a dropped drag, so clearing with nothing selected must not invert
        // anything.
        curve.ClearSelection(&buffer);
        // Every band inverted was inverted back, on the window as in the buffer.
        EXPECT_EQ(WindowPixels(curve), before) << c.from << " " << c.to;
    }
    // A kept selection shows inverted on both pictures.
    buffer.FillSolidRect(0, 0, 640, 480, RGB(0, 0, 0));
    curve.StartSelection(30, &buffer);
    // No ExtendSelection comes between, so EndSelection itself has to stretch the band to its
    // final end.
    curve.EndSelection(60, &buffer);
    EXPECT_EQ(buffer.GetPixel(45, 20), RGB(255, 255, 255));
    EXPECT_EQ(buffer.GetPixel(61, 20), RGB(0, 0, 0));
    curve.DestroyWindow();
}

TEST_F(Curves, ThePlayCursorLeavesNoTrace) {
    CFenCourbe curve;
    ASSERT_TRUE(curve.Create(CRect(0, 0, 200, 40), &parent, 1123));
    CSon sound(WriteWave(folder / "model.wav", Ramp(4000)), 0, CSon::kOrdinary);
    curve.DrawCurve(&sound, kNavy);
    const std::vector<COLORREF> before = WindowPixels(curve);
    for (double f : {0.1, 0.25, 0.5, 0.9}) {
        curve.SetPlayPosition(f);
        EXPECT_EQ(curve.GetPlayCursor(), static_cast<int>(200 * f));
    }
    // With the cursor at 180 the picture must differ, otherwise the comparison after its removal
    // would prove nothing.
    EXPECT_NE(WindowPixels(curve), before);
    // A negative fraction takes the cursor away and sets its position back to 0.
    curve.SetPlayPosition(-1.0);
    EXPECT_EQ(curve.GetPlayCursor(), 0);
    EXPECT_EQ(WindowPixels(curve), before);
    curve.DestroyWindow();
}

TEST_F(Curves, AnAttemptWiderThanTheCurveIsDrawnAsFarAsTheCurveGoes) {
    CFenCourbe curve;
    ASSERT_TRUE(curve.Create(CRect(0, 0, 100, 40), &parent, 1124));
    const CString file = WriteWave(folder / "attempt.wav", Ramp(3000));
    auto* attempt = new CUneSerie(file, 1, CContextePronon(), 5, 300, 40);
    ASSERT_EQ(attempt->GetColumnCount(), 300);
    curve.SetSerie(attempt, kPurple);
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(100, 40, 32));
    POINT origin{0, 0};
    curve.PaintCurve(&buffer, &origin, nullptr);
    EXPECT_EQ(buffer.GetPixel(50, 20), kPurple);
    // The test owns the attempt, so the curve is made to let go of it before the delete and keeps
    // no pointer to a freed object.
    curve.SetSerie(nullptr, kNavy);
    delete attempt;
    curve.DestroyWindow();
}

TEST_F(Curves, OneAttemptInMemoryAndEachTakesItsFileAlong) {
    std::vector<CUneSerie*> attempts;
    std::vector<CString> files;
    for (int i = 1; i <= 3; ++i) {
        files.push_back(WriteWave(folder / ("a" + std::to_string(i) + ".wav"), Ramp(1000u * i)));
        attempts.push_back(new CUneSerie(files.back(), static_cast<WORD>(i), CContextePronon(), i + 2, 50, 20));
        EXPECT_EQ(attempts.back()->GetColumnCount(), 50);
    }
    // Working out an envelope needs the samples, so the attempt created last is the one left in
    // memory.
    EXPECT_EQ(CUneSerie::GetLoaded(), attempts[2]);
    EXPECT_NE(attempts[2]->m_wFlags & CSon::kInMemory, 0);
    // Asking for a sample loads the attempt again if its samples were dropped, and that pushes out
    // the one loaded before.
    EXPECT_NE(attempts[0]->GetSample(3), 0);
    EXPECT_EQ(CUneSerie::GetLoaded(), attempts[0]);
    EXPECT_EQ(attempts[2]->m_wFlags & CSon::kInMemory, 0);
    EXPECT_EQ(attempts[1]->m_wFlags & CSon::kInMemory, 0);
    delete attempts[1];
    EXPECT_FALSE(FileExists(files[1]));
    EXPECT_TRUE(FileExists(files[0]));
    // The deleted attempt was not the loaded one, yet nothing is loaded afterwards: attempts[0]
    // loses its place in memory but keeps its file.
    EXPECT_EQ(CUneSerie::GetLoaded(), nullptr);
    delete attempts[0];
    delete attempts[2];
    EXPECT_FALSE(FileExists(files[0]));
    EXPECT_FALSE(FileExists(files[2]));
    // A recording that cannot be read makes no envelope.
    CUneSerie missing(CString((folder / "none.wav").string().c_str()), 4, CContextePronon(), 3, 50, 20);
    // The count is 0, not the 50 asked for, and the envelope pointer is null, so both need
    // checking before columns are read.
    EXPECT_EQ(missing.GetColumnCount(), 0);
    EXPECT_EQ(missing.GetEnvelope(), nullptr);
}

TEST_F(Curves, TheGaugeFillsOneCellPerLevel) {
    CFenCarre gauge;
    ASSERT_TRUE(gauge.Create(CRect(10, 10, 150, 30), &parent, 1127));  // cells 140 / 7 = 20
    // The whole gauge takes one colour according to the score: purple below 4, navy from 4 up.
    gauge.SetColours(4, kPurple, kNavy);
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(200, 50, 32));
    POINT origin{0, 0};
    struct {
        int level;
        COLORREF colour;
    } cases[] = {{0, 0}, {3, kPurple}, {4, kNavy}, {7, kNavy}};
    for (const auto& c : cases) {
        // Repainting the background for each case keeps cells of the previous score from passing
        // as freshly painted.
        buffer.FillSolidRect(0, 0, 200, 50, RGB(1, 2, 3));
        gauge.SetScore(c.level);
        gauge.PaintScore(&buffer, &origin, nullptr, nullptr);
        for (int cell = 0; cell < 7; ++cell) {
            // Cell 0 starts at 10: pixels 10 to 27 are filled and 28 and 29 are left as the gap.
            const int x = 10 + 20 * cell;
            const COLORREF expected = cell < c.level ? c.colour : RGB(1, 2, 3);
            EXPECT_EQ(buffer.GetPixel(x, 20), expected) << c.level << " " << cell;
            EXPECT_EQ(buffer.GetPixel(x + 17, 20), expected) << c.level << " " << cell;
            // The last two pixels of a cell are the gap.
            EXPECT_EQ(buffer.GetPixel(x + 18, 20), RGB(1, 2, 3)) << c.level << " " << cell;
        }
    }
    gauge.DestroyWindow();
}

// Bars start 2 pixels into their 20-pixel share: 42, 62, 82. From the acceptance level 4 on they
// shift by 4 more, so the fourth starts at 106 instead of 102.
TEST_F(Curves, LevelBarsLeaveAGapBeforeTheAcceptanceLevel) {
    CDibDC buffer;
    ASSERT_TRUE(buffer.Create(200, 20, 32));
    const RECT row{0, 0, 182, 16};  // bars from 40, each (182 - 40) / 7 = 20 wide
    struct {
        int level;
        COLORREF colour;
        std::vector<int> starts;
    } cases[] = {{4, kNavy, {42, 62, 82, 106}}, {3, kPurple, {42, 62, 82}}, {7, kNavy, {42, 62, 82, 106, 126, 146, 166}}};
    for (const auto& c : cases) {
        buffer.FillSolidRect(0, 0, 200, 20, RGB(1, 2, 3));
        CSerieListe::DrawLevelBars(&buffer, row, 40, c.level, 4);
        for (int x : c.starts) {
            EXPECT_EQ(buffer.GetPixel(x, 8), c.colour) << c.level << " " << x;
            EXPECT_EQ(buffer.GetPixel(x + 17, 8), c.colour) << c.level << " " << x;
            EXPECT_EQ(buffer.GetPixel(x + 18, 8), RGB(1, 2, 3)) << c.level << " " << x;
            EXPECT_EQ(buffer.GetPixel(x, 1), RGB(1, 2, 3)) << c.level << " " << x;
        }
        EXPECT_EQ(buffer.GetPixel(102, 8), RGB(1, 2, 3)) << "the gap before the fourth bar";
    }
}

TEST_F(Curves, AttemptsAreListedByNumberNewestLast) {
    CSerieListe list;
    ASSERT_TRUE(list.Create(&parent));
    list.MoveWindow(10, 10, 182, 300);
    list.SetMetrics(640, 40);
    EXPECT_EQ(list.GetItemHeight(0), 16);
    // The list gets raw pointers and these unique_ptrs own the attempts, so they must outlive the
    // list's use of them. The window is destroyed at the end of the test, before they are freed.
    std::vector<std::unique_ptr<CUneSerie>> attempts;
    // The numbers are added out of order, so AddSerie has to place each one by its number for row
    // r to hold number r + 1.
    for (int n : {3, 1, 12, 7, 2, 4, 5, 6, 8, 9, 10, 11}) {
        const CString file = WriteWave(folder / ("l" + std::to_string(n) + ".wav"), Ramp(100));
        attempts.push_back(std::make_unique<CUneSerie>(file, static_cast<WORD>(n), CContextePronon(), 4, 10, 10));
        list.AddSerie(attempts.back().get());
    }
    ASSERT_EQ(list.GetCount(), 12);
    for (int row = 0; row < 12; ++row) EXPECT_EQ(list.GetSerie(row)->GetNumber(), row + 1);
    EXPECT_EQ(" " + FormatNumber(7, 2), " 07");
    list.DestroyWindow();
}

}  // namespace
