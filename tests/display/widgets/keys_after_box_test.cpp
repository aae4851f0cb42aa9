// A box or dialog answered while more keys are on their way: the answer
// and the keys typed behind it are all queued before the box's loop reads
// any (a typist who does not wait), so the keys come aimed at the box. They
// were typed after the answer: the box's loop leaves them to the window
// below, and the field that has the keyboard again takes every one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/config/course_config.h"
#include "display/text/font_table.h"
#include "display/widgets/info_dialog.h"
#include "display/widgets/information.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/afx/dialog_template.h"
#include "widgets_fixture.h"

namespace kestrova::test {
namespace {

constexpr UINT kOpenBox = WM_APP + 8;

// The window below: a frame that gives the keyboard back to its field when
// it is active again, as the program's screens and name box do.
class Frame : public CWnd {
public:
    HWND field = nullptr;
    std::function<void()> open;
    int opened = 0;

protected:
    afx_msg void OnActivate(UINT state, CWnd*, BOOL) {
        Default();
        if (state != WA_INACTIVE && field) ::SetFocus(field);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == kOpenBox && open) {
            ++opened;
            open();
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Frame, CWnd)
    ON_WM_ACTIVATE()
END_MESSAGE_MAP()

kestrova::afx::DialogTemplate small_dialog() {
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

const InfoDlgButton kQuestionButtons[] = {{3001, 4719}, {3002, 4719}, {0, 0}};

struct BoxKind {
    const char* name;
    std::function<void()> open;
    UINT clicked;  // the control a click answers with
    // Return answers it (the question dialog's buttons are its own, none
    // of them the default OK).
    bool return_answers = true;
};

const BoxKind kKinds[] = {
    {"FrameworkMessageBox", [] { AfxMessageBox("Keep the changes?", MB_OKCANCEL); }, IDCANCEL},
    {"InformationBox", [] { CInformation::ShowMessage(4719, MB_OK, 1); }, IDOK},
    {"NewStudentQuestion", [] { CInformation::ShowMessageTitledId(4792, 4793, MB_OKCANCEL, 1); }, IDCANCEL},
    {"QuestionDialog",
     [] {
         InfoDlg dialog(4719, kQuestionButtons, MB_YESNO, 1, nullptr, 1);
         dialog.DoModal();
     },
     3002,
     false},
    {"FrameworkDialog",
     [] {
         CDialog dialog(static_cast<UINT>(0), nullptr);
         dialog.InitModalIndirect(small_dialog());
         dialog.DoModal();
     },
     IDCANCEL},
};

struct Answer {
    const char* name;
    std::function<void(display::HeadlessBackend&, HWND box, UINT clicked)> give;
};

void press(display::HeadlessBackend& s, UINT vk, int ch = -1) {
    s.key_down(vk, ch);
    s.key_up(vk);
}

const Answer kAnswers[] = {
    {"Escape", [](display::HeadlessBackend& s, HWND, UINT) { press(s, VK_ESCAPE, 27); }},
    {"Return", [](display::HeadlessBackend& s, HWND, UINT) { press(s, VK_RETURN, '\r'); }},
    {"AltF4",
     [](display::HeadlessBackend& s, HWND, UINT) {
         s.key_down(VK_MENU);
         press(s, VK_F4);
         s.key_up(VK_MENU);
     }},
    {"Click",
     [](display::HeadlessBackend& s, HWND box, UINT clicked) {
         RECT r{};
         ::GetWindowRect(::GetDlgItem(box, static_cast<int>(clicked)), &r);
         s.click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
     }},
};

struct Case {
    const BoxKind* kind;
    const Answer* answer;
};
std::string CaseName(const Case& c) { return std::string(c.kind->name) + "_" + c.answer->name; }
void PrintTo(const Case& c, std::ostream* os) { *os << CaseName(c); }

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const BoxKind& kind : kKinds)
        for (const Answer& answer : kAnswers)
            if (kind.return_answers || std::string(answer.name) != "Return") cases.push_back({&kind, &answer});
    return cases;
}

class KeysAfterBox : public WidgetsTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        WidgetsTest::SetUp();
        kestrova::set_message_box_hook({});
        CInformation::UseInformationBoxes();
        kestrova::afx::use_dialog_message_boxes();
        g_CourseConfig.Parse("ContextHelp=0\r\n");
        LoadInterfaceFonts(0, 17);
        ASSERT_TRUE(frame_.CreateEx(0, AfxRegisterWndClass(0), "Frame", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                    nullptr, nullptr));
        app_->m_pMainWnd = &frame_;
        kestrova::afx::register_control_classes();
        frame_.field = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 20, 400, 200, 20,
                                       frame_.m_hWnd, nullptr, nullptr, nullptr);
        ASSERT_NE(frame_.field, nullptr);
        SetActiveWindow(frame_.m_hWnd);
        SetFocus(frame_.field);
        pump();
    }
    void TearDown() override {
        kestrova::set_message_box_shower({});
        kestrova::set_message_box_shower(MessageBoxRequest::Source::information, {});
        g_CourseConfig.Parse("");
        WidgetsTest::TearDown();
    }
    std::string field_text() {
        char text[64] = {};
        ::GetWindowTextA(frame_.field, text, sizeof text);
        return text;
    }
    Frame frame_;
};

TEST_P(KeysAfterBox, TheKeysTypedBehindTheAnswerReachTheFieldBelow) {
    const BoxKind& kind = *GetParam().kind;
    const Answer& answer = *GetParam().answer;
    frame_.open = kind.open;
    HWND box = nullptr;
    bool unanswered = false;
    when_modal([&] {
        box = GetActiveWindow();
        // The answer and the keys behind it, all queued before any is read.
        answer.give(screen(), box, kind.clicked);
        screen().type_text("ae");
        when_modal([&] {
            HWND still = GetWindow(frame_.m_hWnd, GW_ENABLEDPOPUP);
            if (!still) return;
            unanswered = true;
            PostMessageA(still, WM_COMMAND, IDCANCEL, 0);
        });
    });
    PostMessageA(frame_.m_hWnd, kOpenBox, 0, 0);
    pump();
    ASSERT_EQ(frame_.opened, 1);
    ASSERT_NE(box, frame_.m_hWnd);
    EXPECT_FALSE(unanswered) << "the answer did not reach the box";
    EXPECT_EQ(GetFocus(), frame_.field);
    EXPECT_EQ(field_text(), "ae") << "the keys typed behind the answer";
}

INSTANTIATE_TEST_SUITE_P(Boxes, KeysAfterBox, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return CaseName(info.param); });

}  // namespace
}  // namespace kestrova::test
