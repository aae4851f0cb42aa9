// The printer's device context: its page and resolution, the order of the
// document calls, and the PDF that EndDoc writes into $KESTROVA_PRINT_DIR.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gdi/printing.h"
#include "platform/ui/display_mode.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace kestrova;

// Drives a printer DC through its capabilities, the document calls and EndDoc, then looks at what
// was written to disk. Each case prints into its own temporary folder, which SetUp names in
// KESTROVA_PRINT_DIR before the DC is made. Pages come out only by the sequence StartDoc,
// StartPage, EndPage, EndDoc. The finished PDF is read back by running the pdfinfo tool, which
// must be installed.
class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("KESTROVA_PRINT_DIR", folder.str().c_str(), 1); }
    void TearDown() override { unsetenv("KESTROVA_PRINT_DIR"); }
    // pdfinfo's line for the key ("Pages", "Title", "Page size").
    std::string info(const fs::path& pdf, const std::string& key) {
        const std::string command = "pdfinfo '" + pdf.string() + "'";
        FILE* p = popen(command.c_str(), "r");
        std::string out;
        char line[512];
        // If the command could not be started the loop is skipped and the result stays empty,
        // which fails the caller's comparison.
        while (p && fgets(line, sizeof line, p)) {
            std::string l(line);
            // Matches the key only at the start of a line and with its colon.
            if (l.rfind(key + ":", 0) == 0) {
                out = l.substr(key.size() + 1);
                // Strips the padding before the value and the line end after it, so "Pages:   1"
                // yields "1".
                out.erase(0, out.find_first_not_of(' '));
                out.erase(out.find_last_not_of("\n ") + 1);
            }
        }
        if (p) pclose(p);
        return out;
    }
    test::TempFolder folder;
};

TEST_F(PrintingTest, APrinterDcIsALetterPageAt300Dpi) {
    ASSERT_EQ(gdi::printer_destinations(), std::vector<std::string>{folder.str()});
    HDC dc = gdi::create_printer_dc({"any", 1});
    ASSERT_NE(dc, nullptr);
    // A Letter page of 8.5 by 11 inches at 300 dots per inch is 2550 by 3300. Printable and
    // physical sizes agree and the offsets are 0, so the page has no margins.
    struct Cap {
        int index, value;
    } caps[] = {{LOGPIXELSX, 300},     {LOGPIXELSY, 300},      {HORZRES, 2550},        {VERTRES, 3300},
                {PHYSICALWIDTH, 2550}, {PHYSICALHEIGHT, 3300}, {PHYSICALOFFSETX, 0}, {PHYSICALOFFSETY, 0},
                {BITSPIXEL, 32}};
    for (const Cap& c : caps) EXPECT_EQ(GetDeviceCaps(dc, c.index), c.value) << c.index;
    EXPECT_TRUE(DeleteDC(dc));
    // Gone with its DC: another DC answers for the screen again.
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(memory, LOGPIXELSX), 96);
    DeleteDC(memory);
}

TEST_F(PrintingTest, DocumentCallsComeInTheirOrder) {
    HDC dc = gdi::create_printer_dc({"any", 1});
    ASSERT_NE(dc, nullptr);
    DOCINFO doc{sizeof(DOCINFO), "C:\\pages\\a.rtf", nullptr, nullptr, 0};
    EXPECT_EQ(StartPage(dc), SP_ERROR) << "no document";
    EXPECT_EQ(EndDoc(dc), SP_ERROR);
    // Asserted, not just expected, because the refusals below mean something only with a document
    // open.
    ASSERT_GT(StartDoc(dc, &doc), 0);
    EXPECT_EQ(StartDoc(dc, &doc), SP_ERROR) << "one document at a time";
    EXPECT_EQ(EndPage(dc), SP_ERROR) << "no page";
    ASSERT_GT(StartPage(dc), 0);
    EXPECT_EQ(StartPage(dc), SP_ERROR);
    EXPECT_GT(EndPage(dc), 0);
    // Aborts after a complete page, so there is finished output to discard.
    EXPECT_GT(AbortDoc(dc), 0);
    EXPECT_TRUE(fs::is_empty(folder.path())) << "an aborted document prints nothing";
    EXPECT_EQ(StartDoc(nullptr, &doc), SP_ERROR);
    DeleteDC(dc);
}

TEST_F(PrintingTest, EndDocWritesOnePdfPageNamedAndTitledByTheDocument) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"C:\\course\\Marketin1\\06FRA.rtf", "06FRA.rtf.pdf"},
        {"..\\..\\x?.rtf", "x_.rtf.pdf"},  // the last component only, what a file name cannot hold replaced
        {"", "document.pdf"},
    };
    for (const Case& c : cases) {
        HDC dc = gdi::create_printer_dc({"any", 2});
        ASSERT_NE(dc, nullptr);
        DOCINFO doc{sizeof(DOCINFO), c.name, nullptr, nullptr, 0};
        ASSERT_GT(StartDoc(dc, &doc), 0);
        ASSERT_GT(StartPage(dc), 0);
        RECT ink{300, 300, 600, 400};
        FillRect(dc, &ink, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ASSERT_GT(EndPage(dc), 0);
        ASSERT_GT(EndDoc(dc), 0) << c.name;
        DeleteDC(dc);
        const fs::path pdf = folder.path() / c.file;
        ASSERT_TRUE(fs::exists(pdf)) << c.name;
        EXPECT_EQ(info(pdf, "Pages"), "1");
        // 8.5 by 11 inches at 72 points each is 612 by 792. Only the start is compared, as pdfinfo
        // may add the paper's name.
        EXPECT_EQ(info(pdf, "Page size").rfind("612 x 792 pts", 0), 0u) << info(pdf, "Page size");
        if (*c.name) {
            // The title keeps the document's whole name with its folders, unlike the file name. An
            // empty name gives no title to compare.
            EXPECT_EQ(info(pdf, "Title"), c.name);
        }
    }
}

}  // namespace
