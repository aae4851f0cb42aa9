// The printer dialog as a student meets it from the presentation's Print,
// in either interface language at either size: every word it shows is the
// interface language's, and with no printer the line in the empty list's
// place says why OK is grey. In French it read "Print", "Printer:",
// "Copies:", "Cancel", and without a printer it showed an empty list and a
// grey OK with no word of why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/main_frame.h"
#include "reference/presentation_screen.h"
#include "display/text/text_checks.h"
#include "tests/support/interface_cases.h"
#include "tests/support/program_driver.h"
#include "tests/support/sprite_buttons.h"

namespace kestrova::test {
namespace {

constexpr UINT kPrint = 10452, kDestinations = 1120, kNoPrinterLine = 1094, kCopies = 1154, kCopiesLine = 1095;

// The dialog's words in an interface language (code page 1252).
struct Words {
    const char* title;
    const char* printer;
    const char* copies;
    const char* cancel;
    const char* noPrinter;
    const char* copiesRefused;
};
constexpr Words kEnglish{"Print", "Printer:", "Copies:", "Cancel",
                         "No printer is set up on this computer, so nothing can be printed.",
                         "Type a number of copies from 1 to 999."};
constexpr Words kFrench{"Imprimer", "Imprimante\xA0:", "Copies\xA0:", "Annuler",
                        "Aucune imprimante n'est install\xE9" "e sur cet ordinateur\xA0: rien ne peut \xEAtre imprim\xE9.",
                        "Tapez un nombre de copies de 1 \xE0 999."};

struct PrintCase {
    const char* name;
    const char* language;  // StudentLang
    const char* mode;      // "" keeps 640x480x8
    bool printer;          // a destination (the print folder), else none at all
    const Words* words;
};
void PrintTo(const PrintCase& c, std::ostream* out) { *out << c.name; }

std::string WindowText(HWND window) {
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

class PrintDialogWords : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintDialogWords, AreTheInterfaceLanguagesAndSayWhyNothingCanBePrinted) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    const PrintCase& c = GetParam();
    const Words& words = *c.words;
    ProgramOptions options;
    options.display_mode = c.mode;
    const std::string language = c.language;
    options.prepare = [language](ProgramRun&) { ProgramRun::write_setting("MAIN", "StudentLang", language); };
    ProgramRun run(options);
    // No printer: no print folder, and a print system that is not there (a
    // socket that does not exist), whatever this machine has.
    const std::filesystem::path folder = run.root() / "printed";
    std::filesystem::create_directories(folder);
    setenv("CUPS_SERVER", (run.root() / "no-print-system").c_str(), 1);
    if (c.printer)
        setenv("KESTROVA_PRINT_DIR", folder.c_str(), 1);
    else
        unsetenv("KESTROVA_PRINT_DIR");
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandPresentation);
    auto* pages = run.top<CMarketing>();
    ASSERT_NE(pages, nullptr) << run.top_screen();
    const CRect print = ButtonOnScreen(pages, kPrint);
    ASSERT_FALSE(print.IsRectEmpty());
    ASSERT_TRUE(run.probe().click(print.left + 8, print.CenterPoint().y));

    HWND dialog = ::GetActiveWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(WindowText(dialog), words.title);
    HWND ok = ::GetDlgItem(dialog, IDOK), list = ::GetDlgItem(dialog, kDestinations),
         line = ::GetDlgItem(dialog, kNoPrinterLine);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(::IsWindowEnabled(ok) != FALSE, c.printer) << "OK prints on a printer, and only there";
    EXPECT_EQ(line && ::IsWindowVisible(line), !c.printer) << "the line saying why nothing can be printed";
    EXPECT_EQ(::IsWindowVisible(list) != FALSE, c.printer);

    // What the screen shows inside the dialog: its words, each drawn whole,
    // and nothing else (no word of another language). A grey OK is a
    // disabled control's inactive text, which the drawing layer keeps out
    // of the texts it reports shown; the destination is a long path that its row cuts.
    std::set<std::string> expected{words.title, words.printer, words.copies, words.cancel, "1"};
    if (c.printer)
        expected.insert({"OK", folder.string()});
    else
        expected.insert(words.noPrinter);
    RECT box{};
    ::GetWindowRect(dialog, &box);
    std::set<std::string> shown;
    for (const display::DrawnText& d : run.probe().drawn_texts()) {
        if (d.pieces.empty() || !::PtInRect(&box, POINT{d.box.left, d.box.top})) continue;
        shown.insert(d.text);
        if (d.text == folder.string()) continue;
        int ink = 0, glyphs = 0;
        for (const display::DrawnText::Piece& p : d.pieces) ink += static_cast<int>(p.pixels.size()), glyphs += p.glyph_ink;
        EXPECT_EQ(ink, glyphs) << "\"" << d.text << "\" is not shown whole";
    }
    EXPECT_EQ(shown, expected);

