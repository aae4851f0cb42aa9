#include "display/widgets/information.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kestrova::MessageBoxRequest;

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
    ASSERT_EQ(boxes.asked.size(), 5u);
    for (const auto& r : boxes.asked) EXPECT_EQ(r.source, MessageBoxRequest::Source::information);
    EXPECT_EQ(boxes.asked[0].text_id, 4719u);
    EXPECT_EQ(boxes.asked[0].help_id, 269u);
    EXPECT_EQ(boxes.asked[1].text, " ANG10001");
    EXPECT_EQ(boxes.asked[2].text_id, 4746u);
    EXPECT_EQ(boxes.asked[2].text, "4");
    EXPECT_EQ(boxes.asked[2].help_id, 1u);
    EXPECT_EQ(boxes.asked[3].text_id, 4748u);
    EXPECT_EQ(boxes.asked[3].text, "C:\\COURS\\ANG.QV");
    EXPECT_EQ(boxes.asked[3].type, MB_OK);
    EXPECT_EQ(boxes.asked[4].caption_id, 4800u);
    EXPECT_EQ(boxes.asked[4].text_id, 4801u);
    EXPECT_EQ(boxes.asked[4].type, MB_OKCANCEL);
}

TEST(Information, DefaultAnswersAreThoseOfTheButtonsTheBoxShows) {
    // The box shows OK, and Cancel only for MB_OKCANCEL: a Yes/No box answers OK.
    EXPECT_EQ(CInformation::ShowMessage(1, MB_YESNO | MB_ICONQUESTION, 1), IDOK);
    EXPECT_EQ(CInformation::ShowMessage(1, MB_YESNO | MB_DEFBUTTON2, 1), IDOK);
    EXPECT_EQ(CInformation::ShowMessage(1, MB_OKCANCEL | MB_DEFBUTTON2, 1), IDCANCEL);
    EXPECT_EQ(CInformation::ShowMessageText("text", MB_OKCANCEL, FALSE, 1), IDOK);
    EXPECT_EQ(CInformation("title", "text", MB_OK, nullptr, 1).DoModal(), IDOK);
}

TEST(Information, TestModeReportsStaySilentOutsideTestMode) {
    RecordBoxes boxes;
    EXPECT_EQ(CInformation::ShowTestMessage("No context"), IDCANCEL);
    EXPECT_EQ(CInformation::ShowTestException(nullptr), IDCANCEL);
    EXPECT_TRUE(boxes.asked.empty());
}

}  // namespace
