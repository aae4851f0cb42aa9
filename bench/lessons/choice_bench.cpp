// The pronunciation choice screen: its list filled with every sentence of a
// 60-lesson course (511 sentences, the most a course file holds) and with a
// glossary of 3000 playable words, which the sorted list orders as it takes
// them (aim: 20 ms each). Each fill ends with the list's first page drawn.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/app.h"
#include "bench/support/bench_display.h"
#include "core/course/course_file.h"
#include "core/course/course_file_writer.h"
#include "core/course/glossary.h"
#include "core/session/session_host.h"
#include "display/bitmaps/dib_dc.h"
#include "lessons/pron_choice.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/ui/display.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLessons = 60;
constexpr int kSentences = 511;
constexpr int kWords = 3000;

// Gives the benchmark a way to fill the list directly. The mode is stored before FillList is
// called, because that call is not told the mode.
class ChoiceScreen : public CVueChoixPronon {
public:
    void Fill(int mode) {
        m_nMode = mode;
        FillList(0);
    }
};

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// file is opened for reading.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

kestrova::CourseSource SixtyLessons() {
    static const char* const kWordsOfSentences[] = {"would", "like", "a", "cup", "of", "tea", "please", "the",
                                                     "station", "is", "near", "here", "where", "my", "ticket"};
    kestrova::CourseSource s;
    s.language = 14;
    s.level = 1;
    s.course_number = 1;
    s.title1 = "English";
    s.word_timing = false;
    for (int l = 1; l <= kLessons; ++l) {
        kestrova::CourseLesson lesson;
        lesson.title = "Lesson " + std::to_string(l);
        // Spreads the sentences evenly: 511 / 60 is 8 with 31 left over, so the first 31 lessons
        // get 9 sentences and the other 29 get 8, and 279 + 232 = 511.
        const int count = kSentences / kLessons + (l <= kSentences % kLessons ? 1 : 0);
        for (int i = 0; i < count; ++i) {
            kestrova::CourseSentence t;
            t.text = "I";
            for (int w = 0; w < 7; ++w) t.text += std::string(" ") + kWordsOfSentences[(l * 7 + i * 3 + w) % 15];
            // Lesson and sentence number at the end make each text different, even where the words
            // repeat.
            t.text += ", " + std::to_string(l) + "-" + std::to_string(i) + ".";
            t.end = i % 3 == 2 ? static_cast<BYTE>(l % kLessons + 1) : 0;
            lesson.sentences.push_back(t);
        }
        s.lessons.push_back(lesson);
    }
    return s;
}

// Words of mixed case with accented letters, in no order, each with a sound
// and recognition data so that every one is listed.
void FillGlossary(const fs::path& folder) {
    std::string text;
    g_Glossaire.Clear();
    for (int w = 0; w < kWords; ++w) {
        std::string word;
        // The multiplier scatters neighbouring values of w, so the words come in no alphabetical
        // order, yet they are the same in each run. Word 0 starts from 0, takes the letter at
        // index 0 first and, being a multiple of five, begins with a capital A.
        unsigned v = static_cast<unsigned>(w) * 2654435761u;
        // Lengths go from 4 to 10 letters. The generator moves on after each letter, and its
        // unsigned product may wrap.
        for (int c = 0; c < 4 + w % 7; ++c, v = v * 1103515245u + 12345u) {
            static const char kLetters[] = "abcdefghijklmnoprstuvwyz\xE9\xE8\xE0\xE7\xC9";
            // The size less one keeps the closing null of the array from being picked as a letter.
            word += kLetters[(v >> 16) % (sizeof kLetters - 1)];
        }
        // Accented letters can be negative where char is signed, and toupper is not defined for
        // such values, hence the cast to unsigned char.
        if (w % 5 == 0) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
        CMot m;
        // The offset is the length of the text so far, so it must be taken before the word is
        // appended below. The words lie end to end without separators, and only offset and length
        // tell them apart.
        m.textOffset = static_cast<DWORD>(text.size());
        m.textLength = static_cast<WORD>(word.size());
        // Each word gets its own stretch of 4000 in the sound and 16 in the context file, both
        // without gaps: word 2 has its sound from 8000 to 12000 and its context at 32.
        m.soundStart = static_cast<DWORD>(w) * 4000;
        m.soundEnd = m.soundStart + 4000;
        m.contextOffset = static_cast<DWORD>(w) * 16;
        m.contextLength = 16;
        g_Glossaire.m_words.push_back(m);
        text += word;
    }
    WriteFile(folder / "Glossary" / "Tout.txt", text);
    WriteFile(folder / "Glossary" / "Tout.wav", "RIFF");
    WriteFile(folder / "Glossary" / "Tout.ctx", "ctx");
    g_Glossaire.m_strTextPath = (folder / "Glossary" / "Tout.txt").string().c_str();
    g_GlossarySoundFile = (folder / "Glossary" / "Tout.wav").string().c_str();
    g_GlossaryContextFile = (folder / "Glossary" / "Tout.ctx").string().c_str();
}

