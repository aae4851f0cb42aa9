// Pronunciation training through the running program: home, the practice
// choice (3790), the sentence "A cup of tea," practised in mode 2 with the
// real decoder and a held-out voice on the microphone, then a glossary word;
// the events reach the student record and every recording goes with the
// screen.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/course/course_file.h"
#include "core/course/glossary.h"
#include "display/screens/sprite_button.h"
#include "lessons/pron_choice.h"
#include "lessons/pron_training.h"
#include "lessons/register_lessons.h"
#include "platform/afx/wnd.h"
#include "platform/media/pcm.h"
#include "platform/media/riff_wave.h"
#include "core/storage/storage_stack.h"
#include "media/reco_front.h"
#include "media/son.h"
#include "tracking/spoken_records.h"
#include "platform/registry/app_profile.h"
#include "platform/speech/asr_api.h"
#include "tests/platform/speech/spoken_fixtures.h"
#include "tests/support/program_driver.h"
#include "tests/support/scripted_said.h"
#include "tests/support/tracked_menu.h"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
constexpr UINT kCommandPronunciation = 3790;

// The pronunciation choice screen opened from the frame, null when it did
// not open.
CVueChoixPronon* OpenChoice(ProgramRun& run) {
    run.probe().post_command(kCommandPronunciation);
    return dynamic_cast<CVueChoixPronon*>(run.top());
}

