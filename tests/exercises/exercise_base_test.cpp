// The exercise base's life cycle without a window: entering, states and the
// next-exercise wish, the catalogue records it writes, Check and Finish, and
// its history record byte for byte.
#include "exercises/exercise_base.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/config/context.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "platform/afx/afx.h"
#include "platform/registry/registry.h"
#include "tests/exercises/archive_bytes.h"
#include "tests/support/temp_folder.h"
#include "tracking/statistics.h"
#include "tracking/tracking_host.h"

namespace kestrova::test {
namespace {

// Stands in for the screen. Wishes are kept in call order, so a test can check both their values
// and how many were sent. There is no clock to offer, so the history test sets the elapsed time by
// hand through SetElapsed.
class Link : public ExerciseScreenLink {
public:
    void EnableNextExercise(BOOL enable) override { wishes.push_back(enable); }
    void ShowRecoPad(BOOL, CTypeBase*) override {}
    CChrono* GetChrono() override { return nullptr; }
    std::vector<BOOL> wishes;
};

// A type-2 exercise whose answers are set by the test.
class Fake : public CTypeBase {
public:
    int GetTypeNumber() override { return 2; }
    BOOL LoadExercise() override { return loads; }
    DWORD GetTimeAllowance() override { return 750; }
    // A wrong answer changes the score and leaves the state alone, so an exercise at state 3 is
    // still at 3 after a failed Check. Only a right one moves on to 6.
    void Check() override {
        m_fScore = right ? 1.0f : 0.5f;
        if (right) SetState(6);
    }
    // The score is 0.5 whatever right says; right only chooses between the two finished states, 6
    // and 5.
    void ShowSolution() override {
        m_fScore = 0.5f;
        SetState(right ? 6 : 5);
    }
    void Answer() { SetState(3); }
    void SetLevel(int level) { m_nLevel = level; }
    void SetScoreValue(float s) { m_fScore = s; }
    // Has to be cleared before SetContext, because that is the call that throws when loading is
    // refused.
    BOOL loads = TRUE;
    BOOL right = FALSE;
};

// Holds a plain pointer and owns nothing: the catalogue belongs to the fixture.
class CatalogueHost : public TrackingHost {
public:
    CListeExercice* GetCatalogue() override { return catalogue; }
    CListeExercice* catalogue = nullptr;
};

class ExerciseBase : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::make_unique<TempHome>();
        registry_reset_for_tests();
        app_ = std::make_unique<CWinApp>("ExerciseBase");
        app_->SetRegistryKey("Kestrova");
        // Only group[1] gets records, because Fake is of type 2 and types are stored at their
        // number minus one. Three records with one result entry each make exercises 1 to 3 valid
        // in both groups and 4 the first number without a record.
        for (BOOL second : {FALSE, TRUE}) {
            auto& group = catalogue_.Group(second);
            group.resize(11);
            group[1].records.resize(3);
            for (ExoRecord& r : group[1].records) r.results.resize(1);
        }
        host_.catalogue = &catalogue_;
        SetTrackingHost(&host_);
        // These two are globals that tests change, so they are put back both here and in TearDown;
        // otherwise one test's values would reach the next.
        g_bResultsReset = 0;
        g_Parametres.Timing = 20;
    }
    void TearDown() override {
        // The host is a member of the fixture, so the global pointer must be cleared before the
        // fixture is destroyed.
        SetTrackingHost(nullptr);
        g_bResultsReset = 0;
        g_Parametres.Timing = 20;
        app_.reset();
        // Some tests set TimingEnable to 1 and do not put it back. Entering expects timing to be
        // off at first, so it depends on this reset.
        registry_reset_for_tests();
        home_.reset();
    }
    // The link is set before the context because entering already sends a wish: with the calls
    // swapped, the first TRUE would have no screen to go to.
    std::unique_ptr<Fake> Enter(const char* path) {
        auto view = std::make_unique<Fake>();
        view->SetScreenLink(&link_);
        CContexteExercice context;
        context.m_strExercisePath = path;
        view->SetContext(&context);
        return view;
    }
    // The index counts from zero, so exercise 2 is Record(second, 1).
    ExoRecord& Record(BOOL second, int index) { return catalogue_.Group(second)[1].records[static_cast<size_t>(index)]; }

