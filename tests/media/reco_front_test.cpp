// The recognition front object's panel on a test screen laid out with the
// kit's "Pave" file, the English interface texts, a frozen clock: which
// picture each state lights, the label colours, the blinking, results,
// rejections and error codes, the journal, and the busy test.
#include "media/reco_front.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/config/interface_texts.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib.h"
#include "display/screens/reco_screen.h"
#include "display/text/text_checks.h"
#include "display/text/text_window_list.h"
#include "platform/base/clock.h"
#include "platform/base/message_box.h"
#include "platform/base/tick.h"
#include "platform/resources/library.h"
#include "tests/display/support/screen_frame.h"
#include "tests/media/reco_fixture.h"
#include "tests/support/real_time.h"
#include "tests/support/shown_words.h"
#include "tests/tools/kit/sample_build.h"
#include "tracking/spoken_records.h"
#include "tracking/student_record.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

// The panel stands at (200, 400) of the page; "Pave" rectangles, moved there.
constexpr int kPanelX = 200, kPanelY = 400;
const CRect kPanel(kPanelX, kPanelY, kPanelX + 240, kPanelY + 48);
// The lit picture is a state area's lit face: its lamp lit over the
// background's lamp ring (centre 32, 12 of the 64-wide area) and a dark band
// behind the area's label.
const POINT kReadyLit{kPanelX + 0 + 32, kPanelY + 0 + 14};
const POINT kListeningLit{kPanelX + 64 + 32, kPanelY + 0 + 14};
// The alert picture's red frame, left of the status label.
const POINT kStatusAlert{kPanelX + 128 + 2, kPanelY + 0 + 24};
// The blink area 2032 is the listening area's top (0, 0)-(64, 23): its lamp's
// centre; the background shows its grey ring (#808080) there.
const POINT kBlink{kPanelX + 64 + 32, kPanelY + 0 + 14};

constexpr COLORREF kLitGreen = RGB(0x3c, 0x96, 0x32);
constexpr COLORREF kAlertRed = RGB(0xff, 0x00, 0x00);
constexpr COLORREF kPanelGrey = RGB(0xe8, 0xe8, 0xe8);
constexpr COLORREF kRingGrey = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

// The reading-contrast ratio of two colours.
double Contrast(COLORREF a, COLORREF b) {
    auto rgb = [](COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); };
    return display::contrast_ratio(rgb(a), rgb(b));
}

