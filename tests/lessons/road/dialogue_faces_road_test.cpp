// The dialogue as a student sees it on any course's faces, through the
// running program: on the sample's own root and on a copy without its font
// file (the answers then in the system's face, which has a line gap), in
// both interface languages and at both screen sizes, in the ordinary
// dialogue and in the multiple choice with four wrong answers.
// - The answer font takes the size the fitting gives for the lines the
//   texts are laid out in, and the question, the response and each part
//   take their shares of the room by those lines. The lines were counted
//   from the laid-out height, which holds the face's line gap once more
//   than the lines: every text counted one line too many, the multiple
//   choice's answers came out smaller and the shares were wrong.
// - Each text's ink stands level with its speaker, and each translation's
//   with its text: the texts stood at their windows' tops, their speakers
//   lower, beside nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_frame.h"
#include "core/course/course_file.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "lessons/dialogue_compre.h"
#include "lessons/dialogue_rules.h"
#include "lessons/register_lessons.h"
#include "platform/afx/ui_thread_call.h"
#include "platform/registry/app_profile.h"
#include "tests/lessons/road/support/dialogue_road.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kCommandDialogue = 3812, kCommandLesson = 3787, kCommandTranslation = 3793;
constexpr UINT kQuestionSpeaker = 1078, kResponseSpeaker = 1079, kNextQuestion = 1052;

struct FaceCase {
    const char* name;
    bool sampleFace;       // false: the root's Fonts/KSAMPLE.TTF removed
    const char* language;  // StudentLang
    const char* mode;      // "" keeps 640x480x8
    int wrong;             // 0: the ordinary dialogue; else the multiple choice's wrong
                           // answers
};
void PrintTo(const FaceCase& c, std::ostream* out) { *out << c.name; }

// The vertical extent of what is drawn in a rectangle of the screen: the
// pixels that differ clearly from its commonest colour. Empty when nothing
// is drawn there.
struct Ink {
    int top = -1, bottom = -1;  // rows, bottom exclusive
    bool seen() const { return top >= 0; }
    double centre() const { return (top + bottom) / 2.0; }
};
Ink InkIn(const display::RgbFrame& shot, CRect r) {
    // Clear of the sunken frames drawn round the texts.
    r.DeflateRect(3, 0);
    r.IntersectRect(r, CRect(0, 0, shot.width, shot.height));
    std::map<uint32_t, int> counts;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) ++counts[shot.at(x, y)];
    if (counts.empty()) return {};
    const uint32_t ground =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto far = [ground](uint32_t c) {
        int d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(static_cast<int>((c >> shift) & 0xFF) - static_cast<int>((ground >> shift) & 0xFF));
        return d > 90;
    };
    Ink ink;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (far(shot.at(x, y))) {
                if (ink.top < 0) ink.top = y;
                ink.bottom = y + 1;
                break;
            }
    return ink;
}

class DialogueFaces : public ::testing::TestWithParam<FaceCase> {};

