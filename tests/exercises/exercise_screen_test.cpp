// The exercise screen on the headless page with the sample's "Exo" screen
// file: the first tab from the catalogue, tab switches, Next exercise
// (refused while answering), a tab whose file cannot be used, and time-up.
#include "exercises/exercise_screen.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/association.h"
#include "exercises/ordering.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "tests/display/support/screen_frame.h"
#include "tests/support/real_time.h"
#include "tests/tools/kit/sample_build.h"
#include "tracking/statistics.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

class CatalogueHost : public TrackingHost {
public:
    CListeExercice* GetCatalogue() override { return catalogue; }
    CListeExercice* catalogue = nullptr;
};

class ExerciseScreen : public ScreenTest {
protected:
    PageFormat page() const override { return PageFormat{640, 480, 32}; }
    void SetUp() override {
        ScreenTest::SetUp();
        app_->SetRegistryKey("Kestrova");
        g_Parametres.RecoEnable = 0;
        kit::write_sample_screen(files_, "Exo", 640, "E06Exo.ECR");
        app_->m_pszHelpFilePath = strdup((files_.str() + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        files_.write("EXERCICE/EXERCICE.INI", "[Type1]\nNb=1\n[Type2]\nNb=2\n[Type3]\nNb=1\n");
        files_.write("EXERCICE/Type1.001", "[Type1]\nSRC1=a\nSRC2=b\nDEST1=x\nDEST2=y\n");
        files_.write("EXERCICE/Type2.001", "[Type2]\nPART1=one\nPART2=two\nPART3=three\n");
        files_.write("EXERCICE/Type2.002", "[Type2]\nPART1=four\nPART2=five\n");
        files_.write("EXERCICE/Type3.001", "[Type3]\nPART1=lonely\n");  // no text
        ASSERT_TRUE(catalogue_.Load(CString((files_.str() + "EXERCICE\\EXERCICE.INI").c_str())));
        host_.catalogue = &catalogue_;
        SetTrackingHost(&host_);
        g_bResultsReset = 0;
    }
    void TearDown() override {
        ScreenTest::TearDown();
        SetTrackingHost(nullptr);
        g_Parametres.RecoEnable = 1;
    }
    // The frame hands its commands to the active screen.
    void route(CExercice* s) {
        std::vector<UINT> commands;
        commands.swap(frame().commands);
        for (UINT id : commands) s->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr);
        pump();
    }
    CExercice* show() {
        auto* s = static_cast<CExercice*>(RUNTIME_CLASS(CExercice)->CreateObject());
        CContexte context;
        EXPECT_TRUE(frame().Show(s, &context));
        pump();
        return s;
    }
    TempFolder files_;
    CListeExercice catalogue_;
    CatalogueHost host_;
};

TEST_F(ExerciseScreen, TabsNextExerciseAndARefusedTab) {
    CExercice* s = show();
    ASSERT_NE(s->GetCurrentExercise(), nullptr);
    EXPECT_EQ(s->GetCurrentExercise()->GetTypeNumber(), 1);
    EXPECT_EQ(s->GetCurrentExercise()->GetState(), 2);
    ASSERT_NE(s->FindButton(1433), nullptr);
    EXPECT_TRUE(s->GetFlags() & CExercice::kNextWanted);

    // The ordering tab.
    s->SendMessage(WM_COMMAND, 3799, 0);
    pump();
    CTypeBase* two = s->GetCurrentExercise();
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetTypeNumber(), 2);
    EXPECT_EQ(s->GetCurrentTab(), 1);

    // Answering: Next exercise and Page Down are refused.
    two->SetState(3);
    EXPECT_FALSE(s->GetFlags() & CExercice::kNextWanted);
    s->SendMessage(WM_COMMAND, 1433, 0);
    s->SendMessage(WM_COMMAND, 51, 0);
    EXPECT_EQ(s->GetCurrentExercise(), two);
    // Loaded again: Next gives the following exercise of the type.
    two->SetState(2);
    const CString first = two->GetExercisePath();
    s->SendMessage(WM_COMMAND, 1433, 0);
    pump();
    ASSERT_NE(s->GetCurrentExercise(), nullptr);
    EXPECT_NE(s->GetCurrentExercise()->GetExercisePath(), first);
    EXPECT_EQ(s->GetCurrentExercise()->GetState(), 2);
    EXPECT_FALSE(s->GetFlags() & CExercice::kSwitching);

