// A framework exception escaping a message handler ends that message only:
// a user exception silently, any other after a message box; either way it
// is deleted and the program goes on.
#include <string>
#include <vector>

#include "afx_fixture.h"
#include "platform/base/exceptions.h"
#include "platform/base/message_box.h"

namespace kestrova::test {
namespace {

// Handlers throw exceptions whose destructors raise this counter, so a test can tell that the
// framework, not the test, caught and deleted each one. The fixture zeroes the counter and records
// every message box request in a vector. Commands 10 to 12 each throw one kind, and 13 only
// counts, to show that later messages still arrive.
int g_deleted = 0;

class CountedUserException : public CUserException {
public:
    ~CountedUserException() override { ++g_deleted; }
};
class CountedFileException : public CFileException {
public:
    // The file name is there to be looked for in the message box's text.
    CountedFileException() : CFileException(CFileException::fileNotFound, -1, "lost.dat") {}
    ~CountedFileException() override { ++g_deleted; }
};
// Supplies no message of its own, so the box must find some text for it.
class CountedBareException : public CException {
public:
    ~CountedBareException() override { ++g_deleted; }
};

class ThrowingWnd : public CWnd {
public:
    int after = 0;
    BOOL fail_create = FALSE;

protected:
    // Thrown by pointer, as the framework expects: whoever catches it must delete it.
    afx_msg void OnUser() { throw new CountedUserException; }
    afx_msg void OnFile() { throw new CountedFileException; }
    afx_msg void OnBare() { throw new CountedBareException; }
    afx_msg void OnAfter() { ++after; }
    afx_msg int OnCreate(LPCREATESTRUCT) {
        // Runs inside CreateEx, so the flag must be set before that call.
        if (fail_create) throw new CountedUserException;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ThrowingWnd, CWnd)
    ON_WM_CREATE()
    ON_COMMAND(10, OnUser)
    ON_COMMAND(11, OnFile)
    ON_COMMAND(12, OnBare)
    ON_COMMAND(13, OnAfter)
END_MESSAGE_MAP()

class HandlerExceptions : public AfxTest {
protected:
    void SetUp() override {
        AfxTest::SetUp();
        g_deleted = 0;
        set_message_box_hook([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is.
        set_message_box_hook({});
        // The handle is null when creation was refused or never tried.
        if (wnd.m_hWnd) wnd.DestroyWindow();
        AfxTest::TearDown();
    }
    std::vector<MessageBoxRequest> boxes;
    ThrowingWnd wnd;
};

TEST_F(HandlerExceptions, EachKindIsDeletedAndOnlyTheUsersIsSilent) {
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "Throws", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    struct Case {
        UINT command;
        size_t boxes_after;
    };
    // Sent, then posted (the message loop's path) for each kind.
    const Case cases[] = {{10, 0}, {11, 1}, {12, 2}};
    // Both expectations are running totals: deletions go 1, 2, 3 while boxes go 0, 1, 2.
    int deleted = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(wnd.SendMessage(WM_COMMAND, c.command, 0), 0);
        EXPECT_EQ(g_deleted, ++deleted) << c.command;
        EXPECT_EQ(boxes.size(), c.boxes_after) << c.command;
    }
    ASSERT_EQ(boxes.size(), 2u);
    // The user exception left no box, so the first belongs to the file exception.
    EXPECT_NE(boxes[0].text.find("lost.dat"), std::string::npos) << boxes[0].text;
    EXPECT_TRUE(boxes[0].type & MB_ICONEXCLAMATION);
    EXPECT_FALSE(boxes[1].text.empty());

    wnd.PostMessage(WM_COMMAND, 10, 0);
    wnd.PostMessage(WM_COMMAND, 13, 0);
    pump();
    // Three from the sent commands and one from the posted command 10.
    EXPECT_EQ(g_deleted, 4);
    EXPECT_EQ(wnd.after, 1);  // the loop went on to the next message
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(HandlerExceptions, AThrowingCreateRefusesTheWindow) {
    wnd.fail_create = TRUE;
    // The exception in WM_CREATE counts as a refusal, so the window is destroyed and the handle
    // ends up null.
    EXPECT_FALSE(wnd.CreateEx(0, nullptr, "Refused", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace kestrova::test