void WriteWave(const fs::path& path, const std::vector<int16_t>& samples, uint32_t rate) {
    media::PcmSpec spec{rate, 1, 16};
    std::vector<uint8_t> bytes = media::wave_header(spec, static_cast<uint32_t>(samples.size() * 2));
    const auto* data = reinterpret_cast<const uint8_t*>(samples.data());
    bytes.insert(bytes.end(), data, data + samples.size() * 2);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// The colour of a screenshot pixel at a client point of a window.
COLORREF PixelAt(ProgramRun& run, CWnd* window, int x, int y) {
    CPoint p(x, y);
    window->ClientToScreen(&p);
    const display::RgbFrame frame = run.probe().screenshot();
    if (p.x < 0 || p.y < 0 || p.x >= frame.width || p.y >= frame.height) return 0xFFFFFFFF;
    const uint32_t rgb = frame.at(p.x, p.y);
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

int RowOf(CListBox& list, const CString& text) {
    for (int row = 0; row < list.GetCount(); ++row) {
        CString t;
        list.GetText(row, t);
        if (t == text) return row;
    }
    return -1;
}


// The journal's records of the day in a student's tracking file: each a code
// byte, its date (a 4-byte status and an 8-byte value) and the code's fields; (code, fields) pairs, up to
// the first code whose fields are not known here.
std::vector<std::pair<int, std::string>> Journal(const fs::path& file) {
    std::vector<std::pair<int, std::string>> out;
    StorageStack root;
    if (!root.OpenFile(CString(file.string().c_str()), FALSE, FALSE, FALSE)) return out;
    StorageStack course, suivi, day;
    if (!course.OpenStorageOf(root, "ANG10001", FALSE, FALSE) || !suivi.OpenStorageOf(course, "Suivi", FALSE, FALSE))
        return out;
    std::set<CString> storages, streams;
    suivi.EnumElements(storages, streams);
    if (storages.size() != 1 || !day.OpenStorageOf(suivi, *storages.begin(), FALSE, FALSE)) return out;
    CStream stream;
    stream.OpenStream(day.GetTop(), "Suivi", FALSE);
    std::string bytes(stream.GetLength(), '\0');
    if (!bytes.empty()) stream.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    stream.Close();
    const std::map<int, size_t> fields = {{10, 0}, {11, 0}, {12, 0}, {13, 0}, {14, 3}, {20, 1},
                                          {21, 1}, {22, 1}, {30, 0}, {31, 0}, {40, 4}};
    for (size_t at = 0; at < bytes.size();) {
        const int code = static_cast<unsigned char>(bytes[at]);
        auto it = fields.find(code);
        if (it == fields.end() || at + 13 + it->second > bytes.size()) break;
        out.push_back({code, bytes.substr(at + 13, it->second)});
        at += 13 + it->second;
    }
    return out;
}

TEST(PronunciationRoad, ASentenceThenAGlossaryWordPractisedByVoice) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    if (!speech_tools_present()) GTEST_SKIP() << "espeak-ng and sox are needed for the microphone's voice";
    unsetenv("KESTROVA_ASR");
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = true;
    options.prepare = [](ProgramRun& run) {
        profile_write_int("Ver40\\PRO", "TrackingMode", 2);
        profile_write_int("Ver40\\MAIN", "AcceptLevel", 4);
        // A voice the engine was not calibrated on.
        const std::string voice = check_voices().front();
        WriteWave(run.root() / "mic" / "01.wav", spoken("A cup of tea", voice, 16000), 16000);
        WriteWave(run.root() / "mic" / "02.wav", spoken("expensive", voice, 16000), 16000);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));

    // Home has nothing to practise: the choice screen, on the sentences.
    run.probe().post_command(kCommandPronunciation);
    ASSERT_EQ(run.top_screen(), "CVueChoixPronon");
    auto* choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetMode(), CVueChoixPronon::kModeSentences);
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_EQ(choice->GetList().GetCount(), course->GetTotalSentenceCount());
    const int row = RowOf(choice->GetList(), "A cup of tea,");
    ASSERT_GE(row, 0);
    CRect item;
    choice->GetList().GetItemRect(row, &item);
    CPoint at = item.CenterPoint();
    choice->GetList().ClientToScreen(&at);
    ASSERT_TRUE(run.probe().click(at.x, at.y));
    EXPECT_EQ(choice->GetSelection(), row);
    run.probe().post_command(CVueChoixPronon::kPractise);
    ASSERT_EQ(run.top_screen(), "CEntraineDlg");
    auto* training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetMode(), lessons::kPronCoursePhrase);
    ASSERT_NE(training->GetModelSound(), nullptr);
    EXPECT_NE(CString(training->GetModelSound()->m_szFile).Find("00121."), -1) << training->GetModelSound()->m_szFile;
    EXPECT_EQ(training->ModelCurve().GetColour(), lessons::kNavy);
    EXPECT_GT(training->ModelCurve().GetColumnCount(), 0);

    // The cycle: the model, the tone and the recording, attempt 1, the model again.
    ASSERT_TRUE(run.advance_until([&] { return !training->GetAttempts().empty(); }, 120000, 50))
        << "activity " << training->GetActivity();
    CUneSerie* first = training->GetAttempts().front();
    EXPECT_EQ(first->GetNumber(), 1);
    const int level = first->GetLevel();
    EXPECT_GE(level, 1);
    EXPECT_EQ(training->GetSelectedAttempt(), first);
    EXPECT_EQ(training->Score().GetScore(), level);
    const COLORREF colour = level >= 4 ? lessons::kNavy : lessons::kPurple;
    EXPECT_EQ(training->AttemptCurve().GetColour(), colour);
    ASSERT_TRUE(run.advance_until([&] { return training->GetActivity() == CEntraineDlg::kModelPlaying; }, 60000, 50));
    ASSERT_TRUE(run.probe().wait_idle());
    // The gauge: rectangle 1127 (440, 204)-(622, 232), cells 182 / 7 = 26 wide
    // with a 2-pixel gap: cell i is filled from 440 + 26 i to 440 + 26 i + 23.
    for (int cell = 0; cell < 7; ++cell) {
        const COLORREF pixel = PixelAt(run, training, 440 + 26 * cell + 12, 218);
        if (cell < level)
            EXPECT_EQ(pixel, colour) << "cell " << cell;
        else
            EXPECT_NE(pixel, colour) << "cell " << cell;
    }
    // The attempt curve's middle line in the level's colour: rectangle 1124
    // (20, 204)-(420, 324), middle row 264; the model's navy on 1123 at 132.
    EXPECT_EQ(PixelAt(run, training, 220, 264), colour);
    EXPECT_EQ(PixelAt(run, training, 220, 132), lessons::kNavy);
    // The list's row " 01": the bars start at the heading's width (40) + 2,
    // each (182 - 40) / 7 = 20 wide.
    CSerieListe& list = training->Attempts();
    ASSERT_EQ(list.GetCount(), 1);
    CRect first_row;
    list.GetItemRect(0, &first_row);
    EXPECT_EQ(first_row.Height(), 640 / 40);
    EXPECT_EQ(PixelAt(run, &list, 40 + 2 + 8, first_row.CenterPoint().y), colour);

    // A pause keeps the microphone's second file for the word.
    run.probe().post_command(CEntraineDlg::kToggleAuto);
    EXPECT_EQ(training->GetAutoState(), CEntraineDlg::kPaused);
    EXPECT_EQ(CEntraineDlg::GetRememberedActivity(), CEntraineDlg::kModelPlaying);
    EXPECT_EQ(training->GetActivity(), CEntraineDlg::kIdle);

    // The choose button hands the sentence to the choice screen: the words.
    const CString recording = first->m_szFile;
    EXPECT_TRUE(FileExists(recording));
    run.probe().post_command(CEntraineDlg::kChoose);
    ASSERT_EQ(run.top_screen(), "CVueChoixPronon");
    EXPECT_FALSE(FileExists(recording)) << "the attempt's recording goes with the screen";
    choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    run.probe().post_command(CVueChoixPronon::kWords);
    ASSERT_EQ(choice->GetMode(), CVueChoixPronon::kModeWords);
    const int word_row = RowOf(choice->GetList(), "expensive");
    ASSERT_GE(word_row, 0);
    choice->GetList().SetCurSel(word_row);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(CVueChoixPronon::kList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->GetList().GetSafeHwnd()));
    run.probe().post_command(CVueChoixPronon::kPractise);
    ASSERT_EQ(run.top_screen(), "CEntraineDlg");
    training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetMode(), lessons::kPronGlossaryWord);
    EXPECT_EQ(g_Glossaire.GetMotText(training->State().glossaryIndex), "expensive");
    ASSERT_TRUE(run.advance_until([&] { return !training->GetAttempts().empty(); }, 120000, 50))
        << "mode " << training->GetMode() << " activity " << training->GetActivity() << " on " << run.top_screen();
    const int word_level = training->GetAttempts().front()->GetLevel();
    EXPECT_GE(word_level, 1);
    const int word = training->State().glossaryIndex;

    run.probe().post_command(ID_FRAME_HOME);
    // The record keeps the best level of each item in its category: the
    // sentence (2) among the phrases, the word among the words.
    CSuiviPrononciation* record = GetPravettoApp()->m_pSuiviPrononciation;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetCategory(0, 1).items.at(2), level);
    EXPECT_EQ(record->GetCategory(0, 0).items.at(static_cast<WORD>(word)), word_level);
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
    // The journal after the threshold record: the phrases' start, the
    // sentence's attempt, their end, the words' start, the word's, their end.
    fs::path tracking;
    for (const std::string& f : ProgramRun::files_below(run.writable()))
        if (f.ends_with(".fup")) tracking = run.writable() / f;
    ASSERT_FALSE(tracking.empty());
    std::vector<std::pair<int, std::string>> training_records;
    std::string seen;
    for (const auto& r : Journal(tracking)) seen += std::to_string(r.first) + " ";
    for (const auto& r : Journal(tracking))
        if (r.first >= 10 && r.first <= 14) training_records.push_back(r);
    auto attempt = [](int item, int lvl) {
        return std::string{static_cast<char>(item & 0xFF), static_cast<char>(item >> 8), static_cast<char>(lvl)};
    };
    EXPECT_EQ(training_records, (std::vector<std::pair<int, std::string>>{{12, ""},
                                                                         {14, attempt(2, level)},
                                                                         {13, ""},
                                                                         {10, ""},
                                                                         {14, attempt(word, word_level)},
                                                                         {11, ""}}))
        << tracking << ": " << seen;
    // No recording is left in the private temporary folder.
    for (const std::string& f : ProgramRun::files_below(run.home()))
        EXPECT_EQ(f.find("VSK"), std::string::npos) << f;
}


