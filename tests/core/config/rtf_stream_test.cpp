// The rich-text stream-in callback: tab stops, font sizes and left indents
// rescaled for the screen's resolution, with words cut by any read found and
// rescaled text that outgrows the control's buffer carried over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/file_utils.h"
#include "platform/fs/mem_file.h"

namespace {

std::string rescale_in_pieces(const std::string& rtf, int resolution, size_t piece) {
    RtfRescaler r(resolution);
    std::string out;
    for (size_t at = 0; at < rtf.size(); at += piece) {
        const size_t n = std::min(piece, rtf.size() - at);
        r.Feed(reinterpret_cast<const BYTE*>(rtf.data() + at), n, out);
    }
    r.Finish(out);
    return out;
}

TEST(RtfStream, NumbersOfTabStopsSizesAndIndentsFollowTheResolution) {
    struct Case {
        const char* in;
        int resolution;
        const char* out;
    };
    const Case cases[] = {
        {"{\\rtf1\\fs24 a\\tx720\\li360 b}", 120, "{\\rtf1\\fs19 a\\tx576\\li288 b}"},
        {"\\fs24\\par", 72, "\\fs32\\par"},  // a low resolution makes numbers longer
        {"\\fs20 x", 96, "\\fs20 x"},
        {"\\li0 \\fs0", 120, "\\li0 \\fs0"},              // 0 stays
        {"\\li-360 x", 120, "\\li-288 x"},
        {"\\lin360\\fsx\\txe2 \\b2", 120, "\\lin360\\fsx\\txe2 \\b2"},  // other words
        {"\\\\fs24 \\{\\fs24\\}", 120, "\\\\fs24 \\{\\fs19\\}"},        // an escaped backslash is text
        {"\\fs24", 120, "\\fs19"},                        // a word at the very end
        {"\\fs", 120, "\\fs"},
        {"\\fs99999999999999 x", 120, "\\fs99999999999999 x"},  // no measure is that long
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rescale_in_pieces(c.in, c.resolution, 1000), c.out) << c.in;
    }
}

TEST(RtfStream, WordsCutByAReadAreFoundAcrossTheEdge) {
    const std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\li720\\tx1440\\fs24 Hello\\tab world\\par}";
    const std::string whole = rescale_in_pieces(rtf, 120, rtf.size());
    EXPECT_NE(whole.find("\\li576\\tx1152\\fs19 "), std::string::npos);
    for (size_t piece = 1; piece < 12; ++piece) EXPECT_EQ(rescale_in_pieces(rtf, 120, piece), whole) << piece;
}

// Streams a file through the callback's work with a control buffer of `size`.
std::string stream(const std::string& rtf, int resolution, LONG size) {
    std::vector<BYTE> bytes(rtf.begin(), rtf.end());
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    std::string out;
    std::vector<BYTE> buffer(static_cast<size_t>(size));
    for (int guard = 0; guard < 10000; ++guard) {
        LONG count = -1;
        EXPECT_EQ(RtfStreamIn(&file, resolution, buffer.data(), size, &count), 0u);
        EXPECT_GE(count, 0);
        EXPECT_LE(count, size);
        if (count <= 0) break;
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(count));
    }
    return out;
}

TEST(RtfStream, TheCallbackNeverWritesPastTheControlsBufferAndLosesNothing) {
    std::string rtf = "{\\rtf1";
    for (int i = 0; i < 200; ++i) rtf += "\\fs9\\tx9 ";  // each grows at 48 pixels per inch
    rtf += "}";
    const std::string expected = rescale_in_pieces(rtf, 48, rtf.size());
    ASSERT_GT(expected.size(), rtf.size());
    for (LONG size : {1, 3, 7, 64, 4096}) EXPECT_EQ(stream(rtf, 48, size), expected) << size;
    EXPECT_EQ(stream(rtf, 96, 5), rtf);
}

TEST(RtfStream, TheCallbackReadsTheCookiesFile) {
    const std::string rtf = "{\\rtf1 plain}";
    std::vector<BYTE> bytes(rtf.begin(), rtf.end());
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    BYTE buffer[64];
    LONG count = 0;
    EXPECT_EQ(RtfStreamInCallback(reinterpret_cast<DWORD_PTR>(&file), buffer, sizeof buffer, &count), 0u);
    EXPECT_GT(count, 0);
}

}  // namespace