    // A tab whose file has no text: nothing is made, the screen stays.
    s->SendMessage(WM_COMMAND, 3800, 0);
    pump();
    EXPECT_EQ(s->GetTab(2), nullptr);
    EXPECT_EQ(s->GetCurrentExercise()->GetTypeNumber(), 2);

    // Time up finishes the exercise as Finish does.
    s->OnControlNotify(s->GetChrono(), 0);
    pump();
    EXPECT_EQ(s->GetCurrentExercise()->GetState(), 5);
    EXPECT_EQ(s->GetCurrentExercise()->GetChecks(), 0);
}

// The characters a text window shows, blanks left out.
std::string Shown(CVueSprite* screen, UINT id) {
    CListeFenTexte& list = screen->GetTextWindows();
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (!w || static_cast<UINT>(w->GetDlgCtrlID()) != id) continue;
        std::string text;
        for (INT_PTR l = 0; l < w->m_Lignes.GetSize(); ++l)
            for (INT_PTR m = 0; m < w->m_Lignes[l].m_Mots.GetSize(); ++m) {
                for (const char c : std::string(w->m_Lignes[l].m_Mots[m].m_strText.GetString()))
                    if (c != ' ') text += c;
            }
        return text;
    }
    return "(none)";
}

// Drags in one go: the tracking loop runs inside the button-down message,
// so press, move and release are queued before anything is dispatched.
void Drag(ScreenTest* t, display::HeadlessBackend& screen, CWnd* w, CPoint from, CPoint to) {
    (void)t;
    POINT a = from, b = to;
    ::ClientToScreen(w->m_hWnd, &a);
    ::ClientToScreen(w->m_hWnd, &b);
    screen.move_mouse(a.x, a.y);
    screen.press(display::MouseButton::left, a.x, a.y);
    screen.move_mouse(b.x, b.y);
    screen.release(display::MouseButton::left, b.x, b.y);
}

TEST_F(ExerciseScreen, AWordSelectedInATextWindowOfTheTabNamesTheContext) {
    CExercice* s = show();
    CTypeBase* one = s->GetCurrentExercise();
    ASSERT_NE(one, nullptr);
    // Nothing selected: the exercise itself.
    std::unique_ptr<CContexte> plain(one->GetContext());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetExerciseType(), 1);
    EXPECT_EQ(plain->GetExerciseNumber(), 1);
    // A text window of the tab with a context code and pressable words:
    // its selected word's context answers.
    LoadInterfaceFonts(0, 17);  // the words measured in the interface font
    const RECT r{10, 10, 300, 40};
    CFenTexte* text = one->GetTextWindows().CreateFenTexte(&r, 300, one, 0, FALSE, FALSE, TRUE);
    ASSERT_NE(text, nullptr);
    text->m_dwStyle |= CFenTexte::kPressable;
    text->SetText("good morning", &TableFont(0), 300, FALSE, nullptr, TRUE, FALSE);
    ASSERT_GE(text->m_Lignes.GetSize(), 1);
    ASSERT_GE(text->m_Lignes[0].m_Mots.GetSize(), 3);
    const auto& morning = text->m_Lignes[0].m_Mots[2];
    // Pressed and released on the word, as a click sends them.
    const LPARAM at = MAKELPARAM(morning.m_nX + 2, text->m_Lignes[0].m_nTop + 3);
    text->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    text->SendMessage(WM_LBUTTONUP, 0, at);
    pump();
    ASSERT_EQ(text->m_nSelWord, 2);
    ASSERT_EQ(one->GetTextWindows().m_pSelected, text);
    std::unique_ptr<CContexte> word(one->GetContext());
    ASSERT_NE(word, nullptr);
    // The window's code with the word's number (the second, 2) in its low
    // byte, and the word's text.
    EXPECT_EQ(word->GetCode() & ~0xFFu, 300u & ~0xFFu);
    EXPECT_EQ(word->GetWord(), 2);
    EXPECT_EQ(word->GetText(), CString("morning"));
}