// The choice screen's sentence list, its entry "A cup of tea," and 1187.
CEntraineDlg* PractiseCupOfTea(ProgramRun& run) {
    auto* choice = run.top_screen() == "CVueChoixPronon" ? dynamic_cast<CVueChoixPronon*>(run.top()) : OpenChoice(run);
    if (!choice) return nullptr;
    if (choice->GetMode() != CVueChoixPronon::kModeSentences) run.probe().post_command(CVueChoixPronon::kSentences);
    const int row = RowOf(choice->GetList(), "A cup of tea,");
    if (row < 0) return nullptr;
    choice->GetList().SetCurSel(row);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(CVueChoixPronon::kList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->GetList().GetSafeHwnd()));
    run.probe().post_command(CVueChoixPronon::kPractise);
    return dynamic_cast<CEntraineDlg*>(run.top());
}

std::vector<std::string> Expected() {
    std::vector<std::string> out;
    if (!g_pReco || !g_pReco->GetWrapper()) return out;
    const CStringArray& phrases = g_pReco->GetWrapper()->GetExpectedPhrases();
    for (INT_PTR i = 0; i < phrases.GetSize(); ++i) out.emplace_back(phrases[i].GetString());
    return out;
}

TEST(PronunciationRoad, LevelsAtAcceptLevelFourAndTheExpectedPhrases) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = OneCourseHeardByScript();
    options.prepare = [](ProgramRun&) { profile_write_int("Ver40\\MAIN", "AcceptLevel", 4); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_TRUE(speech::is_scripted());
    // Scores for levels 1, 3, 4 and 7 of sentence "00121".
    for (WORD score : {1, 1000, 4000, 30000}) speech::script_outcome(Said("00121", score));
    CEntraineDlg* training = PractiseCupOfTea(run);
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(Expected(), (std::vector<std::string>{"00121"}));
    ASSERT_TRUE(run.advance_until([&] { return training->GetAttempts().size() == 4; }, 120000, 50))
        << training->GetAttempts().size() << " attempts";
    const int levels[] = {1, 3, 4, 7};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(training->GetAttempts()[i]->GetLevel(), levels[i]);
    // The last attempt (7) fills the gauge in navy.
    EXPECT_EQ(training->GetSelectedAttempt(), training->GetAttempts().back());
    EXPECT_EQ(training->Score().GetScore(), 7);
    EXPECT_EQ(training->AttemptCurve().GetColour(), lessons::kNavy);
    run.probe().post_command(CEntraineDlg::kToggleAuto);
    ASSERT_TRUE(run.probe().wait_idle());
    for (int cell = 0; cell < 7; ++cell) EXPECT_EQ(PixelAt(run, training, 440 + 26 * cell + 12, 218), lessons::kNavy);
    // The rows " 01" to " 04": bars from 42, (182 - 40) / 7 = 20 wide, the
    // fourth 4 pixels further on, the acceptance line at 40 + 2 + 60 = 102.
    CSerieListe& list = training->Attempts();
    ASSERT_EQ(list.GetCount(), 4);
    CRect client;
    list.GetClientRect(&client);
    ASSERT_EQ(client.Width(), 182);
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(list.GetSerie(row)->GetNumber(), row + 1);
        CRect r;
        list.GetItemRect(row, &r);
        const int y = r.CenterPoint().y;
        const COLORREF colour = levels[row] >= 4 ? lessons::kNavy : lessons::kPurple;
        EXPECT_EQ(PixelAt(run, &list, 50, y), colour) << "row " << row;
        EXPECT_EQ(PixelAt(run, &list, 102, y), RGB(0, 0, 0)) << "row " << row;
        if (levels[row] >= 4) {
            EXPECT_EQ(PixelAt(run, &list, 106 + 8, y), lessons::kNavy) << "row " << row;
        } else {
            // No bar after the level's last.
            EXPECT_NE(PixelAt(run, &list, 42 + 8 + 20 * levels[row], y), colour) << "row " << row;
        }
    }

    // A phrase, a word, the phrase again: the engine listens for each in turn.
    run.probe().post_command(CEntraineDlg::kChoose);
    auto* choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    run.probe().post_command(CVueChoixPronon::kWords);
    const int tea = RowOf(choice->GetList(), "tea");
    ASSERT_GE(tea, 0);
    choice->GetList().SetCurSel(tea);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(CVueChoixPronon::kList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->GetList().GetSafeHwnd()));
    run.probe().post_command(CVueChoixPronon::kPractise);
    training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr) << run.top_screen();
    EXPECT_EQ(training->GetMode(), lessons::kPronGlossaryWord);
    EXPECT_EQ(Expected(), (std::vector<std::string>{"SINGLE WORD"}));
    run.probe().post_command(CEntraineDlg::kChoose);
    training = PractiseCupOfTea(run);
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetMode(), lessons::kPronCoursePhrase);
    EXPECT_EQ(Expected(), (std::vector<std::string>{"00121"}));
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}