    ASSERT_TRUE(run.probe().press_key(VK_ESCAPE));
    EXPECT_NE(::GetActiveWindow(), dialog);
    EXPECT_TRUE(ProgramRun::files_below(folder).empty()) << "Escape prints nothing";
    EXPECT_EQ(run.close(), 0);
    unsetenv("KESTROVA_PRINT_DIR");
    unsetenv("CUPS_SERVER");
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, PrintDialogWords,
    ::testing::Values(PrintCase{"English640NoPrinter", "ANG", "", false, &kEnglish},
                      PrintCase{"English1024NoPrinter", "ANG", "1024x768x8", false, &kEnglish},
                      PrintCase{"French640NoPrinter", "FRA", "", false, &kFrench},
                      PrintCase{"French1024NoPrinter", "FRA", "1024x768x8", false, &kFrench},
                      PrintCase{"English640Printer", "ANG", "", true, &kEnglish},
                      PrintCase{"French640Printer", "FRA", "", true, &kFrench}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

// With a printer (the print folder): the printer's row holds its name's
// ink (its descenders ran a pixel out of it), and a count of copies the
// dialog cannot print is refused with a line saying which counts it takes,
// the count left as typed, selected, with the keyboard: a count typed at
// once replaces it and Return prints. OK printed one copy of 0 copies,
// saying nothing; later the field changed to 1 or 999 by itself, still
// without a word, and a second Return printed that.
class PrintDialogPrinter : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(PrintDialogPrinter, ShowsItsPrinterWholeAndPrintsOnlyCountsItCan) {
    KESTROVA_ONE_PROGRAM_RUN_PER_PROCESS();
    ProgramRun run(InInterface(GetParam()));
    const std::filesystem::path folder = run.root() / "printed";
    std::filesystem::create_directories(folder);
    setenv("CUPS_SERVER", (run.root() / "no-print-system").c_str(), 1);
    setenv("KESTROVA_PRINT_DIR", folder.c_str(), 1);
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.enter_name("Anna"));
    run.probe().post_command(kCommandPresentation);
    auto* pages = run.top<CMarketing>();
    ASSERT_NE(pages, nullptr) << run.top_screen();
    const CRect print = ButtonOnScreen(pages, kPrint);
    ASSERT_FALSE(print.IsRectEmpty());
    display::take_text_faults();
    ASSERT_TRUE(run.probe().click(print.left + 8, print.CenterPoint().y));
    HWND dialog = ::GetActiveWindow();
    ASSERT_NE(dialog, nullptr);
    const Words& words = GetParam().language == std::string("FRA") ? kFrench : kEnglish;
    ASSERT_EQ(WindowText(dialog), words.title);
    ASSERT_TRUE(run.probe().advance(100));
    for (const std::string& fault : display::take_text_faults()) ADD_FAILURE() << fault;

    HWND copies = ::GetDlgItem(dialog, kCopies);
    ASSERT_NE(copies, nullptr);
    RECT field{};
    ::GetWindowRect(copies, &field);
    HWND line = ::GetDlgItem(dialog, kCopiesLine);
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(::IsWindowVisible(line)) << "nothing is said before a count is refused";
    RECT box{};
    ::GetWindowRect(dialog, &box);
    // The refusal's words drawn whole inside the dialog.
    auto saysWhy = [&] {
        for (const display::DrawnText& d : run.probe().drawn_texts()) {
            if (d.pieces.empty() || !::PtInRect(&box, POINT{d.box.left, d.box.top})) continue;
            if (words.copiesRefused != d.text && std::string(words.copiesRefused).find(d.text) != 0 &&
                std::string(words.copiesRefused).find(" " + d.text) == std::string::npos)
                continue;
            int ink = 0, glyphs = 0;
            for (const display::DrawnText::Piece& p : d.pieces) ink += static_cast<int>(p.pixels.size()), glyphs += p.glyph_ink;
            if (ink == glyphs) return true;
        }
        return false;
    };
    // Counts it cannot print, a ten-digit one past what 32 bits hold among
    // them; each typed over the one refused before, as the student would.
    ASSERT_TRUE(run.probe().click((field.left + field.right) / 2, (field.top + field.bottom) / 2));
    for (const char* typed : {"0", "", "1000", "4294967297", "9999999999", "00"}) {
        SCOPED_TRACE(std::string("typed \"") + typed + "\"");
        ASSERT_TRUE(run.probe().press_key(VK_END));
        for (int i = 0; i < 12; ++i) ASSERT_TRUE(run.probe().press_key(VK_BACK));
        if (*typed) {
            ASSERT_TRUE(run.probe().type_text(typed));
        }
        ASSERT_TRUE(run.probe().press_key(VK_RETURN));
        ASSERT_EQ(::GetActiveWindow(), dialog) << "the count is refused";
        EXPECT_EQ(WindowText(copies), typed) << "the count is left as typed";
        EXPECT_TRUE(::IsWindowVisible(line));
        EXPECT_EQ(WindowText(line), words.copiesRefused);
        EXPECT_TRUE(saysWhy()) << "the refusal's words are not shown whole";
        EXPECT_EQ(::GetFocus(), copies) << "the keyboard left Copies";
        DWORD from = 0, to = 0;
        ::SendMessageA(copies, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        EXPECT_EQ(from, 0u);
        EXPECT_EQ(to, std::string(typed).size()) << "the refused count is not selected";
        EXPECT_TRUE(ProgramRun::files_below(folder).empty()) << "nothing is printed";
    }
    // A count typed at once replaces the refused one, and is printed.
    ASSERT_TRUE(run.probe().type_text("2"));
    EXPECT_EQ(WindowText(copies), "2");
    ASSERT_TRUE(run.probe().press_key(VK_RETURN));
    EXPECT_NE(::GetActiveWindow(), dialog);
    EXPECT_EQ(ProgramRun::files_below(folder).size(), 1u);
    EXPECT_EQ(run.close(), 0);
    unsetenv("KESTROVA_PRINT_DIR");
    unsetenv("CUPS_SERVER");
}

INSTANTIATE_TEST_SUITE_P(EveryInterface, PrintDialogPrinter, EveryInterface(), InterfaceCaseName);

}  // namespace
}  // namespace kestrova::test
