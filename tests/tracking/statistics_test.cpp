// The statistics screen on a high-colour page, laid out from the kit's
// "Synth" file, with a catalogue loaded from a small exercise folder: the
// bars' colours by counts, where the numbers go, the buttons, the reset.
#include "tracking/statistics.h"

#include <memory>
#include <string>

#include "core/config/context.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "display/screens/sprite_button.h"
#include "platform/resources/library.h"
#include "tests/display/support/screen_frame.h"
#include "tests/tools/kit/sample_build.h"
#include "tracking/spoken_records.h"
#include "tracking/tracking_host.h"
#include "platform/fs/archive_datetime.h"
#include "platform/fs/mem_file.h"

namespace kestrova::test {
namespace {

struct StatsHost : TrackingHost {
    CListeExercice* catalogue = nullptr;
    CSuiviDialogue* dialogue = nullptr;
    CSuiviPrononciation* pronunciation = nullptr;
    UINT words = 0;
    CSuiviDialogue* GetDialogueRecord() override { return dialogue; }
    CSuiviPrononciation* GetPronunciationRecord() override { return pronunciation; }
    UINT GetGlossaryWordCount() override { return words; }
    std::map<std::string, int> profile;
    int GetProfileInt(LPCSTR section, LPCSTR entry, int def) override {
        auto it = profile.find(std::string(section) + "/" + entry);
        return it == profile.end() ? def : it->second;
    }
    CListeExercice* GetCatalogue() override { return catalogue; }
};

struct StoreHost : DialogueStoreHost {
    BOOL stored = TRUE;
    int deletions = 0;
    BOOL HasStoredDialogue() override { return stored; }
    void DeleteDialogueRecordings() override {
        ++deletions;
        stored = FALSE;
    }
};

// Bar 3132 of "Synth": 24 x 240 at (32, 90); its picture is black from row
// 10 down, columns 2 to 21, white elsewhere. The bars stand 46 apart.
const CRect kBar(32, 90, 56, 330);
constexpr int kInsideX = 44;  // black in the picture
constexpr int kOutsideX = 33; // white in the picture
constexpr COLORREF kGreen = RGB(7, 161, 7), kRed = RGB(255, 0, 0);
// The bars' pictures stand in the background in the legend's grey-blue
// (138, 142, 180), as the sample's display palette gives it.
constexpr COLORREF kNotDone = RGB(127, 127, 170);

class Statistics : public ScreenTest {
protected:
    PageFormat page() const override { return PageFormat{640, 480, 32}; }
    void SetUp() override {
        ScreenTest::SetUp();
        g_Parametres.RecoEnable = 0;
        english_ = LoadLibraryA((std::string(KESTROVA_BUNDLE) + "/ANG40.LAN").c_str());
        ASSERT_NE(english_, nullptr);
        g_TexteLangue.SetLanguage("ANG", english_);
        kit::write_sample_screen(files_, "Synth", 640, "E06Synth.ECR");
        app_->m_pszHelpFilePath = strdup((files_.str() + "KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        files_.write("EXERCICE/EXERCICE.INI", "[Type1]\nNb=4\n[Type3]\nNb=2\n[Type11]\nNb=1\n");
        ASSERT_TRUE(catalogue_.Load(CString((files_.str() + "EXERCICE\\EXERCICE.INI").c_str())));
        host_.catalogue = &catalogue_;
        SetTrackingHost(&host_);
        SetDialogueStoreHost(&store_);
        g_bResultsReset = 0;
    }
    void TearDown() override {
        ScreenTest::TearDown();
        SetDialogueStoreHost(nullptr);
        SetTrackingHost(nullptr);
        g_TexteLangue.SetLanguage("ANG", nullptr);
        if (english_) FreeLibrary(english_);
        g_Parametres.RecoEnable = 1;
        g_bResultsReset = 0;
    }
    // Type 1: four exercises, one solved, one with its solution shown.
    void SolveSome() {
        auto& records = catalogue_.Group(FALSE)[0].records;
        records[0].results[0].highest = 6;
        records[1].results[0].highest = 5;
    }
    CDialogueStatistiques* show() {
        auto* s = static_cast<CDialogueStatistiques*>(RUNTIME_CLASS(CDialogueStatistiques)->CreateObject());
        EXPECT_TRUE(frame().Show(s));
        pump();
        return s;
    }
    COLORREF at(int x, int y) {
        const BYTE* p = frame().buffer.m_pDib->GetPixelAddress(x, y);
        return RGB(p[2], p[1], p[0]);
    }
    int state_of(CVueSprite* s, UINT command) {
        CBoutonDeSprite* b = s->FindButton(command);
        return b ? b->GetState() : -1;
    }

    TempFolder files_;
    HMODULE english_ = nullptr;
    CListeExercice catalogue_;
    StatsHost host_;
    StoreHost store_;
};

TEST(StatisticsRows, AreTheThirteenBarsInOrderEndedByAZeroRecord) {
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(StatRowTable[i].controlId, 3132u + i);
        EXPECT_EQ(StatRowTable[i].textId, 5073u + i);
        EXPECT_NE(StatRowTable[i].getter, nullptr);
    }
    EXPECT_EQ(StatRowTable[13].controlId, 0u);
}

TEST(StatisticsNumbers, StandAboveTheirPartsAndKeepClearOfTheOneAbove) {
    const CRect s = kBar;
    const int h = 15;
    struct Case {
        const char* name;
        int total, middle, inner;
        std::vector<std::pair<int, int>> numbers;  // value, top
    } cases[] = {
        // Quarters of 240: the green part from 270, the red from 210.
        {"4, 2, 1", 4, 2, 1, {{4, 90 - h}, {2, 210 - h}, {1, 270 - h}}},
        {"all solved: only the total", 5, 5, 5, {{5, 90 - h}}},
        {"middle equal to inner: no inner", 4, 2, 2, {{4, 90 - h}, {2, 210 - h}}},
        {"crossword with nothing: 10 and 0 at the bottom", 10, 0, 0, {{10, 90 - h}, {0, 330 - h}}},
        // 99 of 100: the middle's top 92 - h would overlap the total's
        // (75, 90) by h - 2; it moves down that much.
        {"overlap with the total", 100, 99, 0, {{100, 90 - h}, {99, 90}, {0, 330 - h}}},
        // The inner moves by its overlap with the middle as placed (90, 105),
        // not as computed: its top 94 - h goes down by 4.
        {"overlap with a moved middle", 100, 99, 98, {{100, 90 - h}, {99, 90}, {98, 94 - h + 4}}},
        {"nothing at all: no number", 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const auto numbers = StatInfo::NumbersOf(s, h, c.total, c.middle, c.inner);
        std::vector<std::pair<int, int>> got;
        for (const auto& n : numbers) {
            got.emplace_back(n.value, n.rect.top);
            EXPECT_EQ(n.rect.Height(), h) << c.name;
            EXPECT_EQ(n.rect.left, s.left) << c.name;
        }
        EXPECT_EQ(got, c.numbers) << c.name;
    }
    // No total: every part is empty at the bottom, nothing divides by 0.
    const auto parts = StatInfo::PartsOf(s, 0, 0, 0);
    EXPECT_TRUE(parts.filled.IsRectEmpty());
    EXPECT_EQ(parts.yMiddle, s.bottom);
}

TEST_F(Statistics, ABarColoursItsSolvedAndShownQuartersOnlyWhereItsPictureIsBlack) {
    SolveSome();
    auto* screen = show();
    ASSERT_EQ(screen->GetBars().size(), 13u);
    StatInfo* bar = screen->GetBars()[0].get();
    EXPECT_EQ(bar->GetSpriteRect(), kBar);
    int total, middle, inner;
    bar->GetCounts(total, middle, inner);
    EXPECT_EQ((std::vector<int>{total, middle, inner}), (std::vector<int>{4, 2, 1}));
    // The label: the template 3145 (-11, 4, 35, 34) centred under the bar.
    EXPECT_EQ(bar->GetLabelRect(), CRect(21, 334, 67, 364));

    const COLORREF plain = at(kOutsideX, 300);
    EXPECT_EQ(at(kInsideX, 300), kGreen);  // the bottom quarter
    EXPECT_EQ(at(kInsideX, 271), kGreen);
    EXPECT_EQ(at(kInsideX, 240), kRed);    // the next
    EXPECT_EQ(at(kInsideX, 211), kRed);
    EXPECT_EQ(at(kInsideX, 170), kNotDone);  // above: what was there
    EXPECT_EQ(at(kOutsideX, 240), plain);  // white in the picture: untouched
    // Type 3 has no result: its bar shows no colour.
    EXPECT_EQ(at(kInsideX + 92, 300), kNotDone);
    EXPECT_NE(plain, kNotDone);
}

TEST_F(Statistics, TheCrosswordCountsAtLeastTenAndABarWithoutTotalTakesItsMiddle) {
    catalogue_.SetVideoExScore(2, 3);
    auto* screen = show();
    int t, m, i;
    screen->GetBars()[7]->GetCounts(t, m, i);
    EXPECT_EQ((std::vector<int>{t, m, i}), (std::vector<int>{10, 0, 0}));
    // No video exercise in the course folder: the total is the answered count.
    screen->GetBars()[8]->GetCounts(t, m, i);
    EXPECT_EQ((std::vector<int>{t, m, i}), (std::vector<int>{3, 3, 2}));
    // Without records the spoken bars count nothing.
    screen->GetBars()[11]->GetCounts(t, m, i);
    EXPECT_EQ((std::vector<int>{t, m, i}), (std::vector<int>{0, 0, 0}));
}

// The pronunciation record's set 0 as its stream holds it: two counts, then
// per category its time, its count and (number, best level) items.
void LoadPronunciation(CSuiviPrononciation& record, const std::vector<std::pair<WORD, BYTE>>& words) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << DWORD{0} << DWORD{0};
        ar << COleDateTimeSpan() << static_cast<DWORD>(words.size());
        for (const auto& [number, level] : words) ar << number << level;
        ar << COleDateTimeSpan() << DWORD{0};
        ar.Close();
    }
    file.SeekToBegin();
    record.Load(file, 0);
}

TEST_F(Statistics, SpokenBarsTakeTheRecordsCountsAsInnerMiddleTotalAndTheScoreIsTheirs) {
    CSuiviDialogue dialogue;
    CSuiviPrononciation pronunciation;
    // Three words met, two of them with a level: of the glossary's eight.
    LoadPronunciation(pronunciation, {{1, 0}, {2, 5}, {3, 7}});
    host_.dialogue = &dialogue;
    host_.pronunciation = &pronunciation;
    host_.words = 8;
    auto* screen = show();
    int t, m, i;
    screen->GetBars()[11]->GetCounts(t, m, i);
    EXPECT_EQ((std::vector<int>{t, m, i}), (std::vector<int>{8, 3, 2}));
    // Words: the levels 12 of 8 x 7 times 144 points, truncated: 30; the
    // other parts have nothing.
    EXPECT_EQ(screen->GetTotalScore(), 30);
    // The phrases' bar: no sentence in the course, nothing met.
    screen->GetBars()[12]->GetCounts(t, m, i);
    EXPECT_EQ((std::vector<int>{t, m, i}), (std::vector<int>{0, 0, 0}));
}

TEST_F(Statistics, TheButtonsFollowTheProfileAndTheStoredDialogue) {
    struct Case {
        int resetEnabled;
        BOOL stored;
        bool resetOn, replayOn;
    } cases[] = {{1, TRUE, true, true}, {0, TRUE, false, true}, {1, FALSE, true, false}};
    for (const Case& c : cases) {
        host_.profile["Pro/ReportResetEnabled"] = c.resetEnabled;
        store_.stored = c.stored;
        auto* screen = show();
        EXPECT_EQ(state_of(screen, 3130) != CBoutonDeSprite::kDisabled, c.resetOn) << c.resetEnabled;
        EXPECT_EQ(state_of(screen, 3131) != CBoutonDeSprite::kDisabled, c.replayOn) << c.stored;
        frame().Leave();
    }
}

TEST_F(Statistics, ResetClearsResultsScoreAndReplayWithoutAQuestion) {
    SolveSome();
    auto* screen = show();
    ASSERT_EQ(at(kInsideX, 300), kGreen);
    screen->SendMessage(WM_COMMAND, CDialogueStatistiques::kCommandReset, 0);
    pump();
    EXPECT_EQ(g_bResultsReset, 1);
    EXPECT_EQ(store_.deletions, 1);
    EXPECT_EQ(screen->GetTotalScore(), 0);
    EXPECT_EQ(catalogue_.CountExercises(6, 1, nullptr, FALSE, TRUE), 0);
    EXPECT_EQ(state_of(screen, 3131), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(screen->GetFreezeCount(), 0u);
    // Redrawn: no coloured part.
    EXPECT_EQ(at(kInsideX, 300), kNotDone);
    EXPECT_EQ(at(kInsideX, 240), kNotDone);
}

TEST_F(Statistics, ReplayAsksTheFrameForTheDialogueWithTheStatisticsContext) {
    auto* screen = show();
    EXPECT_EQ(screen->GetContext(), nullptr);
    EXPECT_FALSE(screen->KeepInHistory());
    EXPECT_EQ(screen->GetTitle(), CString("Results"));
    screen->SendMessage(WM_COMMAND, CDialogueStatistiques::kCommandReplay, 0);
    pump();
    EXPECT_EQ(frame().commands, std::vector<UINT>{3812});
    std::unique_ptr<CContexte> context(screen->GetContext());
    auto* synthese = dynamic_cast<CContexteSynthese*>(context.get());
    ASSERT_NE(synthese, nullptr);
    EXPECT_EQ(synthese->m_bFromStatistics, 1);
}

TEST_F(Statistics, ASecondLayoutKeepsFourHeadersAndFourLegends) {
    auto* screen = show();
    CRect out;
    screen->Layout(&out, &frame().buffer, 0, 0, 640, 480, 0, 0);
    EXPECT_EQ(screen->GetHeaderRects().size(), 4u);
    EXPECT_EQ(screen->GetLegendRects().size(), 4u);
    EXPECT_EQ(screen->GetHeaderRects()[0], CRect(40, 44, 180, 68));
    EXPECT_EQ(screen->GetLegendRects()[0], CRect(156, 413, 172, 429));
    // Entering again makes new bars, not more of them.
    screen->Enter();
    EXPECT_EQ(screen->GetBars().size(), 13u);
}

}  // namespace
}  // namespace kestrova::test