// The list's row selected (-1: none), as the list reports a change.
void SelectRow(CVueChoixPronon* choice, int row) {
    choice->GetList().SetCurSel(row);
    choice->SendMessage(WM_COMMAND, MAKEWPARAM(CVueChoixPronon::kList, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(choice->GetList().GetSafeHwnd()));
}

void Choose(ProgramRun& run, CVueChoixPronon* choice, int row) {
    SelectRow(choice, row);
    run.probe().post_command(CVueChoixPronon::kPractise);
}

// What was practised comes back selected on the choice screen (3810); a
// click on a word of the timed sentence selects its range on both curves.
TEST(PronunciationRoad, TheChoiceScreenSelectsWhatWasPractised) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* choice = OpenChoice(run);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetSelection(), 0);
    // The mode shown already: the list is not filled again.
    const int fills = choice->GetFillCount();
    run.probe().post_command(CVueChoixPronon::kSentences);
    EXPECT_EQ(choice->GetFillCount(), fills);
    const int tea = RowOf(choice->GetList(), "A cup of tea,");
    ASSERT_GE(tea, 0);
    speech::script_outcome(Said("00121", 4000));
    Choose(run, choice, tea);
    auto* training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr);
    ASSERT_TRUE(run.advance_until([&] { return training->GetAttempts().size() == 1; }, 60000, 50));
    // The item text is as wide as the curves, so a word's range is theirs.
    ASSERT_EQ(training->GetItemTextRect().Width(), 370);

    // A word of the timed sentence: "cup", the second.
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_TRUE(course->HasWordTiming());
    const CRect text = training->GetItemTextRect();
    const WORD sentence = course->GetSentenceId(1, 2);
    // Inside "cup": its start plus one character.
    const int x = course->GetWordStart(text.Width(), sentence, 1) + course->GetWordDuration(text.Width(), sentence, 1);
    CString word;
    int start = 0, end = 0, index = -1;
    ASSERT_GE(course->WordAtTime(sentence, x, text.Width(), &word, &start, &end, &index), 0);
    ASSERT_EQ(index, 1);
    const int width = end - start;
    CPoint at(text.left + x, text.CenterPoint().y);
    training->ClientToScreen(&at);
    ASSERT_TRUE(run.probe().click(at.x, at.y));
    EXPECT_EQ(training->State().selectedWord, 1);
    EXPECT_EQ(training->State().selectedText, "cup");
    int a = 0, b = 0, c = 0, d = 0;
    ASSERT_GE(width, CFenCourbe::kMinSelection);
    EXPECT_TRUE(training->ModelCurve().GetSelection(&a, &b));
    EXPECT_TRUE(training->AttemptCurve().GetSelection(&c, &d));
    EXPECT_EQ(a, start);
    EXPECT_EQ(b, start + width);
    EXPECT_EQ(c, a);
    EXPECT_EQ(d, b);
    // Only that range of the model is played.
    EXPECT_EQ(training->GetActivity(), CEntraineDlg::kModelPlaying);
    CSon* model = training->GetModelSound();
    ASSERT_NE(model, nullptr);
    const DWORD samples = model->m_nRangeLength;
    // The curve's share of its width, as the screen hands it to the sound.
    const auto at_share = [&](int x) { return static_cast<DWORD>(static_cast<double>(x) / text.Width() * samples); };
    EXPECT_EQ(model->m_nSegmentStart, at_share(a));
    EXPECT_EQ(model->m_nSegmentStart + model->m_nSegmentLength, at_share(b));

    run.probe().post_command(3810);
    choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetMode(), CVueChoixPronon::kModeSentences);
    EXPECT_EQ(choice->GetSelection(), tea);

    // The rules: three files, each a tab, its sound, a tab and its words.
    run.probe().post_command(CVueChoixPronon::kRules);
    ASSERT_EQ(choice->GetMode(), CVueChoixPronon::kModeRules);
    ASSERT_EQ(choice->GetList().GetCount(), 3);
    CString rule;
    choice->GetList().GetText(0, rule);
    EXPECT_EQ(rule, "\tth\tthank, thanks, three");
    Choose(run, choice, 1);
    training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetMode(), lessons::kPronRuleWord);
    EXPECT_EQ(g_Glossaire.GetMotText(training->State().glossaryIndex), "tea");
    run.probe().post_command(3810);
    choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetMode(), CVueChoixPronon::kModeRules);
    EXPECT_EQ(choice->GetSelection(), 1);

    run.probe().post_command(CVueChoixPronon::kWords);
    const int expensive = RowOf(choice->GetList(), "expensive");
    ASSERT_GE(expensive, 0);
    Choose(run, choice, expensive);
    training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr);
    EXPECT_EQ(training->GetMode(), lessons::kPronGlossaryWord);
    const int practised = training->State().glossaryIndex;
    run.probe().post_command(3810);
    choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetMode(), CVueChoixPronon::kModeWords);
    EXPECT_EQ(choice->GetSelection(), expensive);
    // Back: the training screen comes back from its archive on the same word.
    run.probe().post_command(ID_FRAME_BACK);
    training = dynamic_cast<CEntraineDlg*>(run.top());
    std::string boxes;
    for (const auto& b : run.boxes()) boxes += b.text + " | ";
    ASSERT_NE(training, nullptr) << run.top_screen() << " boxes " << boxes;
    EXPECT_EQ(training->GetMode(), lessons::kPronGlossaryWord);
    EXPECT_EQ(training->State().glossaryIndex, practised);
    EXPECT_NE(training->GetModelSound(), nullptr);
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