// The kit maps the file's colours to the nearest of its palette.
bool Near(COLORREF a, COLORREF b) {
    auto close = [](int x, int y) { return std::abs(x - y) <= 48; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}
#define EXPECT_COLOUR(a, b) EXPECT_PRED2(Near, a, b)

class PanelScreen : public CVueAvecReco {
public:
    explicit PanelScreen(BOOL continuous) : CVueAvecReco("Acc", 127), continuous_(continuous) {}
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override {
        Freeze();
        CBufferView::Layout(out, buffer, left, top, right, bottom, originX, originY);
        LoadScreen(g_CourseConfig.MakeScreenFileName("Acc"));
        g_pReco->AttachPanel(this, buffer, &kPanel, continuous_);
        Unfreeze();
        if (out) *out = m_rcView;
    }
    void Draw(const RECT* clip) override {
        CVueAvecReco::Draw(clip);
        g_pReco->DrawPanel(clip);
    }
    void OnRecognition(int code) override { codes.push_back(code); }
    BOOL Leave() override {
        g_pReco->DetachPanel();
        return CVueAvecReco::Leave();
    }
    std::vector<int> codes;

private:
    BOOL continuous_;
};

// A label's words run together (the layout splits at its own places).
std::string TextOf(const CFenTexte* w) { return w ? kestrova::test::Squeezed(w) : "<none>"; }
std::string Squeezed(std::string s) {
    std::erase(s, ' ');
    return s;
}

struct Box {
    UINT text_id;
    UINT help_id;
    std::string text;
};

class RecoPanel : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        english_ = LoadLibraryA((std::string(KESTROVA_BUNDLE) + "/ANG40.LAN").c_str());
        ASSERT_NE(english_, nullptr);
        g_TexteLangue.SetLanguage("ANG", english_);
        kit::write_sample_screen(files_, "Acc");
        kit::write_sample_screen(files_, "Pave");
        kit::write_sample_screen(files_, "Pave", 1024);
        app_->m_pszHelpFilePath = strdup((files_.str() + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        StorageStack pave;
        ASSERT_TRUE(pave.OpenFile(g_CourseConfig.MakeScreenFileName("Pave"), FALSE, FALSE, FALSE));
        CStream image;
        image.OpenStream(pave.GetTop(), "IMAGE", FALSE);
        palette_.reset(CreateDibFromImageStream(image.GetStream()));
        ASSERT_NE(palette_, nullptr);
        front_ = std::make_unique<CRecoQv>();
        g_pReco = front_.get();
        set_message_box_hook([this](const MessageBoxRequest& r) {
            boxes.push_back({r.text_id, r.help_id, r.text});
            if (during_box) during_box();
            return IDOK;
        });
    }
    void TearDown() override {
        set_message_box_hook(nullptr);
        ScreenTest::TearDown();
        front_.reset();
        g_TexteLangue.SetLanguage("ANG", nullptr);
        if (english_) FreeLibrary(english_);
    }
    PanelScreen* show(BOOL continuous) {
        auto* s = new PanelScreen(continuous);
        EXPECT_TRUE(frame().Show(s));
        pump();
        return s;
    }
    COLORREF at(POINT p) {
        const uint8_t index = buffer_index(p.x, p.y);
        // The panel's pictures are copied index for index: their colour
        // table names the colour.
        const RGBQUAD q = palette_->GetColorTable()[index];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    COLORREF label_colour(UINT id) {
        CFenTexte* w = front_->GetLabel(id);
        return w ? w->m_crText : 0xFFFFFFFF;
    }
    // The colour a label is read on: the commonest colour of its box that
    // is not its text's own.
    COLORREF ground_of(UINT id) {
        CFenTexte* w = front_->GetLabel(id);
        if (!w) return 0xFFFFFFFF;
        const CRect r = w->GetRectInParent();
        std::map<COLORREF, int> count;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (const COLORREF c = at({x, y}); c != w->m_crText) ++count[c];
        COLORREF best = 0xFFFFFFFF;
        int most = 0;
        for (const auto& [c, n] : count)
            if (n > most) best = c, most = n;
        return best;
    }
    // Waits (real time) for the worker threads' posts to arrive and run: a
    // loaded machine may be slow to run them (see HoldsWithin).
    bool settle_until(const std::function<bool()>& done) {
        return HoldsWithin(
            [&] {
                pump();
                return done();
            },
            "the worker threads' posts");
    }
    size_t home_commands() const {
        size_t n = 0;
        for (UINT c : frame_->commands) n += c == CRecoQv::kHomeCommand;
        return n;
    }

    TempFolder files_;
    HMODULE english_ = nullptr;
    std::unique_ptr<CDib> palette_;
    std::unique_ptr<CRecoQv> front_;
    std::vector<Box> boxes;
    std::function<void()> during_box;
};

TEST_F(RecoPanel, ReadyAndListeningLightTheirAreaAndWhitenTheirLabel) {
    show(FALSE);
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kReady);
    EXPECT_COLOUR(at(kReadyLit), kLitGreen);
    EXPECT_COLOUR(at(kListeningLit), kRingGrey);
    EXPECT_EQ(label_colour(2010), kWhite);
    EXPECT_EQ(label_colour(2011), kBlack);
    EXPECT_EQ(TextOf(front_->GetLabel(2010)), Squeezed("Ready"));
    EXPECT_EQ(TextOf(front_->GetLabel(2011)), Squeezed("Listening..."));
    EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed("Done"));

    front_->StartDialogueRecognition(nullptr, 3, "");
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    EXPECT_EQ(front_->GetListeningFlag(), 1);
    EXPECT_COLOUR(at(kListeningLit), kLitGreen);
    EXPECT_COLOUR(at(kReadyLit), kRingGrey);
    EXPECT_EQ(label_colour(2011), kWhite);
    EXPECT_EQ(label_colour(2010), kBlack);
    // The panel's pictures reach the window too.
    EXPECT_EQ(front_->GetPanelRect(), kPanel);

    front_->StopRecognition();
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kReady);
    front_->HidePanel();
    EXPECT_COLOUR(at(kReadyLit), kRingGrey);
}

