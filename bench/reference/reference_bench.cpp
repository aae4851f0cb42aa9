// The reference corner's lookups: a word in a 100,000-entry dictionary with
// its article laid out, and the pages of the largest letter of a
// 20,000-word glossary; then the reference screen itself (below).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "reference/page_rules.h"
#include "reference/text_dictionary.h"

namespace {

// 7919 shares no factor with 100000, so the first 100,000 values of i name each entry once, in
// scattered order: i = 1 gives word7919, i = 13 gives 102947 % 100000, word2947.
std::string Headword(int i) { return "word" + std::to_string(i * 7919 % 100000); }

// Built and parsed on the first call, then shared. The benchmark calls it ahead of its loop, so
// the parse is not timed.
const kestrova::reference::TextDictionary& Dictionary() {
    static const kestrova::reference::TextDictionary dico = [] {
        std::string data;
        // One line an entry: headword, tab, article. The doubled backslash leaves the two
        // characters backslash and n inside the article, while the real newline ends the entry.
        for (int i = 0; i < 100000; ++i)
            data += "word" + std::to_string(i) + "\tmot " + std::to_string(i) +
                    " (nm)\\nun exemple de phrase avec le mot et sa traduction\\nanother line\n";
        kestrova::reference::TextDictionary d;
        d.Parse(data);
        return d;
    }();
    return dico;
}

void BM_DictionaryLookupAndLayout(benchmark::State& state) {
    const auto& dico = Dictionary();
    // A fixed 7 units a byte stands in for a font, so the layout needs no display: 37 characters
    // measure 259 and 38 measure 266, against the width of 260.
    const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 7; };
    int i = 0;
    for (auto _ : state) {
        const auto article = dico.Find(Headword(i++));
        auto lines = kestrova::reference::WrapArticle(article.value_or(""), 260, measure);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_DictionaryLookupAndLayout);

void BM_LargestLetterPages(benchmark::State& state) {
    // 20,000 words over 26 letters, the largest letter holding a fifth.
    std::vector<int> heights(4000);
    // Heights run 25, 50, 75 and round again, so the pages are not built from equal rows.
    for (size_t i = 0; i < heights.size(); ++i) heights[i] = 25 + static_cast<int>(i % 3) * 25;
    for (auto _ : state) {
        auto pages = kestrova::reference::BuildLetterPages(0, heights, 290);
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_LargestLetterPages);

}  // namespace

// The reference screen over a 20,000-word glossary: opened on a word (its
// letter's pages built, the word selected), and a switch between its tabs.
// A glossary word found by its text (no link, no index): the search of the
// neutral forms.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/course/glossary.h"
#include "display/bitmaps/dib_dc.h"
#include "platform/afx/afx.h"
#include "platform/backend/screen_surface.h"
#include "platform/backend/system_palette.h"
#include "platform/base/clock.h"
#include "platform/fs/windows_path.h"
#include "platform/gdi/drawing_host.h"
#include "platform/resources/resource.h"
#include "platform/ui/display.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/text/text_window_list.h"
#include "reference/glossary_screen.h"
#include "reference/reference_screen.h"
#include "reference/register_reference.h"
#include "tools/kit/glossary_writer.h"

namespace {

namespace fs = std::filesystem;

class Page : public CFrameWnd {
public:
    CDibDC buffer;
};

constexpr int kWords = 20000;

// "Glossary\FRA.*" of 20,000 words over 26 letters (a fifth under "s").
fs::path GlossaryFolder() {
    // Written once a process; later calls return the same folder.
    static const fs::path folder = [] {
        const fs::path f = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / "reference";
        std::vector<kestrova::kit::GlossaryWord> words;
        for (int i = 0; i < kWords; ++i) {
            // Multiples of five go under "s" (4,000 words); the rest take i % 26, which adds
            // another 615 there. So 5 gives sword5 and 27 gives bword27. BM_GlossaryLookupByText
            // rebuilds words by this same rule, and the two must change together.
            const char letter = i % 5 == 0 ? 's' : static_cast<char>('a' + i % 26);
            std::string word = std::string(1, letter) + "word" + std::to_string(i);
            words.push_back({word, {"mot " + std::to_string(i)}, "", {}});
        }
        kestrova::kit::sort_glossary(words);
        const auto files = kestrova::kit::write_glossary(words, {});
        // An ofstream does not create directories, so the folder has to exist before the files are
        // opened.
        fs::create_directories(f / "Glossary");
        // The pairs hold pointers, so no file's bytes are copied. The first pair fixes the type
        // for the list, so the five members must share one type.
        for (const auto& [ext, bytes] : {std::pair{".txt", &files.txt}, {".wrd", &files.wrd}, {".mot", &files.mot},
                                          {".sup", &files.sup}, {".idx", &files.idx}})
            std::ofstream(f / "Glossary" / (std::string("FRA") + ext), std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
        // Taken from the build tree's bundle, which must be there already: copy_file throws if it
        // is not. Overwriting lets a later run reuse the folder.
        fs::copy_file(fs::path(KESTROVA_BINARY_DIR) / "bundle" / "L06GraDi.ECR", f / "L06GraDi.ECR",
                      fs::copy_options::overwrite_existing);
        return f;
    }();
    return folder;
}

// Sets up display, glossary and page, calls `run`, then undoes it all. The timing loop is inside
// `run`, so none of this is timed. The library may call a benchmark several times while it settles
// the iteration count, so each call must leave the global state ready for the next.
template <class Run>
void OnPage(benchmark::State& state, Run&& run) {
    kestrova::clock::use_manual(1'000'000'000'000LL);
    kestrova::display::ScreenSurface::instance().set_format({640, 480, 8});
    kestrova::display::SystemPalette::instance().reset();
    kestrova::ui::start_display({"headless"});
    // What start-up installs: the drawing layer's answers (font metrics
    // need a screen DC) and the program's strings.
    kestrova::ui::SetDrawingHost(&kestrova::gdi::drawing_host());
    kestrova::SetStringHost(&kestrova::resource_string_host());
    kestrova::reference::RegisterReferenceClasses();
    {
        // The enclosing block ends the application object's life before the temporary windows are
        // deleted and the display stops.
        CWinApp app("ReferenceBench");
        const fs::path folder = GlossaryFolder();
        app.m_pszHelpFilePath = strdup((folder.string() + "/KESTROVA.HLP").c_str());
        g_CourseConfig.RefreshFolder();
        const CString windowsFolder = CString(kestrova::fs::to_windows_path(folder.string()).c_str()) + "\\";
        g_Glossaire.Load(windowsFolder, "FRA", 0);
        // The fonts the tabs copy (no language library here: standard faces).
        for (int i : {0, 5, 7, 9, 11}) TableFont(i).Create(FALSE, StandardFonts()[0], 12, FALSE, FALSE, TRUE);
        // On the heap and not deleted here, since an MFC frame window deletes itself once
        // destroyed; `page` must not be used after DestroyWindow.
        auto* page = new Page;
        page->buffer.Create(640, 480, 8);
        page->Create(nullptr, "Kestrova", WS_POPUP | WS_VISIBLE, CRect(0, 0, 640, 480), nullptr, nullptr);
        app.m_pMainWnd = page;
        run(state, page);
        page->DestroyWindow();
        app.m_pMainWnd = nullptr;
        // The glossary is global and outlives this block; the next call loads it afresh.
        g_Glossaire.Clear();
    }
    kestrova::afx::delete_temporary_windows();
    kestrova::ui::SetDrawingHost(nullptr);
    kestrova::SetStringHost(nullptr);
    kestrova::ui::stop_display();
    kestrova::clock::use_real();
}

// Takes the screen through its opening steps: created as a child of the page, given its context
// before Enter, laid out over the page's 640 by 480 buffer, then activated. Callers keep the
// context alive until Close.
CVueGramDico* OpenOn(Page* page, CContexte* context) {
    auto* screen = static_cast<CVueGramDico*>(RUNTIME_CLASS(CVueGramDico)->CreateObject());
    screen->Create(nullptr, nullptr, 0, CRect(0, 0, 0, 0), page, 0, nullptr);
    screen->SetContext(context);
    screen->Enter();
    CRect out;
    screen->Layout(&out, &page->buffer, 0, 0, 640, 480, 0, 0);
    screen->Activate();
    return screen;
}

// Undoes OpenOn in reverse; callers do not touch the screen afterwards.
void Close(CVueGramDico* screen) {
    screen->Deactivate();
    screen->Leave();
    screen->DestroyWindow();
}

void BM_ReferenceOpenedOnAWord(benchmark::State& state) {
    OnPage(state, [](benchmark::State& s, Page* page) {
        int word = 0;
        for (auto _ : s) {
            CContexte context;
            context.SetGlossaryIndex(g_Glossaire.m_forms[static_cast<size_t>(word)].word);
            // 4999 shares no factor with 20000, so every index comes up once before any repeats:
            // 0, 4999, 9998, 14997, 19996, 4995. m_forms must hold at least kWords forms.
            word = (word + 4999) % kWords;
            CVueGramDico* screen = OpenOn(page, &context);
            // Paints at once, so that the drawing counts in the iteration before the screen
            // closes.
            screen->UpdateWindow();
            Close(screen);
        }
    });
}
BENCHMARK(BM_ReferenceOpenedOnAWord)->Unit(benchmark::kMillisecond);

void BM_ReferenceTabSwitch(benchmark::State& state) {
    OnPage(state, [](benchmark::State& s, Page* page) {
        CContexte context;
        context.SetGlossaryIndex(g_Glossaire.m_forms[0].word);
        CVueGramDico* screen = OpenOn(page, &context);
        UINT tab = 2101;
        for (auto _ : s) {
            screen->SendMessage(WM_COMMAND, tab, 0);
            screen->UpdateWindow();
            // Alternates the two commands, 2101, 2100, 2101, so that no iteration asks for the tab
            // the previous one chose.
            tab = tab == 2101 ? 2100 : 2101;
        }
        // Read after the timed loop but before Close destroys the screen. If tab 0 is of another
        // class, the counters are left out.
        if (auto* glossary = dynamic_cast<CVueGlossaire*>(screen->GetTab(0))) {
            s.counters["pages"] = static_cast<double>(glossary->m_pages.size());
            s.counters["windows"] = static_cast<double>(glossary->GetTextWindows().GetCount());
        }
        Close(screen);
    });
}
BENCHMARK(BM_ReferenceTabSwitch)->Unit(benchmark::kMillisecond);

void BM_GlossaryLookupByText(benchmark::State& state) {
    OnPage(state, [](benchmark::State& s, Page*) {
        int i = 0;
        for (auto _ : s) {
            CContexte context;
            context.SetGlossaryIndex(-1);
            // Scattered as in Headword, but over kWords: i = 1 gives 7919, whose remainder by 26
            // is 15, so the text is pword7919; i = 5 gives 19595, a multiple of five, so
            // sword19595. Building the context and its text is part of the time measured.
            const int n = (i++ * 7919) % kWords;
            const char letter = n % 5 == 0 ? 's' : static_cast<char>('a' + n % 26);
            context.SetText(CString((std::string(1, letter) + "word" + std::to_string(n)).c_str()));
            int form = -1;
            benchmark::DoNotOptimize(g_Glossaire.IsFormAvailable(&context, &form));
        }
    });
}
BENCHMARK(BM_GlossaryLookupByText)->Unit(benchmark::kMicrosecond);

}  // namespace