    // Pointers, so that SetUp and TearDown decide when the folder and the application come and go,
    // instead of the fixture's constructor and destructor.
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CWinApp> app_;
    CListeExercice catalogue_;
    CatalogueHost host_;
    Link link_;
};

TEST_F(ExerciseBase, EnteringLoadsOrRefusesTheTab) {
    auto view = Enter("C:\\Exos\\Type2.002");
    EXPECT_EQ(view->GetState(), 2);
    EXPECT_EQ(link_.wishes, std::vector<BOOL>{TRUE});
    EXPECT_EQ(view->GetExerciseNumber(), 2);
    EXPECT_EQ(view->GetLimit(), 0u);  // timing off
    // Entering alone, before any answer, already writes state 2 to the record in both groups.
    EXPECT_EQ(Record(FALSE, 1).results[0].state, 2u);
    EXPECT_EQ(Record(TRUE, 1).results[0].state, 2u);

    for (const char* path : {"", "C:\\Exos\\Type2.001"}) {
        auto refused = std::make_unique<Fake>();
        refused->loads = FALSE;
        CContexteExercice context;
        context.m_strExercisePath = path;
        bool thrown = false;
        try {
            refused->SetContext(&context);
        } catch (CUserException* e) {
            // MFC exceptions are thrown as pointers and freed through their own Delete, not with
            // the delete operator.
            e->Delete();
            thrown = true;
        }
        EXPECT_TRUE(thrown) << path;
        // A refused exercise stays at state 1 and never reaches the 2 of an entered one.
        EXPECT_EQ(refused->GetState(), 1) << path;
    }

    // The limit follows MAIN TimingEnable at the moment of entering.
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", 1);
    g_Parametres.Timing = 2;
    EXPECT_EQ(Enter("Type2.001")->GetLimit(), (750u + 5000u) * 2u);
}

TEST_F(ExerciseBase, StatesTellTheScreenOnlyWhenTheyChange) {
    auto view = Enter("Type2.001");
    // Drops the TRUE that entering sent, so that only the wishes of the loop remain.
    link_.wishes.clear();
    // Starting from 2: 3 sends FALSE, the second 3 is no change and sends nothing, 2 sends TRUE, 4
    // and 7 have no wish, and 5 and 6 send TRUE each. Seven calls leave four wishes.
    for (BYTE s : {BYTE(3), BYTE(3), BYTE(2), BYTE(4), BYTE(7), BYTE(5), BYTE(6)}) view->SetState(s);
    EXPECT_EQ(link_.wishes, (std::vector<BOOL>{FALSE, TRUE, TRUE, TRUE}));
    EXPECT_EQ(view->GetState(), 6);
}

TEST_F(ExerciseBase, ResultRecordsByGroupAndNumber) {
    struct Case {
        const char* path;
        int index;  // -1: none
    };
    // Numbers 000 and abc both count as 0 and share the first record with 001. Numbers past the
    // three records get null instead of the nearest record.
    for (const Case& c : {Case{"Type2.001", 0}, Case{"Type2.003", 2}, Case{"Type2.000", 0}, Case{"Type2.abc", 0},
                          Case{"Type2.004", -1}, Case{"Type2.999", -1}}) {
        Fake view;
        CContexteExercice context;
        context.m_strExercisePath = c.path;
        view.SetScreenLink(&link_);
        view.SetContext(&context);
        for (BOOL second : {FALSE, TRUE}) {
            ExoRecord* r = view.GetResultRecord(second);
            if (c.index < 0)
                EXPECT_EQ(r, nullptr) << c.path;
            else
                EXPECT_EQ(r, &Record(second, c.index)) << c.path;
        }
    }
    // A catalogue without entries in one group writes nothing anywhere.
    catalogue_.Group(TRUE).clear();
    // The loop above left state 2 here. Set back to 1, the record would show it if entering wrote
    // to this group while the other is empty.
    Record(FALSE, 0).results[0].state = 1;
    auto view = Enter("Type2.001");
    EXPECT_EQ(Record(FALSE, 0).results[0].state, 1u);
}

