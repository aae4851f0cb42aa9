// The practice choice's word list through the running program: the headword
// of each neutral form of the glossary (once for each form it heads), not
// every word that has a sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "lessons/pron_choice.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/base/byte_order.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;

// The index of a word in a glossary's word records (.mot, 28 bytes each,
// starting with the text's offset u32 and length u16 in the .txt).
int WordIndex(const std::string& mot, const std::string& txt, const std::string& word) {
    for (size_t i = 0; (i + 1) * 28 <= mot.size(); ++i) {
        const auto* r = reinterpret_cast<const uint8_t*>(mot.data() + i * 28);
        const uint32_t at = load_le32(r);
        const uint16_t length = load_le16(r + 4);
        if (at + length <= txt.size() && txt.compare(at, length, word) == 0) return static_cast<int>(i);
    }
    return -1;
}

int RowsOf(CListBox& list, const CString& text) {
    int rows = 0;
    for (int row = 0; row < list.GetCount(); ++row) {
        CString t;
        list.GetText(row, t);
        if (t == text) ++rows;
    }
    return rows;
}

TEST(PracticeChoice, TheWordListHoldsTheHeadwordOfEachNeutralFormOnceForEachForm) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    setenv("KESTROVA_ASR", "scripted", 1);
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    int bag = -1;
    options.prepare = [&bag](ProgramRun& r) {
        // The neutral form of "card" is headed by "bag": "card" keeps its
        // sound and text but heads no form.
        const fs::path glossary = r.courses() / "ANG10001" / "Glossary";
        const std::string mot = read_all(glossary / "Default.mot"), txt = read_all(glossary / "Default.txt");
        const int card = WordIndex(mot, txt, "card");
        bag = WordIndex(mot, txt, "bag");
        ASSERT_GE(card, 0);
        ASSERT_GE(bag, 0);
        for (const auto& entry : fs::directory_iterator(glossary)) {
            if (entry.path().extension() != ".sup") continue;
            std::string sup = read_all(entry.path());
            ASSERT_GE(sup.size(), static_cast<size_t>(card + 1) * 20);
            auto* record = reinterpret_cast<uint8_t*>(sup.data() + static_cast<size_t>(card) * 20);
            ASSERT_EQ(load_le16(record + 16), card);
            store_le16(record + 16, static_cast<uint16_t>(bag));
            std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << sup;
        }
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(3790);
    auto* choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    run.probe().post_command(CVueChoixPronon::kWords);
    ASSERT_EQ(choice->GetMode(), CVueChoixPronon::kModeWords);
    CListBox& list = choice->GetList();
    EXPECT_EQ(RowsOf(list, "card"), 0);
    EXPECT_EQ(RowsOf(list, "bag"), 2);  // its own form and card's
    EXPECT_EQ(RowsOf(list, "big"), 1);
    EXPECT_EQ(list.GetCount(), 46);  // one entry per form
    // Each of bag's entries practises bag.
    for (int row = 0; row < list.GetCount(); ++row) {
        CString text;
        list.GetText(row, text);
        if (text == "bag") {
            EXPECT_EQ(static_cast<int>(list.GetItemData(row)), bag) << row;
        }
    }
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