// Without its screen file the training screen goes home.
TEST(PronunciationRoad, AMissingScreenFileGoesHome) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = OneCourseHeardByScript();
    options.prepare = [](ProgramRun& run) {
        for (const char* name : {"L06Pron.ECR", "L10Pron.ECR"}) fs::remove(run.program() / name);
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* choice = OpenChoice(run);
    ASSERT_NE(choice, nullptr);
    run.probe().post_command(CVueChoixPronon::kPractise);
    ASSERT_TRUE(run.probe().advance(200));
    EXPECT_EQ(run.top_screen(), "CPravettoView");
    EXPECT_EQ(run.close(), 0);
}


// A course without glossary words: no words, no rules, nothing to practise
// in an empty list.
TEST(PronunciationRoad, WithoutGlossaryWordsTheWordAndRuleButtonsAreOff) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = OneCourseHeardByScript();
    options.prepare = [](ProgramRun& run) { fs::remove_all(run.courses() / "ANG10001" / "Glossary"); };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* choice = OpenChoice(run);
    ASSERT_NE(choice, nullptr);
    auto state = [&](UINT id) {
        CBoutonDeSprite* b = choice->FindButton(id);
        return b ? b->GetState() : -2;
    };
    EXPECT_EQ(state(CVueChoixPronon::kWords), CBoutonDeSprite::kDisabled);
    EXPECT_EQ(state(CVueChoixPronon::kRules), CBoutonDeSprite::kDisabled);
    EXPECT_NE(state(CVueChoixPronon::kPractise), CBoutonDeSprite::kDisabled);
    run.probe().post_command(CVueChoixPronon::kWords);
    EXPECT_EQ(choice->GetList().GetCount(), 0);
    EXPECT_EQ(choice->GetSelection(), -1);
    EXPECT_EQ(state(CVueChoixPronon::kPractise), CBoutonDeSprite::kDisabled);
    // Practise posted all the same: the frame, given no word, opens the
    // choice again, on the sentences.
    run.probe().post_command(CVueChoixPronon::kPractise);
    ASSERT_EQ(run.top_screen(), "CVueChoixPronon");
    choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetMode(), CVueChoixPronon::kModeSentences);
    EXPECT_GT(choice->GetList().GetCount(), 0);
    EXPECT_EQ(choice->GetSelection(), 0);
    EXPECT_EQ(run.close(), 0);
}

