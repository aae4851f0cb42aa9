/*
 * Checks who answers a message box. A hook comes first, then the shower set for the box's source,
 * then the general shower, and with none of them the default button decides. Hooks and showers are
 * shared by the whole program, so each test has to remove its own before it ends. The answers
 * chosen differ from one another, so a result tells which stage gave it.
 */
#include "platform/base/message_box.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrova::MessageBoxRequest;

// Installs a hook that records every box and answers `answer`.
class RecordBoxes {
public:
    // The hook keeps a pointer to this object and appends to its list, so it must not outlive it;
    // the destructor therefore removes the hook.
    explicit RecordBoxes(int answer) {
        kestrova::set_message_box_hook([this, answer](const MessageBoxRequest& r) {
            asked.push_back(r);
            return answer;
        });
    }
    ~RecordBoxes() { kestrova::set_message_box_hook(nullptr); }
    std::vector<MessageBoxRequest> asked;
};

TEST(MessageBox, UnansweredBoxesAnswerTheirDefaultButton) {
    struct {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
        {MB_YESNO | MB_DEFBUTTON3, IDYES},  // beyond the set: the first button
        {MB_OK | MB_DEFBUTTON4, IDOK},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kestrova::default_message_box_answer(c.type), c.answer) << std::hex << c.type;
        // With no hook or shower installed, the real call must reach the same answer as the
        // function that works out the default button.
        EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << std::hex << c.type;
    }
}

TEST(MessageBox, HookSeesWhatWasAskedAndAnswers) {
    RecordBoxes boxes(IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Quit?", "Title", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox("Plain text", MB_OKCANCEL, 5), IDNO);
    EXPECT_EQ(AfxMessageBox(4711u, MB_OK), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "No caption", nullptr, MB_OK), IDNO);
    // Each call above must leave exactly one record, as the checks below index them in call order.
    ASSERT_EQ(boxes.asked.size(), 4u);
    EXPECT_EQ(boxes.asked[0].text, "Quit?");
    EXPECT_EQ(boxes.asked[0].caption, "Title");
    EXPECT_EQ(boxes.asked[0].type, MB_YESNO);
    EXPECT_EQ(boxes.asked[1].source, MessageBoxRequest::Source::afx_text);
    EXPECT_EQ(boxes.asked[1].help_id, 5u);
    EXPECT_EQ(boxes.asked[2].source, MessageBoxRequest::Source::afx_id);
    EXPECT_EQ(boxes.asked[2].text_id, 4711u);
    EXPECT_EQ(boxes.asked[2].help_id, 4711u);  // a box by id takes the id as its help id
    // A null caption is replaced before the hook sees the request.
    EXPECT_EQ(boxes.asked[3].caption, "Error");
}

TEST(MessageBox, ShowersDrawWhatNoHookAnswersTheSourcesOwnFirst) {
    std::vector<char> shown;  // 'g' general shower, 'i' information's
    auto general = [&](const MessageBoxRequest&) {
        shown.push_back('g');
        return IDRETRY;
    };
    auto information = [&](const MessageBoxRequest&) {
        shown.push_back('i');
        return IDIGNORE;
    };
    // The result tells whether the slot was filled before: false for both first installs, true
    // when they are emptied below. The showers write to the local list, so both must be gone
    // before the test returns.
    EXPECT_FALSE(kestrova::set_message_box_shower(general));
    EXPECT_FALSE(kestrova::set_message_box_shower(MessageBoxRequest::Source::information, information));
    MessageBoxRequest info;
    info.source = MessageBoxRequest::Source::information;
    EXPECT_EQ(kestrova::show_message_box(info), IDIGNORE);
    EXPECT_EQ(AfxMessageBox("text", MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", MB_OK), IDRETRY);
    {
        // The inner block ends the hook's life, so the boxes after it reach the showers again.
        RecordBoxes hook(IDNO);  // a test's hook answers before either
        EXPECT_EQ(kestrova::show_message_box(info), IDNO);
        EXPECT_EQ(AfxMessageBox("text"), IDNO);
    }
    // Emptying the source's slot hands its boxes to the general shower;
    // emptying that one leaves the trace and the default button.
    EXPECT_TRUE(kestrova::set_message_box_shower(MessageBoxRequest::Source::information, {}));
    EXPECT_EQ(kestrova::show_message_box(info), IDRETRY);
    EXPECT_TRUE(kestrova::set_message_box_shower({}));
    EXPECT_EQ(AfxMessageBox("text", MB_YESNO | MB_DEFBUTTON2), IDNO);
    // The information box gives 'i', the two ordinary boxes 'g' each, and the information box
    // gives the last 'g' once its own slot is empty. Boxes answered by the hook or by the default
    // button add nothing.
    EXPECT_EQ(shown, (std::vector<char>{'i', 'g', 'g', 'g'}));
}

}  // namespace