// Every label reads at 4.5:1 or more on what the panel draws behind it, lit
// or not, in each state a student sees ("Ready" was white on the panel's
// grey, 1.8:1).
TEST_F(RecoPanel, EveryLabelReadsOnItsGroundInEachState) {
    auto expect_readable = [&](const char* state) {
        for (UINT id : {2010u, 2011u, 2012u}) {
            const COLORREF text = label_colour(id), ground = ground_of(id);
            EXPECT_GE(Contrast(text, ground), 4.5)
                << state << ": label " << id << " " << std::hex << text << " on " << ground;
        }
    };
    show(FALSE);
    ASSERT_EQ(front_->GetPanelState(), CRecoQv::kReady);
    expect_readable("ready");
    front_->StartDialogueRecognition(nullptr, 3, "");
    ASSERT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    expect_readable("listening");
    // The alert: its red text on the alert picture, for its half second.
    std::vector<double> alert;
    const int listener = clock::add_advance_listener([&] {
        if (front_->GetPanelState() == CRecoQv::kAlert) alert.push_back(Contrast(label_colour(2012), ground_of(2012)));
    });
    front_->ShowRejected();
    clock::remove_advance_listener(listener);
    ASSERT_FALSE(alert.empty());
    for (double c : alert) EXPECT_GE(c, 4.5) << "the alert's text";
    expect_readable("listening after the alert");
    front_->StopThreads();
}

TEST_F(RecoPanel, AContinuousPanelListensWithAGreyReadyLabelAndStaysListeningWhenStopped) {
    show(TRUE);
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    EXPECT_EQ(front_->GetListeningFlag(), 1);
    EXPECT_EQ(label_colour(2010), RGB(160, 160, 160));
    front_->StopRecognition();
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    EXPECT_EQ(front_->GetListeningFlag(), 1);
}

// The blink thread is inside its timed wait with `left` ms to go: moving the
// clock on then ends that wait, whatever the machine's load.
bool BlinkWaitsFor(uint64_t left) {
    const uint64_t deadline = clock::monotonic_ms() + left;
    return clock::await_waiters([deadline](const std::vector<uint64_t>& deadlines) {
        return std::find(deadlines.begin(), deadlines.end(), deadline) != deadlines.end();
    });
}

TEST_F(RecoPanel, TheBlinkAreaAlternatesEvery300msAndStopsAtTheResult) {
    auto* screen = show(TRUE);
    // Listening lights the lamp; the blinking takes turns over it.
    ASSERT_PRED2(Near, at(kBlink), kLitGreen);
    front_->StartBlinkThread();
    // The first turn draws the background; each 300 ms the other picture.
    ASSERT_TRUE(settle_until([&] { return front_->GetBlinkTurns() == 1; }));
    EXPECT_PRED2(Near, at(kBlink), kRingGrey);
    for (int turn = 1; turn <= 4; ++turn) {
        const COLORREF next = turn % 2 == 1 ? kLitGreen : kRingGrey;
        ASSERT_TRUE(BlinkWaitsFor(300)) << "turn " << turn << ": the thread is not back in its wait";
        clock::advance_ms(299);
        ASSERT_TRUE(BlinkWaitsFor(1)) << "turn " << turn << " came early";
        pump();
        EXPECT_EQ(front_->GetBlinkTurns(), turn) << "turn " << turn << " came early";
        clock::advance_ms(1);
        ASSERT_TRUE(settle_until([&] { return front_->GetBlinkTurns() == turn + 1; })) << "turn " << turn;
        EXPECT_PRED2(Near, at(kBlink), next) << "turn " << turn;
        // What the window shows is the back buffer's blinking part.
        EXPECT_EQ(pixel(kBlink.x, kBlink.y), buffer_index(kBlink.x, kBlink.y));
    }
    // The background shows now; the result stops the blinking and redraws
    // the listening area lit.
    ASSERT_PRED2(Near, at(kBlink), kRingGrey);
    front_->NotifyView(0);
    EXPECT_COLOUR(at(kBlink), kLitGreen);
    front_->StopThreads();  // the thread has ended: nothing to wait for
    for (int i = 0; i < 3; ++i) {
        clock::advance_ms(300);
        pump();
        EXPECT_COLOUR(at(kBlink), kLitGreen);
    }
    EXPECT_EQ(screen->codes, std::vector<int>{0});
}