// With no entry selected, the list's menu and Practise take the first
// entry: the rules list, its selection cleared as the list reports it, then
// a right click below its rows.
TEST(PronunciationRoad, WithNothingSelectedTheMenuAndPractiseTakeTheFirstEntry) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramRun run(OneCourseHeardByScript());
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* choice = OpenChoice(run);
    ASSERT_NE(choice, nullptr);
    run.probe().post_command(CVueChoixPronon::kRules);
    ASSERT_EQ(choice->GetList().GetCount(), 3);
    auto clear = [&] {
        SelectRow(choice, -1);
        ASSERT_EQ(choice->GetSelection(), -1);
        CBoutonDeSprite* practise = choice->FindButton(CVueChoixPronon::kPractise);
        ASSERT_NE(practise, nullptr);
        EXPECT_EQ(practise->GetState(), CBoutonDeSprite::kDisabled);
    };
    clear();
    CRect list;
    choice->GetList().GetWindowRect(&list);
    ASSERT_TRUE(run.probe().right_click(list.left + 40, list.bottom - 20));
    EXPECT_EQ(choice->GetSelection(), -1);
    const std::vector<MenuItem> items = TrackedMenuItems(run);
    const MenuItem* pronounce = FindMenuItem(items, kCommandPronunciation);
    ASSERT_NE(pronounce, nullptr);
    EXPECT_EQ(pronounce->inserted, "thank");  // the first rule's word
    const MenuItem* look_up = FindMenuItem(items, 3789);
    ASSERT_NE(look_up, nullptr);
    EXPECT_EQ(look_up->inserted, "thank");
    ChooseMenuItem(run, items, kCommandPronunciation);
    auto* training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr) << run.top_screen();
    EXPECT_EQ(training->GetMode(), lessons::kPronRuleWord);
    EXPECT_EQ(g_Glossaire.GetMotText(training->State().glossaryIndex), "thank");

    // Practise posted with nothing selected: the first rule too.
    run.probe().post_command(3810);
    choice = dynamic_cast<CVueChoixPronon*>(run.top());
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetMode(), CVueChoixPronon::kModeRules);
    clear();
    run.probe().post_command(CVueChoixPronon::kPractise);
    training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr) << run.top_screen();
    EXPECT_EQ(g_Glossaire.GetMotText(training->State().glossaryIndex), "thank");
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

