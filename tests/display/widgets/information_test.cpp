/*
 * Checks what a message box request carries and how its text, title, icon and answer are worked
 * out, without opening a window. Where the request matters, a recorder takes the place of the box
 * through the process-wide hook, keeps each request and answers with its default. Recorded
 * requests are then passed to TextOf and TitleOf, which compose what a box would show. The
 * remaining tests call the composing functions directly or look at the answers returned when no
 * hook is set.
 */
#include "display/widgets/information.h"

#include "core/config/course_config.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrova::MessageBoxRequest;

// Keeps the hook installed for exactly its own lifetime. The hook holds a pointer to this object,
// so the destructor has to remove it; there is one hook for the process, so two recorders should
// not overlap.
class RecordBoxes {
public:
    RecordBoxes() {
        kestrova::set_message_box_hook([this](const MessageBoxRequest& r) {
            asked.push_back(r);
            return r.unanswered;  // as if the student took the default
        });
    }
    ~RecordBoxes() { kestrova::set_message_box_hook(nullptr); }
    std::vector<MessageBoxRequest> asked;
};

TEST(Information, ShowOperationsPassTheirTextIdTypeAndHelpId) {
    RecordBoxes boxes;
    CInformation::ShowMessage(4719, MB_OK, 269);
    CInformation::ShowMessageF(4719, "ANG10001", MB_OK, 269);
    CInformation::ShowErrorNumber(4, 0);
    CInformation::ShowLoadError("C:\\COURS\\ANG.QV", 1);
    CInformation::ShowMessageTitledId(4800, 4801, MB_OKCANCEL, 205);
    CInformation::ShowMessageTitled("", "plain", MB_OK, 1);
    CInformation::ShowMessageTitled("Sub", "plain", MB_OK, 1);
    // Stops the test on a wrong count, since the checks below index the list up to 6.
    ASSERT_EQ(boxes.asked.size(), 7u);
    for (const auto& r : boxes.asked) EXPECT_EQ(r.source, MessageBoxRequest::Source::information);
    EXPECT_EQ(boxes.asked[0].text_id, 4719u);
    EXPECT_EQ(boxes.asked[0].help_id, 269u);
    // The request carries the id and the argument; the box composes them.
    EXPECT_EQ(boxes.asked[0].text, "");
    // The argument is stored with a leading space, which separates it from the text of the id when
    // TextOf joins them into "? ANG10001".
    EXPECT_EQ(boxes.asked[1].text, " ANG10001");
    EXPECT_EQ(boxes.asked[2].text_id, 4746u);
    EXPECT_EQ(boxes.asked[2].text, "4");
    // The call passed help id 0, and the request carries 1 in its place.
    EXPECT_EQ(boxes.asked[2].help_id, 1u);
    EXPECT_EQ(boxes.asked[3].text_id, 4748u);
    EXPECT_EQ(boxes.asked[3].text, "C:\\COURS\\ANG.QV");
    EXPECT_EQ(boxes.asked[3].type, MB_OK);
    EXPECT_EQ(boxes.asked[4].caption_id, 4800u);
    EXPECT_EQ(boxes.asked[4].text_id, 4801u);
    EXPECT_EQ(boxes.asked[4].type, MB_OKCANCEL);
    EXPECT_EQ(boxes.asked[5].caption, "");
    EXPECT_EQ(boxes.asked[6].caption, "Sub");

    // What the box shows of them (without an interface library every text
    // of an id reads "?").
    const CString name = g_CourseConfig.GetFormatName();
    EXPECT_EQ(CInformation::TextOf(boxes.asked[1]), "? ANG10001");
    EXPECT_EQ(CInformation::TextOf(boxes.asked[2]), "?");  // "?" holds no place for the number
    EXPECT_EQ(CInformation::TitleOf(boxes.asked[4]), name + " - ?");
    // An empty caption leaves the format name alone, without the dash.
    EXPECT_EQ(CInformation::TitleOf(boxes.asked[5]), name);
    EXPECT_EQ(CInformation::TitleOf(boxes.asked[6]), name + " - Sub");
    EXPECT_EQ(CInformation::TextOf(boxes.asked[5]), "plain");
}

TEST(Information, OneArgumentFillsTheFirstPlaceAndOtherPercentsStay) {
    struct Case {
        const char* format;
        const char* value;
        const char* expected;
    };
    // The first %s, %d or %ld is replaced by the value as it stands: a width is ignored, so "%5ld"
    // gives "12" unpadded, and a %s inside the value is not filled in turn. The "% d" of "50%
    // done" is not taken for a place, and "%%" stays doubled.
    const Case cases[] = {
        {"Error %d.", "4", "Error 4."},
        {"File %s cannot be read (100%)", "C:\\A%sB", "File C:\\A%sB cannot be read (100%)"},
        {"50% done, error %d", "7", "50% done, error 7"},
        {"%5ld left", "12", "12 left"},
        {"No place", "9", "No place"},
        {"%% then %s", "x", "%% then x"},
    };
    for (const Case& c : cases) EXPECT_EQ(CInformation::FormatOne(c.format, c.value), c.expected) << c.format;
}

TEST(Information, IconsFollowTheTypeOrTheButtonKind) {
    struct Case {
        UINT type;
        UINT bits;
        UINT picture;
    };
    // Icon bits in the type win; without them the button kind decides. MB_RETRYCANCEL alone has no
    // icon, but with MB_ICONASTERISK it gets picture 256.
    const Case cases[] = {
        {MB_OK, MB_ICONEXCLAMATION, 258},          {MB_OKCANCEL, MB_ICONEXCLAMATION, 258},
        {MB_YESNO, MB_ICONQUESTION, 260},          {MB_YESNOCANCEL, MB_ICONQUESTION, 260},
        {MB_ABORTRETRYIGNORE, 0, 0},               {MB_RETRYCANCEL, 0, 0},
        {MB_YESNO | MB_ICONQUESTION, MB_ICONQUESTION, 260}, {MB_OK | MB_ICONHAND, MB_ICONHAND, 262},
        {MB_RETRYCANCEL | MB_ICONASTERISK, MB_ICONASTERISK, 256},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CInformation::IconOf(c.type), c.bits) << c.type;
        EXPECT_EQ(CInformation::IconPicture(CInformation::IconOf(c.type)), c.picture) << c.type;
    }
}

TEST(Information, DefaultAnswersAreThoseOfTheButtonsTheBoxShows) {
    // The box shows OK, and Cancel only for MB_OKCANCEL: a Yes/No box answers OK.
    EXPECT_EQ(CInformation::ShowMessage(1, MB_YESNO | MB_ICONQUESTION, 1), IDOK);
    // The second button as default has no effect here because OK is the one button shown; with
    // MB_OKCANCEL below, the same flag moves the answer to Cancel.
    EXPECT_EQ(CInformation::ShowMessage(1, MB_YESNO | MB_DEFBUTTON2, 1), IDOK);
    EXPECT_EQ(CInformation::ShowMessage(1, MB_OKCANCEL | MB_DEFBUTTON2, 1), IDCANCEL);
    EXPECT_EQ(CInformation::ShowMessageText("text", MB_OKCANCEL, FALSE, 1), IDOK);
}

TEST(Information, TestModeReportsStaySilentOutsideTestMode) {
    RecordBoxes boxes;
    EXPECT_EQ(CInformation::ShowTestMessage("No context"), IDCANCEL);
    // Even a null exception gives IDCANCEL and leaves no request behind.
    EXPECT_EQ(CInformation::ShowTestException(nullptr), IDCANCEL);
    EXPECT_TRUE(boxes.asked.empty());
}

}  // namespace
