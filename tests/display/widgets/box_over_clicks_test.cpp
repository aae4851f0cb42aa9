// A box or dialog that opens while clicks are still on their way to the
// window below it, in the order that loses: the box opens between the two
// clicks of a double click, or between a press and its release. Those
// clicks reach neither the window nor its frame, the box keeps the
// activation and the keyboard, and Escape or Alt+F4 answers the box alone.
// Every input is queued before the loop reads any, so the order is the same
// on every run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config/course_config.h"
#include "display/text/font_table.h"
#include "display/widgets/info_dialog.h"
#include "display/widgets/information.h"
#include "platform/afx/dialog.h"
#include "platform/afx/dialog_template.h"
#include "widgets_fixture.h"

namespace kestrova::test {
namespace {

constexpr UINT kOpenBox = WM_APP + 7;

// What the window below heard while a box was up.
struct Heard {
    bool box_up = false;
    std::vector<UINT> clicks_under_box;  // button messages that reached the pad
    int frame_activations_under_box = 0;
    UINT open_after = 0;  // the pad's message after which the box is posted
    int opened = 0;
    std::function<int()> open;
    int result = 0;
};
Heard* g_heard = nullptr;

bool is_button(UINT m) { return m >= WM_LBUTTONDOWN && m <= WM_MBUTTONDBLCLK; }

LRESULT pad_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (g_heard && is_button(msg)) {
        if (g_heard->box_up) g_heard->clicks_under_box.push_back(msg);
        // A button that follows the mouse, as a screen's sprite button does.
        if (msg == WM_LBUTTONDOWN) SetCapture(hwnd);
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        if (msg == g_heard->open_after && g_heard->opened++ == 0) PostMessageA(hwnd, kOpenBox, 0, 0);
        return 0;
    }
    if (g_heard && msg == kOpenBox) {
        g_heard->box_up = true;
        g_heard->result = g_heard->open();
        g_heard->box_up = false;
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
}

class Frame : public CWnd {
protected:
    afx_msg void OnActivate(UINT state, CWnd*, BOOL) {
        if (g_heard && g_heard->box_up && state != WA_INACTIVE) ++g_heard->frame_activations_under_box;
        Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Frame, CWnd)
    ON_WM_ACTIVATE()
END_MESSAGE_MAP()

kestrova::afx::DialogTemplate name_like_dialog() {
    kestrova::afx::DialogTemplate t;
    t.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 160;
    t.cy = 70;
    t.point_size = 8;
    t.caption = "Dialog";
    auto item = [](DWORD id, const char* cls, const char* text, DWORD style, short x, short y, short cx) {
        kestrova::afx::DialogItem i;
        i.id = id;
        i.class_name = cls;
        i.text = text;
        i.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
        i.x = x;
        i.y = y;
        i.cx = cx;
        i.cy = 14;
        return i;
    };
    t.items.push_back(item(100, "Edit", "", ES_AUTOHSCROLL, 10, 10, 140));
    t.items.push_back(item(IDOK, "Button", "OK", BS_DEFPUSHBUTTON, 20, 45, 50));
    t.items.push_back(item(IDCANCEL, "Button", "Cancel", BS_PUSHBUTTON, 90, 45, 50));
    return t;
}

struct BoxKind {
    const char* name;
    std::function<int()> open;
};

void PrintTo(const BoxKind& k, std::ostream* os) { *os << k.name; }

const InfoDlgButton kQuestionButtons[] = {{3001, 4719}, {3002, 4719}, {0, 0}};

const BoxKind kKinds[] = {
    {"FrameworkMessageBox", [] { return AfxMessageBox("Keep the changes?", MB_OKCANCEL); }},
    {"InformationBox", [] { return CInformation::ShowMessage(4719, MB_OK, 1); }},
    {"NewStudentQuestion", [] { return CInformation::ShowMessageTitledId(4792, 4793, MB_OKCANCEL, 1); }},
    {"QuestionDialog",
     [] {
         InfoDlg dialog(4719, kQuestionButtons, MB_YESNO, 1, nullptr, 1);
         return static_cast<int>(dialog.DoModal());
     }},
    {"FrameworkDialog",
     [] {
         CDialog dialog(static_cast<UINT>(0), nullptr);
         dialog.InitModalIndirect(name_like_dialog());
         return static_cast<int>(dialog.DoModal());
     }},
};

struct Order {
    const char* name;
    UINT open_after;  // the box is posted once the pad has this message
};
void PrintTo(const Order& o, std::ostream* os) { *os << o.name; }
const Order kOrders[] = {
    {"BetweenTheClicksOfADoubleClick", WM_LBUTTONUP},
    {"BetweenAPressAndItsRelease", WM_LBUTTONDOWN},
};

struct Answer {
    const char* name;
    UINT vk;
    bool alt;
};
void PrintTo(const Answer& a, std::ostream* os) { *os << a.name; }
const Answer kAnswers[] = {{"Escape", VK_ESCAPE, false}, {"AltF4", VK_F4, true}};

class BoxOverClicks : public WidgetsTest,
                      public ::testing::WithParamInterface<std::tuple<BoxKind, Order, Answer>> {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        kestrova::set_message_box_hook({});
        CInformation::UseInformationBoxes();
        kestrova::afx::use_dialog_message_boxes();
        g_CourseConfig.Parse("ContextHelp=0\r\n");
        LoadInterfaceFonts(0, 17);
        WNDCLASSA wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = pad_proc;
        wc.lpszClassName = "BoxOverClicksPad";
        RegisterClassA(&wc);
        ASSERT_TRUE(frame_.CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "Frame", WS_POPUP | WS_VISIBLE, 0, 0, 640,
                                    480, nullptr, nullptr));
        app_->m_pMainWnd = &frame_;
        pad_ = CreateWindowExA(0, "BoxOverClicksPad", "", WS_CHILD | WS_VISIBLE, 20, 400, 120, 60, frame_.m_hWnd,
                               nullptr, nullptr, nullptr);
        ASSERT_NE(pad_, nullptr);
        SetActiveWindow(frame_.m_hWnd);
        SetFocus(pad_);
        pump();
    }
    void TearDown() override {
        g_heard = nullptr;
        kestrova::set_message_box_shower({});
        kestrova::set_message_box_shower(MessageBoxRequest::Source::information, {});
        g_CourseConfig.Parse("");
        WidgetsTest::TearDown();
    }
    Frame frame_;
    HWND pad_ = nullptr;
};

TEST_P(BoxOverClicks, TheBoxKeepsTheActivationAndTheKeyboardAndItsAnswerClosesOnlyIt) {
    const auto& [kind, order, answer] = GetParam();
    Heard heard;
    heard.open_after = order.open_after;
    heard.open = kind.open;
    g_heard = &heard;
    HWND box = nullptr, owner = nullptr;
    bool keyboard_below = true, keyboard_in_box = false, unanswered = false;
    // Once every click queued has been read, inside the box's loop.
    when_modal([&] {
        box = GetActiveWindow();
        owner = GetWindow(box, GW_OWNER);
        // The keyboard is the box's: its control's, or the box's own as the
        // active window when no control has it.
        const HWND focus = GetFocus();
        keyboard_below = focus == frame_.m_hWnd || IsChild(frame_.m_hWnd, focus);
        keyboard_in_box = !focus || focus == box || IsChild(box, focus);
        heard.box_up = false;  // what the answer does is not what the clicks did
        if (answer.alt) screen().key_down(VK_MENU, -1);
        key(answer.vk, answer.vk == VK_ESCAPE ? 27 : -1);
        if (answer.alt) screen().key_up(VK_MENU);
        // A box the answer did not reach is closed after it, so the test
        // goes on.
        when_modal([&] {
            HWND still = GetWindow(frame_.m_hWnd, GW_ENABLEDPOPUP);
            if (!still) return;
            unanswered = true;
            PostMessageA(still, WM_COMMAND, IDCANCEL, 0);
        });
    });
    // Two clicks on the pad, all queued before any is read.
    const POINT p = centre(pad_);
    screen().double_click(p.x, p.y);
    pump();
    ASSERT_EQ(heard.opened, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_NE(box, frame_.m_hWnd) << "the frame took the activation from the box";
    EXPECT_EQ(owner, frame_.m_hWnd) << "the box's owner";
    EXPECT_FALSE(keyboard_below) << "the keyboard stayed below the box";
    EXPECT_TRUE(keyboard_in_box);
    EXPECT_TRUE(heard.clicks_under_box.empty()) << "a click reached the window below the box";
    EXPECT_EQ(heard.frame_activations_under_box, 0);
    EXPECT_FALSE(unanswered) << "the answer did not reach the box";
    EXPECT_EQ(heard.result, IDCANCEL);
    EXPECT_TRUE(IsWindow(frame_.m_hWnd));
    EXPECT_TRUE(IsWindowEnabled(frame_.m_hWnd));
    EXPECT_EQ(GetActiveWindow(), frame_.m_hWnd);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxOverClicks,
                         ::testing::Combine(::testing::ValuesIn(kKinds), ::testing::ValuesIn(kOrders),
                                            ::testing::ValuesIn(kAnswers)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
                                    "_" + std::get<2>(info.param).name;
                         });

}  // namespace
}  // namespace kestrova::test