TEST_F(RecoPanel, AResultShowsDoneNotifiesOnceAndReturnsToReady) {
    auto* screen = show(FALSE);
    front_->StartDialogueRecognition(nullptr, 3, "");
    front_->ShowRejected();
    EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed("Not understood. Please speak again."));
    front_->NotifyView(0);
    EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed("Done"));
    EXPECT_EQ(screen->codes, std::vector<int>{0});
    // Not continuous and no engine running: ready again.
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kReady);
    EXPECT_EQ(front_->GetListeningFlag(), 0);
    front_->StopThreads();
}

TEST_F(RecoPanel, ARejectionShowsTheAlertForHalfASecondAndTheLabelTurnsBlackAfterTwo) {
    show(TRUE);
    struct Seen {
        int state;
        COLORREF status, label;
        LONG flag;
    };
    std::vector<Seen> seen;
    const int listener = clock::add_advance_listener([&] {
        seen.push_back({front_->GetPanelState(), at(kStatusAlert), label_colour(2012), front_->GetListeningFlag()});
    });
    const DWORD start = GetTickCount();
    front_->ShowRejected();
    clock::remove_advance_listener(listener);
    EXPECT_EQ(GetTickCount() - start, 500u);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().state, CRecoQv::kAlert);
    EXPECT_COLOUR(seen.front().status, kAlertRed);
    EXPECT_EQ(seen.front().label, kRed);
    EXPECT_EQ(seen.front().flag, 2);
    EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed("Not understood. Please speak again."));

    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    EXPECT_EQ(front_->GetListeningFlag(), 1);
    EXPECT_COLOUR(at(kStatusAlert), kPanelGrey);
    EXPECT_COLOUR(at(kListeningLit), kLitGreen);
    // The clearing thread's post after 2000 ms leaves the label black.
    clock::advance_ms(2000);
    EXPECT_TRUE(settle_until([&] { return label_colour(2012) == kBlack; }));
    front_->StopThreads();
}

struct ErrorCase {
    const char* name;
    int category;
    std::vector<UINT> boxes;  // text ids (4746: the numbered box)
    std::string label;        // the panel's status text, or "" when it goes home
    UINT help = 0;
};

class RecoErrors : public RecoPanel, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(RecoErrors, ACodeBecomesAPanelTextOrABoxAndTheHomeCommand) {
    const ErrorCase& c = GetParam();
    show(TRUE);
    const DWORD code = (static_cast<DWORD>(c.category) << 24) | 0x00050007u;
    front_->OnError(code);
    pump();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].text_id, c.boxes[i]);
        if (c.boxes[i] == 4746) {
            EXPECT_NE(boxes[i].text.find(std::to_string(code)), std::string::npos) << boxes[i].text;
        }
        if (c.help) {
            EXPECT_EQ(boxes[i].help_id, c.help);
        }
    }
    if (c.label.empty()) {
        EXPECT_EQ(home_commands(), 1u);
    } else {
        EXPECT_EQ(home_commands(), 0u);
        EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed(c.label));
        EXPECT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    }
    EXPECT_FALSE(g_bRecoMessageBox);
    front_->StopThreads();
}