TEST_F(ExerciseBase, CheckCountsAndFinishDoesNot) {
    auto view = Enter("Type2.001");
    // Moves to state 3 first, so the failed Check that follows can be seen to leave it there.
    view->Answer();
    view->OnCheck();
    EXPECT_EQ(view->GetChecks(), 1);
    EXPECT_EQ(view->GetState(), 3);
    view->right = TRUE;
    // Set before the Check that solves the exercise, since the result is written during that call:
    // score 1.0 at level 1 gives 2.0.
    view->SetLevel(1);
    view->OnCheck();
    EXPECT_EQ(view->GetChecks(), 2);
    EXPECT_EQ(view->GetState(), 6);
    // Solved: the result counts the voice level (n = 2 for type 2).
    EXPECT_FLOAT_EQ(Record(FALSE, 0).last, 2.0f);
    EXPECT_EQ(Record(TRUE, 0).results[0].highest, 6u);
    view->OnCheck();  // finished: ignored
    view->OnFinish();
    EXPECT_EQ(view->GetChecks(), 2);

    auto shown = Enter("Type2.002");
    // Finishing straight from state 2, without an answer, is allowed; right is FALSE, so it ends
    // at 5.
    shown->OnFinish();
    EXPECT_EQ(shown->GetChecks(), 0);
    EXPECT_EQ(shown->GetState(), 5);
    EXPECT_TRUE(shown->IsFinished());
}

TEST_F(ExerciseBase, TheHistoryRecordByteForByte) {
    g_Parametres.WriteProfileInt("MAIN", "TimingEnable", 1);
    g_Parametres.Timing = 2;  // limit (750 + 5000) × 2 = 11500
    auto view = Enter("Type2.003");
    view->SetElapsed(2875);  // a quarter
    view->Answer();
    view->OnCheck();
    const std::string bytes = Archived([&](CArchive& ar) { view->Serialize(ar); });
    // The elapsed time is stored as a share of the limit: 2875 / 11500 = 0.25. The score of 0.5
    // comes from the failed Check, which also accounts for the single check and for state 3.
    const std::string expected = Str("Type2.003") + U32(0x3F000000) /* 0.5 */ + Bytes({3}) +
                                 U32(0x3E800000) /* 0.25 */ + U32(0) + U32(0) + U32(1) /* checks */ +
                                 U32(0) /* reco */ + U32(1) /* counts */;
    EXPECT_EQ(bytes, expected);

    Fake back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetExercisePath(), "Type2.003");
    EXPECT_EQ(back.GetState(), 3);
    EXPECT_EQ(back.GetChecks(), 1);
    // The bytes above do not contain 11500, so loading works the limit out again and turns the
    // stored quarter back into 2875.
    EXPECT_EQ(back.GetLimit(), 11500u);
    EXPECT_EQ(back.GetElapsed(), 2875u);
    EXPECT_EQ(back.GetRechooseMode(), 0u);
    EXPECT_TRUE(back.CountsInResults());

    // Results reset meanwhile: choose again; a finished one no longer counts.
    g_bResultsReset = 1;
    view->OnFinish();
    const std::string finished = Archived([&](CArchive& ar) { view->Serialize(ar); });
    Fake reset;
    LoadFrom(finished, [&](CArchive& ar) { reset.Serialize(ar); });
    EXPECT_EQ(reset.GetRechooseMode(), 2u);
    EXPECT_FALSE(reset.CountsInResults());
    Fake open;
    // These bytes were saved before the reset and still load with mode 2, so the flag matters at
    // loading. At state 3 the exercise is unfinished and goes on counting.
    LoadFrom(bytes, [&](CArchive& ar) { open.Serialize(ar); });
    EXPECT_EQ(open.GetRechooseMode(), 2u);
    EXPECT_TRUE(open.CountsInResults());

    // A damaged record: no such state.
    std::string bad = expected;
    // The path takes 10 bytes, one for the length and nine characters, and the score takes 4, so
    // offset 14 is the state byte.
    bad[10 + 4] = 9;
    Fake damaged;
    EXPECT_EQ(ArchiveCause([&] { LoadFrom(bad, [&](CArchive& ar) { damaged.Serialize(ar); }); }),
              CArchiveException::badIndex);
}

}  // namespace
}  // namespace kestrova::test