TEST_F(ExerciseScreen, AWordSelectedInAMatchingMemberNamesItsColumnAndItem) {
    LoadInterfaceFonts(0, 17);  // the members' words measured in a real font
    CExercice* s = show();
    auto* one = dynamic_cast<CType1*>(s->GetCurrentExercise());
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->Right().size(), 2u);
    // Once finished, the members' words are pressable.
    one->SendMessage(WM_COMMAND, 1292, 0);
    pump();
    ASSERT_TRUE(one->IsFinished());
    CFenTexte* member = one->Right()[1].m_pWindow;  // the right column's second
    ASSERT_NE(member, nullptr);
    ASSERT_GE(member->m_Lignes.GetSize(), 1);
    ASSERT_GE(member->m_Lignes[0].m_Mots.GetSize(), 1);
    EXPECT_NE(member->m_dwStyle & CFenTexte::kPressable, 0u);
    const auto& word = member->m_Lignes[0].m_Mots[0];
    const LPARAM at = MAKELPARAM(word.m_nX + word.m_nWidth / 2, member->m_Lignes[0].m_nTop);
    member->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    member->SendMessage(WM_LBUTTONUP, 0, at);
    pump();
    ASSERT_EQ(member->m_nSelWord, 0);
    std::unique_ptr<CContexte> context(one->GetContext());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetExerciseType(), 1);
    EXPECT_EQ(context->GetExerciseNumber(), 1);
    // A right text is numbered by the left text it belongs with.
    EXPECT_EQ(context->GetColumn(), 1);
    EXPECT_EQ(context->GetSentence(), one->Right()[1].m_nPartner + 1);
    EXPECT_EQ(context->GetWord(), 1);
    EXPECT_EQ(context->GetText(), one->Right()[1].m_strText);
}

// The centre of a screen's button, in that screen's coordinates.
CPoint ButtonCentre(CVueSprite* screen, UINT id) {
    RECT r{};
    if (CBoutonDeSprite* button = screen->FindButton(id))
        if (CSprite* sprite = button->GetSprite()) sprite->GetRect(&r, FALSE);
    return CRect(r).CenterPoint();
}