// The choice screen on a 640 x 480 page over the course and the glossary.
template <class Run>
void WithChoiceScreen(benchmark::State& state, Run&& run) {
    // The process id keeps the folders of two runs at once apart. The folder is removed as the
    // very last step.
    const fs::path folder = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / ("choice" + std::to_string(getpid()));
    const fs::path file = folder / "ANG10001" / "cours.qv";
    const std::vector<BYTE> bytes = kestrova::write_course_file(SixtyLessons());
    WriteFile(file, std::string(bytes.begin(), bytes.end()));
    FillGlossary(folder / "ANG10001");
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::display::SystemPalette::instance().reset();
    kestrova::bench::start_headless_display();
    {
        // Course, application and session are locals of this block, so they are gone before the
        // display is stopped and the clock set back.
        CBaseCours course(9);
        course.SetPath(file.string().c_str());
        CPravettoApp app;
        // The screen reaches the course through the session, as in the program.
        struct BenchSession : kestrova::session::SessionHost {
            CBaseCours* course = nullptr;
            CBaseCours* CurrentCourseFile() override { return course; }
        } session;
        // The session only points to the course. It is unregistered at the end of the block,
        // before either object goes away.
        session.course = &course;
        kestrova::session::SetSessionHost(&session);
        auto* page = new CFrameWnd;
        page->Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, nullptr);
        app.m_pMainWnd = page;
        auto* screen = new ChoiceScreen;
        screen->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 640, 480), page, 0, nullptr);
        screen->Enter();
        // The course is loaded only here, after Enter. If it fails to load or the list has no
        // window, the run is marked as skipped, but control still passes through the clean-up
        // below.
        if (course.Load() == 0 || !screen->GetList().GetSafeHwnd()) {
            state.SkipWithError("no course or no list");
        } else {
            // The list is placed without a repaint, so the first drawing takes place in the timed
            // part.
            screen->GetList().MoveWindow(CRect(40, 56, 600, 372), FALSE);
            run(state, *screen);
        }
        // Leave comes while the screen's window still exists. The screen is a child of the page,
        // so destroying the page takes its window along.
        screen->Leave();
        page->DestroyWindow();
        app.m_pMainWnd = nullptr;
        kestrova::session::SetSessionHost(nullptr);
    }
    // The glossary is a global and would otherwise carry its 3000 words into the next benchmark.
    g_Glossaire.Clear();
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
    fs::remove_all(folder);
}

// Each pass fills the list again and draws it at once. The row count lets the reader check the
// filling against the 511 sentences or 3000 words prepared.
void FillAndDraw(benchmark::State& state, int mode) {
    WithChoiceScreen(state, [mode](benchmark::State& s, ChoiceScreen& screen) {
        for (auto _ : s) {
            screen.Fill(mode);
            screen.GetList().UpdateWindow();
        }
        s.counters["rows"] = static_cast<double>(screen.GetList().GetCount());
    });
}

void BM_ChoiceListEverySentence(benchmark::State& state) { FillAndDraw(state, CVueChoixPronon::kModeSentences); }
BENCHMARK(BM_ChoiceListEverySentence)->Unit(benchmark::kMillisecond);

void BM_ChoiceListGlossary(benchmark::State& state) { FillAndDraw(state, CVueChoixPronon::kModeWords); }
BENCHMARK(BM_ChoiceListGlossary)->Unit(benchmark::kMillisecond);

}  // namespace