INSTANTIATE_TEST_SUITE_P(
    Categories, RecoErrors,
    ::testing::Values(ErrorCase{"TooQuiet", 1, {}, "Too quiet"}, ErrorCase{"TooLoud", 2, {}, "Too loud"},
                      ErrorCase{"TooLong", 3, {}, "Too long"}, ErrorCase{"TooSoon", 4, {}, "Too soon"},
                      ErrorCase{"AlreadyListening", 10, {}, ""}, ErrorCase{"Memory", 17, {4778}, "", 205},
                      ErrorCase{"Category18", 18, {}, ""}, ErrorCase{"WaveBusy", 19, {4780}, "", 197},
                      ErrorCase{"Engine", 20, {4746}, ""}, ErrorCase{"WaveIn", 21, {4746}, ""}),
    [](const ::testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

TEST_F(RecoPanel, AnErrorWhileAnErrorBoxIsOpenOnlyGoesHome) {
    show(TRUE);
    during_box = [&] {
        during_box = nullptr;
        front_->OnError(static_cast<DWORD>(kRecoErrWaveIn) << 24);
        front_->OnError(static_cast<DWORD>(kRecoErrTooLong) << 24);
    };
    front_->OnError(static_cast<DWORD>(kRecoErrEngine) << 24);
    pump();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(home_commands(), 3u);
    EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed("Done"));
}

// A student record at level 2 that the tracking host gives.
class JournalHost : public TrackingHost {
public:
    CString writable;
    CSuiviEleve* student = nullptr;
    CString GetWritableFolder() override { return writable; }
    INT_PTR RunNameDialog(const CString& users, BOOL, CString& tracking, CString& folder) override {
        folder = "ANN_00\\";
        tracking = users + folder;
        return IDOK;
    }
    CSuiviEleve* GetStudentRecord() override { return student; }
};

std::string JournalOf(const std::string& file) {
    StorageStack root;
    root.OpenFile(CString(file.c_str()), FALSE, TRUE, FALSE);
    StorageStack course;
    course.OpenStorageOf(root, "ANG10001", FALSE, TRUE);
    course.OpenStorage("Suivi", FALSE, TRUE);
    std::set<CString> days, streams;
    course.EnumElements(days, streams);
    for (const CString& day : days) {
        StorageStack d(course);
        if (!d.OpenStorage(day, FALSE, FALSE)) continue;
        CStream s;
        s.OpenStream(d.GetTop(), "Suivi", FALSE);
        std::string bytes(s.GetLength(), '\0');
        if (!bytes.empty()) s.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    }
    return {};
}

TEST_F(RecoPanel, AnEngineEventOfANotifiedViewIsJournalledWithItsCategory) {
    JournalHost tracking;
    tracking.writable = CString(files_.str().c_str());
    SetTrackingHost(&tracking);
    CSuiviDialogue dialogue;
    CSuiviPrononciation prononciation;
    CSuiviVideo video;
    auto student = std::make_unique<CSuiviEleve>();
    student->SetRecords(&dialogue, &prononciation, &video);
    CString users = "Users\\";
    student->Init(2, users);
    student->OpenCourse("ANG10001", "Course");
    tracking.student = student.get();

    auto* screen = show(TRUE);
    front_->NotifyView(5);
    // No notified view: nothing is journalled and nobody is told.
    front_->DetachPanel();
    front_->NotifyView(6);
    student->Save();
    student.reset();
    SetTrackingHost(nullptr);

    EXPECT_EQ(screen->codes, std::vector<int>{5});
    const std::string journal = JournalOf(files_.str() + "Users/ANN_00/course.fup");
    // The opening's event, then EvtRecoErreur (40): head of 13 bytes, the code.
    ASSERT_EQ(journal.size(), 13u + 13u + 4u);
    EXPECT_EQ(journal[13], 40);
    EXPECT_EQ(journal.substr(26), std::string("\x05\0\0\0", 4));
}

TEST_F(RecoPanel, ASecondHostReplacesTheFirstAndPicturesAreReadAgainOnlyForANewFile) {
    auto* first = show(FALSE);
    EXPECT_EQ(front_->GetLayoutLoads(), 1);
    EXPECT_EQ(front_->GetHostView(), first);
    // The second screen attaches without the first detaching.
    auto* second = new PanelScreen(TRUE);
    ASSERT_TRUE(second->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), &frame(), 0, nullptr));
    ASSERT_TRUE(second->Enter());
    CRect out;
    second->Layout(&out, &frame().buffer, 0, 0, 640, 480, 0, 0);
    EXPECT_EQ(front_->GetHostView(), second);
    EXPECT_EQ(front_->GetNotifiedView(), second);
    EXPECT_EQ(front_->GetLabels()->GetCount(), 3);
    for (INT_PTR i = 0; i < front_->GetLabels()->GetCount(); ++i)
        EXPECT_EQ(front_->GetLabels()->GetAt(i)->GetParent(), second);
    EXPECT_EQ(front_->GetLayoutLoads(), 1);
    front_->NotifyView(0);
    EXPECT_TRUE(first->codes.empty());
    EXPECT_EQ(second->codes, std::vector<int>{0});

    // Another display mode names another file.
    g_CourseConfig.SetScreenMetrics(1024, 768, 8);
    front_->AttachPanel(second, &frame().buffer, &kPanel, TRUE);
    EXPECT_EQ(front_->GetLayoutLoads(), 2);
    EXPECT_NE(front_->GetLayoutName().Find("L10Pave"), -1);
    front_->DetachPanel();
    second->DestroyWindow();
}

