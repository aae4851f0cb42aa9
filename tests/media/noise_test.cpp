// Noise adaptation: the level chosen from the readings, what the engine and
// the settings get, the readings kept, and the noise log.
#include "media/noise.h"

#include <fstream>
#include <sstream>

#include "core/config/settings.h"
#include "platform/afx/app.h"
#include "media/reco_front.h"
#include "reco_fixture.h"

namespace kestrova::test {
namespace {

CWordArray Levels(std::initializer_list<int> values) {
    CWordArray a;
    for (int v : values) a.Add(static_cast<WORD>(v));
    return a;
}

TEST(NoiseLevel, IsTheMeanOfTheEightSmallestReadingsOrOfAllWhenFewer) {
    CWordArray twenty;
    for (int v = 1000; v <= 1700; v += 100) twenty.Add(static_cast<WORD>(v));
    for (int i = 0; i < 12; ++i) twenty.InsertAt(i % 3 * 3, WORD{5000});  // mixed in, not sorted
    CWordArray loud = Levels({32300, 32000, 32100, 40000, 32001, 32299, 32300, 32000, 32500});
    CWordArray nine = Levels({9, 8, 7, 6, 5, 4, 3, 2, 1});
    struct Case {
        const char* name;
        CWordArray* levels;
        int level;
    };
    CWordArray three = Levels({3000, 3200, 3400}), eight = Levels({1, 2, 3, 4, 5, 6, 7, 9}), none;
    CWordArray oneLoud = Levels({1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 40000});
    const Case cases[] = {
        {"three", &three, 3200},
        {"eight of 1000-1700 and twelve of 5000", &twenty, 1350},
        {"readings of 32000 or more count as 32000", &loud, 32000},
        {"nine: the largest falls out", &nine, (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8) / 8},
        {"eight: all of them, truncated", &eight, 37 / 8},
        {"a loud ninth is ignored", &oneLoud, 1000},
        {"none", &none, 150},
    };
    for (const Case& c : cases) EXPECT_EQ(CBruit::ChooseLevel(*c.levels), c.level) << c.name;
    EXPECT_EQ(twenty.GetSize(), 20);
}

class Noise : public RecoTest {
protected:
    void SetUp() override {
        RecoTest::SetUp();
        g_Parametres.WritableFolder = CString(data.c_str());
        g_Parametres.Noise = 4000;
        // The fixture's host keeps the default noise log: "BRUIT.OUT" once
        // noise measuring has opened it, as in the program.
        WriteCourse(SmallCourse(), {{"00111", "a cup of tea"}});
        front = std::make_unique<CRecoQv>();
        ASSERT_TRUE(front->Create());
        ASSERT_TRUE(front->Init());
        ASSERT_TRUE(front->OpenCourseDatabases(course.get(), nullptr));
    }
    void TearDown() override {
        noise.reset();
        front.reset();
        g_Parametres.WritableFolder.Empty();
        g_Parametres.Noise = 4000;
        RecoTest::TearDown();
    }
    int32_t EngineFloor() {
        DWORD v = 0, size = 4;
        AsrApi().getParameter(front->GetWrapper()->GetRecognizer(), speech::kParamNoiseFloor, &v, &size);
        return static_cast<int32_t>(v);
    }
    static int32_t FloorOf(int level) {
        int d = 9000 * (level - 150) / 32150 - 7200;
        return d > -2000 ? d + 500 : -1500;
    }
    std::string Log() {
        std::ifstream in(data + "BRUIT.OUT", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::unique_ptr<CRecoQv> front;
    std::unique_ptr<CBruit> noise;
};

TEST_F(Noise, StartUpGivesTheEngineTheStoredLevelAndLogsEachStepInOrder) {
    g_Parametres.Noise = 26000;
    noise = std::make_unique<CBruit>(TRUE, front.get());
    EXPECT_TRUE(noise->IsInitialised());
    EXPECT_EQ(noise->GetLevels().GetSize(), 20);
    EXPECT_EQ(noise->GetNoise(), 26000);
    EXPECT_EQ(EngineFloor(), FloorOf(26000));
    noise.reset();  // closes the log
    EXPECT_EQ(g_pNoiseLog, nullptr);
    // The wrapper's own line sits between the front's.
    EXPECT_EQ(Log(), "\n\nNouvelle session\nInitialisation avec: \nChangerBruit 26000 en " +
                         std::to_string(FloorOf(26000)) + "\n\nOn fixe 26000\n");
}

TEST_F(Noise, WithoutTheSwitchNothingIsLoggedAndAStoredFourThousandReachesTheEngineAgain) {
    noise = std::make_unique<CBruit>(FALSE, front.get());
    EXPECT_EQ(noise->GetNoise(), 4000);
    EXPECT_EQ(EngineFloor(), FloorOf(4000));
    noise.reset();
    EXPECT_FALSE(std::ifstream(data + "BRUIT.OUT").good());
}

TEST_F(Noise, AnEngineThatRefusesKeepsThePreviousLevelAndTheRefusalIsLogged) {
    noise = std::make_unique<CBruit>(TRUE, front.get());
    ASSERT_EQ(noise->GetNoise(), 4000);
    speech::script_failure({speech::kOrdSetParameter, speech::kErrWrongState, 1});
    CWordArray levels = Levels({9000});
    EXPECT_EQ(noise->SetNoise(levels), 4000);
    EXPECT_EQ(g_Parametres.Noise, 4000);
    EXPECT_EQ(EngineFloor(), FloorOf(4000));
    noise.reset();
    EXPECT_NE(Log().find("\nErreur(0) pour fixer valeur: 9000\n"), std::string::npos) << Log();
}

TEST_F(Noise, MeasuringKeepsTheLastTwentyReadingsAndTheLevelReachesEngineAndSettings) {
    noise = std::make_unique<CBruit>(FALSE, front.get());
    // One reading replaces the oldest of the twenty start-up copies.
    noise->Measure(1);
    ASSERT_EQ(noise->GetLevels().GetSize(), 20);
    // Taken at once, on a clock that does not move, a reading hears no
    // sample yet: the engine's -7200 hundredths, 150 once scaled.
    const int floor = noise->GetLevels()[19];
    EXPECT_EQ(floor, 150);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(noise->GetLevels()[i], 4000);
    // Eight quiet readings make the level theirs.
    noise->Measure(7);
    EXPECT_EQ(noise->GetLevels().GetSize(), 20);
    const int level = noise->GetNoise();
    EXPECT_EQ(level, 150);  // the mean of the eight smallest: eight of 150
    EXPECT_EQ(g_Parametres.Noise, level);
    EXPECT_EQ(EngineFloor(), FloorOf(level));
    noise->Measure(30);
    EXPECT_EQ(noise->GetLevels().GetSize(), 20);
    // The settings keep it in memory; their next saving puts it in the hive.
    CWinApp app("Noise");
    app.SetRegistryKey("Kestrova");
    EXPECT_EQ(g_Parametres.GetProfileInt("MAIN", "Noise", -1), -1);
    g_Parametres.SaveSettings();
    EXPECT_EQ(g_Parametres.GetProfileInt("MAIN", "Noise", -1), g_Parametres.Noise);
    EXPECT_EQ(g_Parametres.Noise, noise->GetNoise());
}

}  // namespace
}  // namespace kestrova::test
