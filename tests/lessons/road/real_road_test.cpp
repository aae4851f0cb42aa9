// The main road through the running program with the real decoder: home,
// the dialogue (3812), question 1 of ANG10001. A voice kept apart from the
// calibration says, one recording each: a sentence of another dialogue
// (rejected: nothing changes, nothing is recorded), "A cup of tea," (that
// part magenta on green, the next black, the other answers grey), "with
// milk, please." (the response, then question 2's title), an answer to
// question 2; Home while its response plays. The recordings, the script and
// the best scores of the tracking file are checked afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/main_frame.h"
#include "core/config/interface_texts.h"
#include "core/storage/storage_stack.h"
#include "display/text/text_window.h"
#include "lessons/dialogue.h"
#include "lessons/register_lessons.h"
#include "media/reco_front.h"
#include "platform/afx/wnd.h"
#include "platform/media/audio_engine.h"
#include "platform/registry/app_profile.h"
#include "platform/speech/asr_api.h"
#include "tests/platform/speech/spoken_fixtures.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/played_sound.h"
#include "tests/support/program_driver.h"
#include "tests/support/said_answers.h"
#include "tests/support/shown_words.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "tracking/spoken_records.h"
#include "tracking/tracking_events.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
uint32_t U32(const std::string& b, size_t at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

// The day's journal ("Suivi" of the day below the course's "Suivi"), read
// back into events.
std::vector<std::unique_ptr<EvtSuivi>> Journal(const fs::path& fup) {
    std::vector<std::unique_ptr<EvtSuivi>> events;
    StorageStack root;
    if (!root.OpenFile(CString(fup.c_str()), FALSE, FALSE, FALSE)) return events;
    StorageStack course;
    if (!course.OpenStorageOf(root, "ANG10001", FALSE, FALSE) || !course.OpenStorage("Suivi", FALSE, FALSE))
        return events;
    std::set<CString> days, streams;
    course.EnumElements(days, streams);
    for (const CString& day : days) {
        StorageStack d(course);
        if (!d.OpenStorage(day, FALSE, FALSE)) continue;
        CStream s;
        s.OpenStream(d.GetTop(), "Suivi", FALSE);
        std::string bytes(s.GetLength(), '\0');
        if (!bytes.empty()) s.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        CMemFile memory(reinterpret_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
        CArchive ar(&memory, CArchive::load);
        try {
            while (!ar.IsBufferEmpty() || memory.GetPosition() < bytes.size()) {
                BYTE code = 0;
                ar >> code;
                std::unique_ptr<EvtSuivi> event(CreateTrackingEvent(code));
                if (!event) break;
                event->Read(ar);
                events.push_back(std::move(event));
            }
        } catch (CException* e) {
            e->Delete();
        }
        break;
    }
    return events;
}

// The clock in small steps; after each, a turn in which the decoder hears
// every block it was given (the probe paces it), so what it decides never
// depends on the machine's speed.
template <class Done>
bool PaceUntil(ProgramRun& run, Done done, int limitMs = 60000) {
    for (int t = 0; t < limitMs; t += 20) {
        if (done()) return true;
        if (!run.probe().advance(20)) return false;
        if (!speech::hear_now(std::chrono::minutes(2))) {
            ADD_FAILURE() << "the decoder stopped hearing";
            return false;
        }
        if (!run.probe().wait_idle()) return false;
    }
    return done();
}

TEST(RealRoad, TheMainRoadWithTheRealDecoder) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed to speak the answers";
    unsetenv("KESTROVA_ASR");
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& r) {
        // The journal: tracking level 2 (the sample's courses have student
        // tracking on).
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
        WriteSaid(r.root() / "mic" / "1.wav", "Yes, I'm looking for a jumper.");
        WriteSaid(r.root() / "mic" / "2.wav", "A cup of tea,");
        WriteSaid(r.root() / "mic" / "3.wav", "with milk, please.");
        WriteSaid(r.root() / "mic" / "4.wav", "Yes, a croissant, please.");
        // What the program plays, written at the course sounds' rate.
        RecordWhatIsPlayed(r.root() / "played.wav", kSaidRate);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(3812);
    CDialogue* dialogue = run.top<CDialogue>();
    ASSERT_NE(dialogue, nullptr);
    const auto& flow = dialogue->Flow();
    ASSERT_TRUE(flow.m_recognition);

    // The other dialogue's sentence is turned down: the panel says 4722
    // and nothing changes. The panel's status line is one line: it shows
    // the text's first words.
    CString rejected;
    ASSERT_TRUE(g_TexteLangue.GetText(4722, &rejected));
    std::string expected = rejected.GetString();
    std::erase(expected, ' ');
    const auto panelSays = [&] {
        const std::string shown = g_pReco ? Squeezed(g_pReco->GetLabel(2012)) : std::string();
        return shown.size() >= 8 && expected.starts_with(shown);
    };
    const auto colours = [&] {
        std::vector<std::pair<COLORREF, COLORREF>> c;
        for (CFenTexte* part : dialogue->GetPartTexts()) c.emplace_back(part->m_crText, part->m_crBackground);
        return c;
    };
    ASSERT_TRUE(PaceUntil(run, [&] { return flow.m_step == lessons::kStepAnswer; }));
    const auto listening = colours();
    ASSERT_TRUE(PaceUntil(run, [&] { return panelSays() || flow.m_part != 1; }));
    EXPECT_TRUE(panelSays());
    EXPECT_EQ(flow.m_part, 1);
    EXPECT_EQ(flow.m_answer, 0);
    EXPECT_EQ(colours(), listening);
    for (const std::string& f : ProgramRun::files_below(run.writable())) EXPECT_EQ(f.find("/wav/Q"), std::string::npos) << f;

    // "A cup of tea," chooses answer 2.
    ASSERT_TRUE(PaceUntil(run, [&] { return flow.m_part == 2; })) << "part " << flow.m_part;
    EXPECT_EQ(flow.m_answer, 2);
    const auto& parts = dialogue->GetPartTexts();
    ASSERT_EQ(parts.size(), 4u);  // answers of 1, 2 and 1 parts
    EXPECT_EQ(parts[1]->m_crText, CDialogue::kMagenta);
    EXPECT_EQ(parts[1]->m_crBackground, CDialogue::kGreen);
    EXPECT_EQ(parts[2]->m_crText, CDialogue::kBlack);
    EXPECT_EQ(parts[0]->m_crText, CDialogue::kGrey);
    EXPECT_EQ(parts[3]->m_crText, CDialogue::kGrey);
    // On the screen: the green behind the part said.
    const auto shot = run.probe().screenshot();
    CRect said = parts[1]->GetRectInParent();
    dialogue->ClientToScreen(&said);
    int green = 0;
    for (int y = said.top; y < said.bottom; ++y)
        for (int x = said.left; x < said.right; ++x) green += shot.at(x, y) == 0x00FF00u;
    EXPECT_GT(green, said.Width() * said.Height() / 4);
    int recorded = 0;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        recorded += f.find("/wav/Q") != std::string::npos;
    EXPECT_EQ(recorded, 1);  // nothing for the sentence turned down

    // "with milk, please." ends the answer: the comment, then question 2.
    ASSERT_TRUE(PaceUntil(run, [&] { return flow.m_question == 2; }));
    ASSERT_NE(dialogue->GetQuestionText(), nullptr);
    EXPECT_GT(dialogue->GetQuestionText()->m_Lignes.GetSize(), 0);
    EXPECT_EQ(flow.m_path, (DialoguePath{{1, 2}}));
    // The computer's comment stays (greyed) in the response text.
    CFenTexte* comment = dialogue->GetResponseText();
    ASSERT_NE(comment, nullptr);
    ASSERT_GT(comment->m_Lignes.GetSize(), 0);
    EXPECT_EQ(comment->m_Lignes[0].m_Mots[0].m_strText, CString("Tea"));
    // An answer to question 2; Home while its response plays.
    ASSERT_TRUE(PaceUntil(run, [&] { return flow.m_path.size() == 2 && flow.m_step == lessons::kStepResponse; }));
    EXPECT_EQ(flow.m_path.back(), (CInfoNoeud{2, 1}));
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    media::shutdown_audio();
    // The computer's answer to answer 2 of question 1 was played, not the
    // one to answer 1.
    // The program sets the output's volume: the mix scales what it plays.
    const std::vector<int16_t> played = WaveSamplesOf(run.root() / "played.wav");
    EXPECT_TRUE(HoldsSound(played, WaveSamplesOf(run.courses() / "ANG10001/REPONSE/0012.WAV")));
    EXPECT_FALSE(HoldsSound(played, WaveSamplesOf(run.courses() / "ANG10001/REPONSE/0011.WAV")));

    fs::path script, fup;
    std::vector<fs::path> recordings;
    for (const std::string& f : ProgramRun::files_below(run.writable())) {
        if (f.ends_with("script.vsk")) script = run.writable() / f;
        if (f.ends_with("/course.fup")) fup = run.writable() / f;
        if (f.find("/wav/Q") != std::string::npos) recordings.push_back(run.writable() / f);
    }
    ASSERT_EQ(recordings.size(), 3u);
    for (const char* name : {"Q1R2P1.wav", "Q1R2P2.wav", "Q2R1P1.wav"}) {
        SCOPED_TRACE(name);
        const fs::path file = recordings.front().parent_path() / name;
        const std::string b = read_all(file);
        ASSERT_GT(b.size(), 44u);
        // RIFF of the rest, PCM mono 16-bit at the engine's rate, the data after 44 bytes.
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        EXPECT_EQ(U32(b, 4), b.size() - 8);
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(U32(b, 16), 16u);
        EXPECT_EQ(U32(b, 20), 0x00010001u);  // PCM, one channel
        EXPECT_EQ(U32(b, 28), U32(b, 24) * 2);
        EXPECT_EQ(U32(b, 32), 0x00100002u);  // 2 bytes a frame, 16 bits
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(U32(b, 40), b.size() - 44);
    }
    // The script: the course id, three recordings, the two nodes.
    ASSERT_FALSE(script.empty());
    EXPECT_EQ(read_all(script), std::string("\x08" "ANG10001" "\x03\0\0\0" "\x02\0" "\x01\0\x02\0" "\x02\0\x01\0", 23));
    ASSERT_FALSE(fup.empty());
    // The journal: the course opening and its threshold record, then the
    // start, question 1, its two parts, question 2, its part, the end.
    const auto events = Journal(fup);
    std::vector<int> codes;
    for (const auto& e : events) codes.push_back(e->GetType());
    EXPECT_EQ(codes, (std::vector<int>{EvtDebutCours::kType, EvtSeuil::kType, 1, 5, 6, 6, 5, 6, 2}));
    std::vector<std::vector<int>> parts_said;
    for (const auto& e : events)
        if (auto* part = dynamic_cast<const EvtDialogue*>(e.get())) {
            parts_said.push_back({part->m_answer, part->m_part});
            EXPECT_GE(part->m_score, 57);
        }
    EXPECT_EQ(parts_said, (std::vector<std::vector<int>>{{2, 1}, {2, 2}, {1, 1}}));
    EXPECT_GE(StoredBestScore(fup, 1), 57);
    EXPECT_GE(StoredBestScore(fup, 2), 57);
}

}  // namespace
}  // namespace kestrova::test