TEST_P(DialogueFaces, AnswersTakeTheirFittedSizeAndStandBesideTheirSpeakers) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const FaceCase& c = GetParam();
    lessons::RegisterLessonClasses();
    ProgramOptions options;
    options.one_course = false;  // a root of one course leaves its Fonts folder out
    options.display_mode = c.mode;
    options.prepare = [c](ProgramRun& run) {
        // The program's own font descriptions, which it finds beside itself.
        GetInstallFont().SetDescriptionFolder(CString((run.program() / "Fonts").c_str()));
        GetInstallFont().Reset();
        if (!c.sampleFace) std::filesystem::remove(run.courses() / "Fonts" / "KSAMPLE.TTF");
        ProgramRun::write_setting("MAIN", "StudentLang", c.language);
        ProgramRun::write_setting("MAIN", "KST_Course", "ANG10001");
        // The translation is into French.
        ProgramRun::write_setting("MAIN", "Default", "FRA");
        profile_write_int("Ver40\\EXERCISES", "DialogMode", 1);
        if (c.wrong > 0) {
            profile_write_int("Ver40\\EXERCISES", "DialogQCMEnable", 1);
            profile_write_int("Ver40\\EXERCISES", "DialogNbFalse", c.wrong);
        }
    };
    ProgramRun run(options);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    ASSERT_EQ(std::filesystem::exists(run.courses() / "Fonts" / "KSAMPLE.TTF"), c.sampleFace);
    CBaseCours* course = GetPravettoApp()->CurrentCourseFile;
    ASSERT_NE(course, nullptr);
    run.probe().post_command(c.wrong > 0 ? kCommandLesson : kCommandDialogue);
    CDialogue* screen = DialogueAwaitingAnswer(run, 30000, 50);
    ASSERT_NE(screen, nullptr) << run.top_screen();
    auto* compre = dynamic_cast<CDialogueCompre*>(screen);
    ASSERT_EQ(compre != nullptr, c.wrong > 0);
    if (compre) {
        ASSERT_EQ(compre->GetWrongAnswerCount(), c.wrong);
    }
    const auto& parts = screen->GetPartTexts();
    ASSERT_FALSE(parts.empty());
    CFenTexte* question = screen->GetQuestionText();
    ASSERT_NE(question, nullptr);
    auto inScreen = [&](CRect r) {
        screen->ClientToScreen(&r);
        return r;
    };

    // At every question the student walks to with Next: each text's ink
    // level with its speaker, and each part with the share of the answers'
    // room its laid-out lines give it (the gaps between the answers left
    // out).
    display::RgbFrame shot;
    const int tolerance = std::max(3, question->GetLineHeight() / 4);
    auto besideSpeaker = [&](CFenTexte* text, UINT speaker, const std::string& what) {
        const Ink ink = InkIn(shot, inScreen(text->GetRectInParent()));
        EXPECT_TRUE(ink.seen()) << what << " shows nothing";
        CBoutonDeSprite* button = screen->FindButton(speaker);
        EXPECT_NE(button, nullptr) << what << " has no speaker";
        if (!ink.seen() || !button) return;
        CRect r;
        button->GetSprite()->GetRect(&r, FALSE);
        r = inScreen(r);
        const double centre = (r.top + r.bottom) / 2.0;
        EXPECT_LE(std::abs(ink.centre() - centre), tolerance)
            << what << ": ink rows " << ink.top << "-" << ink.bottom << ", speaker rows " << r.top << "-" << r.bottom;
    };
    auto look = [&] {
        const WORD q = screen->Flow().m_question;
        ASSERT_TRUE(run.probe().repaint_afresh());
        shot = run.probe().screenshot();
        const std::string at = "question " + std::to_string(q) + ", ";
        besideSpeaker(question, kQuestionSpeaker, at + "its text");
        for (size_t i = 0; i < parts.size(); ++i)
            besideSpeaker(parts[i], static_cast<UINT>(CDialogue::kFirstPartButton + i),
                          at + "part " + std::to_string(i + 1));
        const CRect answers = screen->GetAnswerArea();
        const int gap = static_cast<int>(0.5 * screen->GetAnswerFont()->GetSize() * 0.1);
        const int gaps = compre ? c.wrong : course->GetAnswerCount(q) - 1;
        const int room = answers.Height() - gap * gaps;
        int total = 0;
        for (CFenTexte* part : parts) total += std::max(1, static_cast<int>(part->m_Lignes.GetSize()));
        for (size_t i = 0; i < parts.size(); ++i) {
            const int lines = std::max(1, static_cast<int>(parts[i]->m_Lignes.GetSize()));
            EXPECT_EQ(parts[i]->GetRectInParent().Height(), lines * room / total)
                << at << "part " << i + 1 << " of " << lines << " lines, of " << total << " in all";
        }
    };
    const WORD questions = course->GetEffectiveLessonCount();
    ASSERT_GT(questions, 1);
    look();
    for (WORD next = 2; next <= questions && !HasFailure(); ++next) {
        const CRect button = ButtonOnScreen(screen, kNextQuestion);
        ASSERT_FALSE(button.IsRectEmpty());
        ASSERT_TRUE(run.probe().click(button.CenterPoint().x, button.CenterPoint().y));
        ASSERT_TRUE(run.advance_until(
            [&] { return screen->Flow().m_question == next && screen->Flow().m_step == lessons::kStepAnswer; }, 30000,
            50))
            << "question " << next << " is not asked";
        look();
    }

    // In the ordinary dialogue the student answers the last question with an
    // answer that has a response: the response's ink level with its speaker.
    CFenTexte* response = screen->GetResponseText();
    ASSERT_NE(response, nullptr);
    if (!compre) {
        const WORD q = screen->Flow().m_question;
        size_t first = 0;
        WORD answer = 1;
        for (; answer <= course->GetAnswerCount(q) && course->GetAnswerComment(q, answer).IsEmpty(); ++answer)
            first += course->GetPartCount(q, answer);
        ASSERT_LE(answer, course->GetAnswerCount(q)) << "question " << q << " has no response";
        ASSERT_LT(first, parts.size());
        const CRect part = inScreen(parts[first]->GetRectInParent());
        ASSERT_TRUE(run.probe().click(part.CenterPoint().x, part.CenterPoint().y));
        ASSERT_TRUE(run.advance_until([&] { return screen->FindButton(kResponseSpeaker) != nullptr; }, 30000, 50));
        ASSERT_TRUE(run.probe().repaint_afresh());
        shot = run.probe().screenshot();
        besideSpeaker(response, kResponseSpeaker, "question " + std::to_string(q) + ", its response");
    }

    // The size the fitting gives with the lines each text is laid out in,
    // measured in a window of the screen's text column.
    const int width = screen->GetViewRect().Width();
    const CRect area = screen->GetTextArea();
    const int wc = question->GetRectInParent().Width() - question->m_rcMargins.left - question->m_rcMargins.right;
    const CRect column(area.right - wc - 2, area.top, area.right - 2, area.bottom);
    std::vector<lessons::CCompreInfo> records;
    if (compre) records = AnswerRecords((run.courses() / "ANG10001" / "QcmAnswe.lst").string());
    int expected = 0;  // tenths of a point, as the font keeps its size
    // The question's and the response's shares of the text area.
    int questionHeight = 0, responseHeight = 0;
    std::string counts;
    ASSERT_TRUE(afx::run_on_ui_thread([&] {
        CPolice font;
        font.CreateCopy(TableFont(9), 1.0f);
        CFenTexte scratch;
        if (!scratch.Create(&column, screen, 0, nullptr, 0, FALSE, FALSE, TRUE)) return;
        scratch.Show(0);
        auto lines = [&](const CString& text) {
            if (text.IsEmpty()) return 0;
            scratch.SetText(text, &font, 0, FALSE, nullptr, FALSE, FALSE);
            return static_cast<int>(scratch.m_Lignes.GetSize());
        };
        auto answerLines = [&](WORD q, WORD a) {
            int n = 0;
            for (WORD p = 1; p <= course->GetPartCount(q, a); ++p) n += lines(course->GetPartText(q, a, p));
            return n;
        };
        // The rows reserved: the multiple choice's proposals, or the most
        // answers a question has.
        const int rows = compre ? c.wrong + 1 : std::max(1, static_cast<int>(course->GetMaxAnswerCount()));
        const lessons::FitTable table = lessons::FitTableFor(width);
        // The largest title, answers and comment line counts at size s, and
        // the height they share.
        struct Measure {
            int titles = 0, answers = 0, comments = 0, available = 0;
        };
        auto measure = [&](double s) {
            font.SetSize(s, FALSE, FALSE);
            Measure m;
            for (WORD q = 1; q <= questions; ++q) {
                if (compre && (course->GetAnswerCount(q) == 0 || q >= records.size())) continue;
                m.titles = std::max(m.titles, lines(course->GetLessonTitle(q)));
                int sum = 0;
                if (!compre) {
                    for (WORD a = 1; a <= course->GetAnswerCount(q); ++a) {
                        m.comments = std::max(m.comments, lines(course->GetAnswerComment(q, a)));
                        sum += answerLines(q, a);
                    }
                } else {
                    const lessons::CCompreInfo& record = records[q];
                    for (int i = 0; i < 6 && record.Right(i) != 0; ++i) {
                        sum = std::max(sum, answerLines(q, record.Right(i)));
                        m.comments = std::max(m.comments, lines(course->GetAnswerComment(q, record.Right(i))));
                    }
                    std::vector<int> wrong;
                    for (int i = 0; i < 6 && record.Wrong(i) != 0; ++i)
                        wrong.push_back(answerLines(record.WrongQuestion(i), record.Wrong(i)));
                    std::sort(wrong.rbegin(), wrong.rend());
                    for (int i = 0; i < c.wrong && i < static_cast<int>(wrong.size()); ++i) sum += wrong[i];
                }
                m.answers = std::max(m.answers, sum);
            }
            m.available = area.Height() - static_cast<int>(0.5 * s) * (rows - 1) - 12;
            return m;
        };
        const double fitted = lessons::FitAnswerFont(table.firstSize, table.limit, [&](double s) {
            const Measure m = measure(s);
            return 0.8 * PixelsToPoints(
                             static_cast<double>(m.available / lessons::LineTotal(m.titles, m.answers, m.comments)));
        });
        const Measure m = measure(fitted);
        const int total = lessons::LineTotal(m.titles, m.answers, m.comments);
        counts = std::to_string(m.titles) + " + " + std::to_string(m.answers) + " + " + std::to_string(m.comments) +
                 " lines in " + std::to_string(m.available) + " px";
        questionHeight = m.available * std::max(1, m.titles) / total;
        responseHeight = m.available * std::max(1, m.comments) / total;
        font.SetSize(fitted, FALSE, FALSE);
        expected = font.GetSize();
        scratch.DestroyWindow();
    }));
    CPolice* font = screen->GetAnswerFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetSize(), expected);
    EXPECT_EQ(question->GetRectInParent().Height(), questionHeight) << counts;
    EXPECT_EQ(response->GetRectInParent().Height(), responseHeight) << counts;

    // The translation beside its texts.
    run.probe().post_command(kCommandTranslation);
    ASSERT_TRUE(run.probe().wait_idle());
    ASSERT_TRUE(screen->IsTranslationShown());
    ASSERT_TRUE(run.probe().repaint_afresh());
    shot = run.probe().screenshot();
    auto besideText = [&](CFenTexte* translated, CFenTexte* text, const std::string& what) {
        ASSERT_NE(translated, nullptr) << what;
        const Ink ink = InkIn(shot, inScreen(translated->GetRectInParent()));
        const Ink own = InkIn(shot, inScreen(text->GetRectInParent()));
        ASSERT_TRUE(ink.seen() && own.seen()) << what;
        // A translation shrinks to fit: its ink may be smaller than its text's.
        EXPECT_LE(std::abs(ink.centre() - own.centre()), tolerance)
            << what << ": translation rows " << ink.top << "-" << ink.bottom << ", text rows " << own.top << "-"
            << own.bottom;
    };
    besideText(screen->GetTranslatedQuestionText(), question, "the question");
    const auto& translated = screen->GetTranslatedPartTexts();
    ASSERT_EQ(translated.size(), parts.size());
    for (size_t i = 0; i < parts.size(); ++i) besideText(translated[i], parts[i], "part " + std::to_string(i + 1));
    if (!compre) besideText(screen->GetTranslatedResponseText(), response, "the response");
    run.probe().post_command(ID_FRAME_HOME);
    EXPECT_EQ(run.close(), 0);
}

std::vector<FaceCase> Cases() {
    std::vector<FaceCase> out;
    static const char* names[] = {
        "SampleFaceAng640",     "SampleFaceFra1024",     "SampleFaceFra640",     "SampleFaceAng1024",
        "OtherFaceAng640",      "OtherFaceFra1024",      "OtherFaceFra640",      "OtherFaceAng1024",
        "SampleFaceAng640Qcm4", "SampleFaceFra1024Qcm4", "SampleFaceFra640Qcm4", "SampleFaceAng1024Qcm4",
        "OtherFaceAng640Qcm4",  "OtherFaceFra1024Qcm4",  "OtherFaceFra640Qcm4",  "OtherFaceAng1024Qcm4"};
    int n = 0;
    for (int wrong : {0, 4})
        for (bool sample : {true, false})
            for (auto [language, mode] : {std::pair{"ANG", ""}, std::pair{"FRA", "1024x768x8"}, std::pair{"FRA", ""},
                                          std::pair{"ANG", "1024x768x8"}})
                out.push_back(FaceCase{names[n++], sample, language, mode, wrong});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Roots, DialogueFaces, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::test