TEST_F(ExerciseScreen, MouseAnswersAndButtonsReachTheirTargets) {
    CExercice* s = show();
    // Check on the association tab reaches the tab: a check is counted.
    CTypeBase* one = s->GetCurrentExercise();
    ASSERT_NE(one, nullptr);
    ASSERT_NE(one->FindButton(1291), nullptr);
    frame().commands.clear();
    const CPoint check = ButtonCentre(one, 1291);
    move_to(one, check.x, check.y);
    advance(200);
    click(one, check.x, check.y);
    pump();
    EXPECT_EQ(frame().commands, std::vector<UINT>{1291});
    route(s);
    EXPECT_EQ(one->GetChecks(), 1);

    // Pair both members by dragging from the left anchors to the right.
    auto* pairs = dynamic_cast<CType1*>(one);
    ASSERT_NE(pairs, nullptr);
    for (int l = 0; l < 2; ++l) {
        const CMembreAssociation& m = pairs->Left()[static_cast<size_t>(l)];
        const CMembreAssociation& r = pairs->Right()[static_cast<size_t>(m.m_nPartner)];
        const CPoint from = m.m_rect.CenterPoint(), to = r.m_rect.CenterPoint();
        move_to(one, from.x, from.y);
        press(one, from.x, from.y);
        move_to(one, to.x, to.y);
        release(one, to.x, to.y);
        pump();
    }
    EXPECT_EQ(pairs->GetPairsCount(), 2);
    EXPECT_EQ(pairs->GetState(), 6);  // completed right: solved without another check
    EXPECT_EQ(pairs->GetChecks(), 1);
    // Solved: the mark, no more Check or Finish, and the score line counts it.
    EXPECT_NE(pairs->FindSprite(1293), nullptr);
    EXPECT_EQ(pairs->FindSprite(1294), nullptr);
    EXPECT_EQ(pairs->FindButton(1291)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(pairs->FindButton(1292)->GetState(), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(Shown(pairs, 1295), "1/1");  // " 1/ 1"

    // The ordering tab: the parts dragged into the row in file order.
    s->SendMessage(WM_COMMAND, 3799, 0);
    pump();
    auto* order = dynamic_cast<CType2*>(s->GetCurrentExercise());
    ASSERT_NE(order, nullptr);
    const int xs[] = {86, 258, 430};  // along the row (layout rectangle 1341)
    for (size_t p = 0; p < order->Order().size(); ++p) {
        const CRectTrackerTest& z = order->Zones().Zone(order->Order()[p]);
        Drag(this, screen(), order, z.m_rect.CenterPoint(), CPoint(xs[p], 234));
        pump();
    }
    EXPECT_EQ(order->Zones().Selection().size(), 3u);
    EXPECT_EQ(order->GetState(), 6);
    EXPECT_EQ(order->GetChecks(), 0);

    // Next exercise through its button on the screen.
    const CString before = order->GetExercisePath();
    const CPoint next = ButtonCentre(s, 1433);
    move_to(s, next.x, next.y);
    advance(200);
    click(s, next.x, next.y);
    pump();
    EXPECT_EQ(frame().commands, std::vector<UINT>{1433});
    route(s);
    ASSERT_NE(s->GetCurrentExercise(), nullptr);
    EXPECT_NE(s->GetCurrentExercise()->GetExercisePath(), before);
}

TEST_F(ExerciseScreen, AWrongRowIsCheckedAndFinishShowsTheSolution) {
    CExercice* s = show();
    s->SendMessage(WM_COMMAND, 3799, 0);
    pump();
    auto* order = dynamic_cast<CType2*>(s->GetCurrentExercise());
    ASSERT_NE(order, nullptr);
    // Parts 1 and 3 swapped: "one" right, then wrong from the second place.
    const int parts[] = {0, 2, 1};
    const int xs[] = {86, 258, 430};  // along the row (layout rectangle 1341)
    for (int i = 0; i < 3; ++i) {
        const CRectTrackerTest& z = order->Zones().Zone(order->Order()[static_cast<size_t>(parts[i])]);
        Drag(this, screen(), order, z.m_rect.CenterPoint(), CPoint(xs[i], 234));
        pump();
    }
    EXPECT_EQ(order->GetChecks(), 1);
    EXPECT_EQ(order->GetState(), 3);
    std::vector<int> marks;
    for (int k : order->Zones().Selection()) marks.push_back(order->Zones().Zone(k).m_nState);
    EXPECT_EQ(marks, (std::vector<int>{CRectTrackerTest::kRight, CRectTrackerTest::kWrong, CRectTrackerTest::kWrong}));

    frame().commands.clear();
    const CPoint finish = ButtonCentre(order, 1292);
    move_to(order, finish.x, finish.y);
    advance(200);
    click(order, finish.x, finish.y);
    pump();
    route(s);
    EXPECT_EQ(order->GetState(), 5);
    EXPECT_EQ(order->Zones().Selection(), order->Order());
    EXPECT_TRUE(order->Zones().IsLocked());
    EXPECT_NE(order->FindSprite(1294), nullptr);
    EXPECT_FLOAT_EQ(order->GetScore(), 1.0f / 3.0f);
    // The release over Finish met a full wrong row first: one more check.
    EXPECT_EQ(order->GetChecks(), 2);
}

TEST_F(ExerciseScreen, TheTimeLimitFinishesTheExercise) {
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", 1);
    g_Parametres.Timing = 2;
    CExercice* s = show();
    CTypeBase* one = s->GetCurrentExercise();
    ASSERT_NE(one, nullptr);
    const DWORD limit = (2 * 1000 + 5000) * 2;  // two pairs
    EXPECT_EQ(one->GetLimit(), limit);
    advance(static_cast<int>(limit) - 1000);
    EXPECT_EQ(one->GetState(), 2);
    advance(3000);
    // The chronometer's worker posts time-up from its own thread, once it
    // has seen the time past the limit: however late it runs, the clock
    // moves on until it has.
    EXPECT_TRUE(HoldsWithin(
        [&] {
            advance(10);
            return one->GetState() == 5;
        },
        "the time limit's end"));
    EXPECT_EQ(one->GetChecks(), 0);
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", 0);
    g_Parametres.Timing = 20;
}

TEST_F(ExerciseScreen, PlacesAreTheGapsOfTheText) {
    files_.write("EXERCICE/Type3.001",
                 "[Type3]\nTEXT1=A return _ticket to _London, please.\nTEXT2=The _train leaves. \\\n"
                 "PART1=ticket\nPART2=London\nPART3=train\n");
    CExercice* s = show();
    s->SendMessage(WM_COMMAND, 3800, 0);
    pump();
    auto* text = dynamic_cast<CType3*>(s->GetCurrentExercise());
    ASSERT_NE(text, nullptr);
    const std::vector<CPoint>& places = text->Zones().Places();
    ASSERT_EQ(places.size(), 3u);
    // Reading order: two gaps on the first line, one on the second.
    EXPECT_EQ(places[0].y, places[1].y);
    EXPECT_LT(places[0].x, places[1].x);
    EXPECT_GT(places[2].y, places[0].y);
    for (const CPoint& p : places) EXPECT_TRUE(CRect(20, 50, 580, 230).PtInRect(p)) << p.x << "," << p.y;

    // Double clicks send the labels to the first free places, in file order
    // of their zones: right, so the exercise is solved without a check.
    for (int k : text->PlaceOrder()) text->Zones().ToggleByIndex(k);
    text->ApplyCompletionRule();
    EXPECT_EQ(text->GetState(), 6);
    EXPECT_EQ(text->GetChecks(), 0);
}

TEST_F(ExerciseScreen, BackFromTheHistoryRestoresPairsAndZones) {
    CExercice* s = show();
    auto* pairs = dynamic_cast<CType1*>(s->GetCurrentExercise());
    ASSERT_NE(pairs, nullptr);
    pairs->MakePair(0, pairs->Left()[0].m_nPartner);
    s->SendMessage(WM_COMMAND, 3799, 0);
    pump();
    auto* order = dynamic_cast<CType2*>(s->GetCurrentExercise());
    ASSERT_NE(order, nullptr);
    order->Zones().SelectByIndex(order->Order()[1]);
    const std::vector<int> row = order->Zones().Selection();
    const std::vector<int> fileOrder = order->Order();

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        try {
            ar.WriteObject(s);
            ar.Close();
        } catch (CException* e) {
            ADD_FAILURE() << "storing: " << e->GetRuntimeClass()->m_lpszClassName;
            e->Delete();
        }
    }
    frame().Leave();
    pump();
    file.SeekToBegin();
    CObject* object = nullptr;
    {
        CArchive ar(&file, CArchive::load);
        try {
            object = ar.ReadObject(RUNTIME_CLASS(CExercice));
        } catch (CArchiveException* e) {
            ADD_FAILURE() << "archive cause " << e->m_cause;
            e->Delete();
        } catch (CException* e) {
            ADD_FAILURE() << "exception " << e->GetRuntimeClass()->m_lpszClassName;
            e->Delete();
        }
    }
    auto* back = dynamic_cast<CExercice*>(object);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(frame().Show(back));
    pump();
    auto* order2 = dynamic_cast<CType2*>(back->GetCurrentExercise());
    ASSERT_NE(order2, nullptr);
    EXPECT_EQ(order2->Zones().Selection(), row);
    EXPECT_EQ(order2->Order(), fileOrder);
    EXPECT_EQ(order2->GetState(), 2);
    auto* pairs2 = dynamic_cast<CType1*>(back->GetTab(0));
    ASSERT_NE(pairs2, nullptr);
    EXPECT_EQ(pairs2->GetPairsCount(), 1);
    EXPECT_EQ(pairs2->Left()[0].m_nPairing, pairs2->Left()[0].m_nPartner);
    EXPECT_EQ(pairs2->GetState(), 3);
}

}  // namespace
}  // namespace kestrova::test