TEST_F(RecoPanel, ABusyWrapperCountsAsFreeAfterTwoSecondsAndAFreeOneClearsTheDeadline) {
    ASSERT_TRUE(front_->Create());
    CReco2* reco = front_->GetWrapper();
    EXPECT_FALSE(front_->IsBusy());
    reco->SetBusyForTests(TRUE);
    EXPECT_TRUE(front_->IsBusy());
    const DWORD deadline = g_dwRecoBusyDeadline;
    EXPECT_EQ(deadline, GetTickCount() + 2000);
    clock::advance_ms(1999);
    EXPECT_TRUE(front_->IsBusy());
    clock::advance_ms(1);
    EXPECT_FALSE(front_->IsBusy());
    clock::advance_ms(500);  // busy for 2.5 s in all
    EXPECT_FALSE(front_->IsBusy());
    reco->SetBusyForTests(FALSE);
    EXPECT_FALSE(front_->IsBusy());
    EXPECT_EQ(g_dwRecoBusyDeadline, 0u);
    reco->SetBusyForTests(TRUE);
    EXPECT_TRUE(front_->IsBusy());
    EXPECT_EQ(g_dwRecoBusyDeadline, GetTickCount() + 2000);
    reco->SetBusyForTests(FALSE);
    front_->WaitWhileBusy(nullptr);
    front_->DestroyEngine();
}

// A screen left from a message the wrapper's own loop dispatched (a frame
// command while a result is awaited) does not wait for that loop, which
// cannot end before the wait does: the wait returns at once, with no grace
// spent. A watchdog moves the clock past the grace should it wait.
std::function<void()> g_onWaitProbe;
LRESULT WaitProbeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP + 7 && g_onWaitProbe) {
        g_onWaitProbe();
        return 0;
    }
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

TEST_F(RecoPanel, AWaitFromInsideTheWrappersOwnLoopReturnsAtOnce) {
    ASSERT_TRUE(front_->Create());
    CReco2* reco = front_->GetWrapper();
    WNDCLASSA wc{};
    wc.lpfnWndProc = WaitProbeProc;
    wc.lpszClassName = "KestrovaWaitProbe";
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, wc.lpszClassName, &existing)) ::RegisterClassA(&wc);
    HWND probe = ::CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(probe, nullptr);
    std::atomic<bool> done{false};
    // Three minutes of real time: a loaded machine may take long to get
    // there, and only a wait that would never end needs the clock moved.
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) clock::advance_ms(2500);
    });
    bool inside = false;
    DWORD spent = 0;
    g_onWaitProbe = [&] {
        inside = reco->InLocalLoop() && front_->IsBusy();
        const DWORD before = GetTickCount();
        front_->WaitWhileBusy(nullptr);
        spent = GetTickCount() - before;
    };
    ::PostMessageA(probe, WM_APP + 7, 0, 0);
    EXPECT_TRUE(reco->PumpThreadForTests(50));
    done = true;
    watchdog.join();
    g_onWaitProbe = nullptr;
    EXPECT_TRUE(inside);
    EXPECT_LT(spent, 100u);
    EXPECT_FALSE(reco->InLocalLoop());
    EXPECT_FALSE(reco->IsBusy());
    ::DestroyWindow(probe);
    front_->DestroyEngine();
}