// A rule's word item offers its sentences' pop-up (4888) in its menu, and
// one whose rule names no sentence for it offers it too, empty: "tea" of
// the second rule with its one sentence taken out of the rule's file, then
// "please", with its two.
TEST(PronunciationRoad, ARuleWordsMenuOffersItsSentencesEvenWithNone) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    lessons::RegisterLessonClasses();
    ProgramOptions options = OneCourseHeardByScript();
    options.prepare = [](ProgramRun& run) {
        const fs::path rule = run.courses() / "ANG10001" / "EXERCICE" / "Type10.002";
        std::string text = read_all(rule);
        const size_t part = text.find("[tea]\r\nPART1=");
        ASSERT_NE(part, std::string::npos) << text;
        const size_t next = text.find("\r\n", part + 7);
        text.erase(part + 7, next + 2 - (part + 7));
        std::ofstream(rule, std::ios::binary) << text;
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    auto* choice = OpenChoice(run);
    ASSERT_NE(choice, nullptr);
    run.probe().post_command(CVueChoixPronon::kRules);
    ASSERT_EQ(choice->GetList().GetCount(), 3);
    Choose(run, choice, 1);
    auto* training = dynamic_cast<CEntraineDlg*>(run.top());
    ASSERT_NE(training, nullptr) << run.top_screen();
    const std::string sentences = GetUiText(4888);
    for (const auto& [word, count] : {std::pair{"tea", 0}, std::pair{"please", 2}}) {
        SCOPED_TRACE(word);
        training = run.top<CEntraineDlg>();
        ASSERT_NE(training, nullptr) << run.top_screen();
        ASSERT_EQ(training->GetMode(), lessons::kPronRuleWord);
        ASSERT_EQ(g_Glossaire.GetMotText(training->State().glossaryIndex), word);
        ASSERT_TRUE(run.probe().advance(500));
        CPoint at = training->GetItemTextRect().CenterPoint();
        training->ClientToScreen(&at);
        ASSERT_TRUE(run.probe().right_click(at.x, at.y));
        const HMENU menu = ui::tracked_popup_menu(run.probe().main_window());
        ASSERT_NE(menu, nullptr);
        const std::vector<MenuItem> items = TrackedMenuItems(run);
        int at_entry = -1;
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i].text == sentences) at_entry = static_cast<int>(i);
        ASSERT_GE(at_entry, 0) << "no \"" << sentences << "\" entry";
        const HMENU popup = ::GetSubMenu(menu, at_entry);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(::GetMenuItemCount(popup), count);
        // Down to it, its pop-up opened, and closed again with the menu.
        for (int i = 0; i <= at_entry; ++i) ASSERT_TRUE(run.probe().press_key(VK_DOWN));
        ASSERT_TRUE(run.probe().press_key(VK_RIGHT));
        ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
        if (ui::tracked_popup_menu(run.probe().main_window())) {
            ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
        }
        ASSERT_EQ(ui::tracked_popup_menu(run.probe().main_window()), nullptr);
        ASSERT_EQ(run.top<CEntraineDlg>(), training) << "the menu went without a choice";
        run.probe().post_command(CEntraineDlg::kNext);
    }
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

}  // namespace
}  // namespace kestrova::test
