// The dialogue's right-click menu and double click through the running
// program's input (the probe's right click and double click on the headless
// display), scripted engine: on a word of an answer part the menu offers the
// glossary (4891, command 3789, with the word's neutral form) and the word's
// pronunciation (4889, command 3790, with the word); choosing the glossary
// item reaches the frame; a double click on a part goes to pronunciation
// training.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/main_frame.h"
#include "core/config/interface_texts.h"
#include "core/course/glossary.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/ui/menu.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

TEST(DialogueMenuRoad, GlossaryItemsOfAWordAndADoubleClickToPronunciation) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    CDialogue* dialogue = OpenDialogue(run, 50);
    ASSERT_NE(dialogue, nullptr);

    // The first word of a part whose menu offers the glossary.
    const HWND main = run.probe().main_window();
    std::vector<MenuItem> items;
    CPoint at;
    std::string word;
    for (CFenTexte* part : dialogue->GetPartTexts()) {
        for (INT_PTR l = 0; l < part->m_Lignes.GetSize() && items.empty(); ++l)
            for (INT_PTR k = 0; k < part->m_Lignes[l].m_Mots.GetSize(); ++k) {
                at = WordCentre(part, l, k);
                ASSERT_TRUE(run.probe().right_click(at.x, at.y));
                auto offered = TrackedMenuItems(run);
                ASSERT_FALSE(offered.empty()) << "no menu at " << at.x << "," << at.y;
                if (FindMenuItem(offered, 3789)) {
                    items = offered;
                    word = part->m_Lignes[l].m_Mots[k].m_strText.GetString();
                    break;
                }
                ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
                ASSERT_EQ(ui::tracked_popup_menu(main), nullptr);
            }
        if (!items.empty()) break;
    }
    ASSERT_FALSE(items.empty()) << "no word of the answers is in the glossary";
    // The word's items: the glossary with its neutral form, the word's
    // pronunciation with the word itself.
    std::string bare;
    for (char c : word)
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') bare += c;
    const auto text = [](UINT id) {
        CString t;
        g_TexteLangue.GetText(id, &t);
        return std::string(t.GetString());
    };
    std::vector<UINT> commands;
    for (const MenuItem& item : items) {
        commands.push_back(item.command);
        if (item.command == 3789) {
            EXPECT_EQ(item.text, text(4891));
            bool neutral = false;
            for (size_t f = 0; f < g_Glossaire.m_forms.size(); ++f)
                neutral = neutral || g_Glossaire.GetFormeNeutreText(static_cast<int>(f)).GetString() == item.inserted;
            EXPECT_TRUE(neutral) << item.inserted << " is no neutral form of the glossary";
        }
        if (item.command == 3790) {
            EXPECT_EQ(item.text, text(4889));
            EXPECT_EQ(item.inserted, bare);
        }
    }
    EXPECT_NE(std::find(commands.begin(), commands.end(), 3790u), commands.end());
    // Listening stopped while the menu is open.
    EXPECT_TRUE(dialogue->Flow().m_answerClosed || dialogue->Flow().m_pause != 0);

    // The glossary item, chosen by the keys, reaches the frame: the reference
    // screen, or where the program holds none, 4746 and the dialogue stays.
    const size_t boxesBefore = run.box_ids().size();
    ChooseMenuItem(run, items, 3789);
    const std::vector<UINT> boxes = run.box_ids();
    const std::vector<UINT> after(boxes.begin() + static_cast<std::ptrdiff_t>(boxesBefore), boxes.end());
    if (run.top_screen() == "CVueGramDico") {
        EXPECT_EQ(after, std::vector<UINT>{});
        run.probe().post_command(kCommandDialogue);
        dialogue = run.top<CDialogue>();
        ASSERT_NE(dialogue, nullptr);
    } else {
        EXPECT_EQ(run.top_screen(), "CDialogue");
        EXPECT_EQ(after, std::vector<UINT>{4746});
    }

    // A double click on the part (a step of a step script):
    // pronunciation training.
    const std::vector<std::string> steps = {"dclick " + std::to_string(at.x) + " " + std::to_string(at.y),
                                            "screen CEntraineDlg"};
    EXPECT_EQ(app::run_step_script(run.probe(), steps, stderr, run.root()), 0);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