// The panel with the real wrapper on the scripted engine and the headless
// microphone: the engine's own events drive it.
class RecoPanelEngine : public RecoPanel {
protected:
    void SetUp() override {
        RecoPanel::SetUp();
        speech::set_scripted(true);
        speech::clear_script();
        media::AudioSettings audio;
        audio.backend = "headless";
        audio.mix_rate = 11025;
        audio.lead_in_ms = 300;
        media::configure_audio(audio);
        files_.write("prog/ASRAPI.INI", "[Databases]\r\nNbrOfDatabases=0\r\n");
        files_.write("data/.keep", "");
        files_.write("course/.keep", "");
        const std::string program = files_.str() + "prog/", data = files_.str() + "data/";
        program_ = program;
        data_ = data;
        SetRecoHost(&host_);
        const std::string courseFile = files_.str() + "course/cours.qv";
        write_course_file(SmallCourse(), CString(courseFile.c_str()));
        auto bytes = speech::packed_course_database("AME10001", "en-US", {{"DIALOG", {{"00111", "a cup of tea"}}}});
        files_.write("course/ASR32.RES", std::string(bytes.begin(), bytes.end()));
        course_ = std::make_unique<CBaseCours>(9);
        ASSERT_NE(LoadCourseFileWithRetry(*course_, CString(courseFile.c_str()), 1), 0u);
        ASSERT_TRUE(front_->Create());
        ASSERT_TRUE(front_->Init());
        ASSERT_TRUE(front_->OpenCourseDatabases(course_.get(), nullptr));
    }
    void TearDown() override {
        front_->StopThreads();
        front_->DestroyEngine();
        RecoPanel::TearDown();
        media::AudioSettings quiet;
        quiet.backend = "headless";
        media::configure_audio(quiet);
        speech::set_scripted(false);
        speech::clear_script();
        SetRecoHost(nullptr);
    }
    // The program clock on in 10 ms steps, the microphone's blocks heard,
    // until `done` or `ms` of program time. After each step the engine's
    // thread hears every block it was handed before the clock moves on, so
    // a loaded machine never leaves it behind the program's time.
    bool run_until(const std::function<bool()>& done, uint32_t ms) {
        for (uint32_t t = 0; t <= ms; t += 10) {
            pump();
            if (done()) return true;
            clock::advance_ms(10);
            media::audio_pump();
            if (!HoldsWithin([] { return speech::pending_sample_blocks() == 0; }, "the engine to hear its blocks"))
                return false;
        }
        pump();
        return done();
    }
    std::string asr_path_, program_, data_;
    FolderRecoHost host_{asr_path_, data_, program_};
    std::unique_ptr<CBaseCours> course_;
};

TEST_F(RecoPanelEngine, SpeechBlinksTheListeningPictureAndTheResultReachesTheScreenOnce) {
    auto* screen = show(FALSE);
    speech::script_outcome({speech::ScriptedOutcome::Kind::results, {{"00111", 7000}}});
    ASSERT_TRUE(front_->PrepareAnswerPart(1, 1));
    ASSERT_TRUE(front_->StartDialogueRecognition(nullptr, 4, ""));
    EXPECT_EQ(front_->GetPanelState(), CRecoQv::kListening);
    // The engine hears speech: the blinking starts before the result.
    ASSERT_TRUE(run_until([&] { return front_->GetBlinkTurns() > 0 || !screen->codes.empty(); }, 3000));
    EXPECT_GT(front_->GetBlinkTurns(), 0);
    ASSERT_TRUE(run_until([&] { return !screen->codes.empty(); }, 3000));
    run_until([] { return false; }, 200);
    EXPECT_EQ(screen->codes, std::vector<int>{0});
    EXPECT_EQ(TextOf(front_->GetLabel(2012)), Squeezed("Done"));
    WORD phrase = 0;
    EXPECT_GT(front_->GetResult(phrase), 0);
    EXPECT_EQ(phrase, 1);
    // The blinking has stopped: its picture stays as the state draws it.
    const int turns = front_->GetBlinkTurns();
    run_until([] { return false; }, 900);
    EXPECT_EQ(front_->GetBlinkTurns(), turns);
    front_->StopRecognition();
}

}  // namespace
}  // namespace kestrova::test
