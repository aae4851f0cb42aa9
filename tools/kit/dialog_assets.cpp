/*
 * Makes the sample's fixed material, which needs no course description: splash settings and
 * pictures, a renamed font with its font table, and grammar, presentation and order-form pages in
 * RTF. write_dialog_assets divides its output between two places, the bundle and the courses root.
 * The pictures are computed as gradients on the display palette. Each RTF page is one string built
 * by appending: rtf_head opens the document's outer group, and the function that called it must
 * add the closing brace.
 */
#include "tools/kit/dialog_assets.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "tools/kit/bmp_writer.h"
#include "tools/kit/ini_writer.h"
#include "tools/kit/output_files.h"
#include "tools/kit/palette.h"
#include "tools/kit/raster.h"

extern char** environ;

namespace kestrova::kit {

namespace fs = std::filesystem;

namespace {

// The program's own defaults of the splash's texts, which the settings
// record's merge compares the course roots' against.
const std::vector<std::pair<std::string, std::string>> kProgramSplashKeys = {
    {"IntroPicture", "INTRO1.BMP"},
    {"PostVersion", " (sample)"},
    {"IntroText", "Listen, speak and practise at your own pace."},
};

// Where the texts stand on the 400 x 300 intro picture. The splash reads them
// from the configuration loaded when it starts, the course root's, so they go
// there; each text is one line, centred and cut by its rectangle.
const std::vector<std::pair<std::string, std::string>> kSplashLayoutKeys = {
    {"SizeVersionIntro", "15"},
    {"PosXVersionIntro", "10"}, {"PosYVersionIntro", "150"}, {"PosWVersionIntro", "380"}, {"PosHVersionIntro", "27"},
    {"SizeIntroText", "11"},
    {"PosXIntroText", "10"}, {"PosYIntroText", "200"}, {"PosWIntroText", "380"}, {"PosHIntroText", "24"},
    {"PosXIntroMsg", "10"}, {"PosYIntroMsg", "250"}, {"PosWIntroMsg", "380"}, {"PosHIntroMsg", "18"},
};

// Adds to the end and keeps what the file already holds. The lines bring no section header, so
// they fall into whichever section the file ends with, and a second call on the same file writes
// them again.
void append_keys(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& keys) {
    fs::create_directories(file.parent_path());
    std::ofstream cfg(file, std::ios::binary | std::ios::app);
    for (const auto& [key, value] : keys) cfg << key << '=' << value << "\r\n";
    if (!cfg) throw std::runtime_error("cannot append to " + file.string());
}

IndexedPicture gradient(int width, int height, Rgb from, Rgb to, int stripe) {
    const Palette& palette = display_palette();
    IndexedPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The vertical share runs from 0 to 1, odd stripes add 0.08, and dividing by 1.08
            // keeps t within 1, so no channel overshoots. With stripe 8, columns 8 to 15 of the
            // top row have t of about 0.074: red going from 236 to 214 gives 234. A stripe as wide
            // as the picture, as for INTRO1.BMP, shows no stripes; a stripe of 0 would divide by
            // zero. max() covers a picture one row high.
            const double t = (static_cast<double>(y) / std::max(1, height - 1) + ((x / stripe) % 2) * 0.08) / 1.08;
            const Rgb c{static_cast<uint8_t>(from.r + (to.r - from.r) * t), static_cast<uint8_t>(from.g + (to.g - from.g) * t),
                        static_cast<uint8_t>(from.b + (to.b - from.b) * t)};
            p.pixels[static_cast<size_t>(y) * width + x] = nearest_index(palette, c);
        }
    return p;
}

// A 24-bit BMP of the same picture, for high-colour displays.
std::vector<uint8_t> write_bmp24(const IndexedPicture& picture, const Palette& palette) {
    // BMP rows are padded to a multiple of 4 bytes: 65 pixels need 195 bytes and take 196, while
    // the 64-pixel menu picture needs 192 and gets no padding.
    const int stride = (picture.width * 3 + 3) & ~3;
    const uint32_t image = static_cast<uint32_t>(stride) * picture.height;
    // 54 is the file header's 14 bytes plus the info header's 40. The buffer starts as zeros, so
    // the row padding and the fields not set below, such as compression (0, none), are already
    // right.
    std::vector<uint8_t> out(54 + image, 0);
    auto put16 = [&](size_t at, uint16_t v) { out[at] = v & 0xFF, out[at + 1] = v >> 8; };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, static_cast<uint32_t>(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(picture.width));
    // A positive height means rows stored bottom up, which is why the loop below reads row height
    // - 1 - y.
    put32(22, static_cast<uint32_t>(picture.height));
    put16(26, 1);
    put16(28, 24);
    put32(34, image);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // Colours come through the palette, so this picture shows the same quantised colours
            // as the 8-bit one. The file stores them as blue, green, red.
            const Rgb c = palette[picture.at(x, picture.height - 1 - y)];
            const size_t at = 54 + static_cast<size_t>(y) * stride + 3 * x;
            out[at] = c.b, out[at + 1] = c.g, out[at + 2] = c.r;
        }
    return out;
}

std::string chapter_ini(const std::string& en, const std::string& fr) {
    IniWriter ini;
    ini.section("main");
    // Must agree with the two pages write_dialog_assets writes for each chapter; each page has its
    // own Display_time key below.
    ini.key("PageNb", 2L);
    ini.key("Title_", en);
    ini.key("Title_FRA", fr);
    ini.key("Display_time_page01", 0L);
    ini.key("Display_time_page02", 20L);
    return ini.bytes();
}

// With -c, the arguments after the script start at sys.argv[1]: source, target, family. The loop
// visits the name records of all platforms and languages, so none of these IDs keeps the old
// family name. ID 6 is the PostScript name, which may not hold blanks. recalcTimestamp=False keeps
// the font's own modification time, so a rebuild does not change the file by its date.
constexpr const char* kRenameScript =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "font = TTFont(sys.argv[1], recalcTimestamp=False)\n"
    "family = sys.argv[3]\n"
    "for record in font['name'].names:\n"
    "    if record.nameID in (1, 4, 16):\n"
    "        record.string = family\n"
    "    elif record.nameID == 6:\n"
    "        record.string = family.replace(' ', '')\n"
    "    elif record.nameID == 3:\n"
    "        record.string = family + ' Regular'\n"
    "font.save(sys.argv[2])\n";

}  // namespace

void write_renamed_font(const fs::path& source, const fs::path& target, const std::string& family) {
    fs::create_directories(target.parent_path());
    // Fixed arguments, no shell: nothing in a path can change the command.
    const std::string src = source.string(), dst = target.string();
    // argv holds bare pointers into src, dst and family, so the strings must live until the spawn,
    // and the list must end with nullptr. The const_cast only meets the signature of posix_spawn,
    // which does not change the strings.
    const char* argv[] = {"/usr/bin/python3", "-c", kRenameScript, src.c_str(), dst.c_str(), family.c_str(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0)
        throw std::runtime_error("cannot run /usr/bin/python3 to rename the sample font");
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status, so WIFEXITED is tested before WEXITSTATUS.
    // Python failing to import fontTools shows up here as a non-zero exit.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(target))
        throw std::runtime_error("renaming the sample font failed (is python3-fonttools installed?)");
}

namespace {

// The page's opening, shared by the grammar and presentation pages: fonts
// with charsets, colours, a style sheet and the groups the reader skips.
std::string rtf_head(const std::string& title) {
    // Opens the outer group and leaves it open for the caller to close. The title is pasted in as
    // RTF, so accents must already be escaped, as in "Les le\'e7ons".
    std::string r = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\\deftab720";
    r += "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
         "{\\f2\\fmodern\\fcharset0 Courier New;}}";
    // The empty entry before the first semicolon is colour 0, the default. Then come 1 black, 2
    // red, 3 blue and 4 yellow; grammar_page_rtf picks them by number with \cf2, \cf3 and
    // \highlight4, so their order matters.
    r += "{\\colortbl;\\red0\\green0\\blue0;\\red160\\green0\\blue0;\\red0\\green0\\blue160;\\red255\\green255\\blue0;}";
    r += "{\\stylesheet{\\s0 Normal;}}{\\info{\\title " + title + "}{\\author Kestrova kit}}{\\*\\generator Kestrova kit;}";
    r += "\\pard\\plain\\qc\\sb120\\sa120\\f1\\fs32\\b " + title + "\\b0\\par";
    return r;
}

}  // namespace

std::string grammar_page_rtf(const std::string& title, int page, bool french) {
    // A short grammar lesson that uses most of what the reader knows:
    // paragraph and character formats, hex and Unicode characters, symbols,
    // a field result, tab stops, a table, and groups the reader skips.
    const bool past = title.find("past") != std::string::npos;
    // The tense is found by the English word in the title, so French pages must be given the
    // English title too: "Le passé simple" would choose the present tense.
    std::string r = rtf_head(title);
    r += "\\pard\\plain\\qj\\li360\\ri360\\fi240\\sl276\\f0\\fs22 ";
    if (page == 2) {
        // A control word swallows one blank after it, which is why two stand after \i0: the second
        // is the one shown.
        r += french ? (past ? "Aux formes interrogative et n\\'e9gative, on emploie \\i did\\i0  et le verbe de base "
                              "\\endash\\~\\ldblquote \\i Did\\i0  you work yesterday?\\rdblquote  \\ldblquote No, I "
                              "\\i didn't\\i0 .\\rdblquote\\par"
                            : "Aux formes interrogative et n\\'e9gative, on emploie \\i do\\i0  ou \\i does\\i0  "
                              "\\endash\\~\\ldblquote \\i Does\\i0  she work on Sundays?\\rdblquote  \\ldblquote No, she "
                              "\\i doesn't\\i0 .\\rdblquote\\par")
                     : (past ? "Questions and negatives take \\i did\\i0  and the base verb \\emdash\\~\\ldblquote "
                               "\\i Did\\i0  you work yesterday?\\rdblquote  \\ldblquote No, I \\i didn't\\i0 .\\rdblquote\\par"
                             : "Questions and negatives take \\i do\\i0  or \\i does\\i0  \\emdash\\~\\ldblquote "
                               "\\i Does\\i0  she work on Sundays?\\rdblquote  \\ldblquote No, she \\i doesn't\\i0 .\\rdblquote\\par");
    } else {
        r += french ? (past ? "Le pr\\'e9t\\'e9rit s\\rquote emploie pour les actions termin\\'e9es \\endash\\~par exemple "
                              "\\ldblquote I \\i worked\\i0  yesterday\\rdblquote .\\par"
                            : "Le pr\\'e9sent simple s\\rquote emploie pour les habitudes et les v\\'e9rit\\'e9s g\\'e9n\\'e9rales "
                              "\\endash\\~par exemple \\ldblquote I \\i work\\i0  every day\\rdblquote .\\par")
                     : (past ? "We use the past simple for finished actions \\emdash\\~for example "
                               "\\ldblquote I \\i worked\\i0  yesterday\\rdblquote .\\par"
                             : "We use the present simple for habits and facts \\emdash\\~for example "
                               "\\ldblquote I \\i work\\i0  every day\\rdblquote .\\par");
    }
    // \line breaks the line without ending the paragraph, so the tab stop at 2160 twips (1.5
    // inches) still holds for the next rows and the verbs line up.
    r += french ? "\\pard\\ql\\tx2160 \\ul Sujet\\ulnone\\tab \\ul Verbe\\ulnone\\line"
                : "\\pard\\ql\\tx2160 \\ul Subject\\ulnone\\tab \\ul Verb\\ulnone\\line";
    const char* ending = past ? "ed" : "s";
    // In the past tense both rows take the ending, in the present only "He, she, it" does.
    r += std::string("I, you, we, they\\tab work") + (past ? "\\cf2\\b ed\\b0\\cf0" : "") + "\\line";
    r += std::string("He, she, it\\tab work\\cf2\\b ") + ending + "\\b0\\cf0\\line";
    r += past ? "\\highlight4 She worked\\highlight0  in a shop.\\par" : "\\highlight4 She works\\highlight0  in a shop.\\par";
    // The note: strike-out, superscript, a bullet, escaped braces, the euro,
    // a soft hyphen and a non-breaking hyphen.
    r += "\\pard\\qr\\fs18\\bullet  ";
    if (past)
        r += french ? "Note : \\strike I goed\\strike0  I went \\endash\\~les verbes irr\\'e9guliers ont leur propre forme : "
                      "go \\{went\\}, buy \\{bought\\}. Un caf\\'e9 co\\'fbtait \\u8364?2 au snack non\\_stop "
                      "de la gare ; v\\'e9ri\\-fiez la pro\\-non\\-cia\\-tion.\\par"
                    : "Note: \\strike I goed\\strike0  I went \\endash\\~irregular verbs have their own form: "
                      "go \\{went\\}, buy \\{bought\\}. A coffee cost \\u8364?2 at the non\\_stop station caf\\'e9; "
                      "check the pro\\-nun\\-ci\\-a\\-tion.\\par";
    else
        r += french ? "Note : \\strike he work\\strike0  he works \\endash\\~la 3\\super e\\nosupersub  personne prend une "
                      "terminaison : go \\{es\\}, watch \\{es\\}, play \\{s\\}. Un caf\\'e9 co\\'fbte \\u8364?2 au snack "
                      "non\\_stop de la gare ; v\\'e9ri\\-fiez la pro\\-non\\-cia\\-tion.\\par"
                    : "Note: \\strike he work\\strike0  he works \\endash\\~the 3\\super rd\\nosupersub  person takes an "
                      "ending: go \\{es\\}, watch \\{es\\}, play \\{s\\}. A coffee costs \\u8364?2 at the non\\_stop "
                      "station caf\\'e9; check the pro\\-nun\\-ci\\-a\\-tion.\\par";
    const std::string other = page == 2 ? "1" : "2";
    r += "{\\field{\\*\\fldinst HYPERLINK \"page" + other + "\"}{\\fldrslt \\cf3\\ul " +
         (french ? "voir la page " : "see page ") + other + "\\ulnone\\cf0}}\\par";
    // Each row states its cell edges again after \trowd, which resets them. \pard resets the
    // paragraph but not the character format, so \f2 from the first row still applies in the
    // second.
    r += past ? "\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\f2 I was\\cell he was\\cell\\row"
                "\\trowd\\cellx2000\\cellx4000\\pard\\intbl you were\\cell they were\\cell\\row"
              : "\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\f2 I am\\cell he is\\cell\\row"
                "\\trowd\\cellx2000\\cellx4000\\pard\\intbl you are\\cell they are\\cell\\row";
    // The four bytes after \bin4, here \}{}, are raw data to be skipped by count, not read as an
    // escape and braces; the two braces behind them close the inner group and the \ignored group.
    r += "\\pard\\plain\\f0\\fs20 {\\*\\bkmkstart end}{\\pict\\wmetafile8\\picw10\\pich10 0102030405}"
         "{\\object\\objemb {\\*\\objdata 00}}{\\*\\ignored {\\bin4 \\}{}}}";
    // \' takes exactly two hex digits, so \'eenez is î followed by "nez". The last brace closes
    // the group rtf_head opened.
    r += french ? "\\lquote Entra\\'eenez-vous chaque jour !\\rquote\\par}" : "\\lquote Practise every day!\\rquote\\par}";
    return r;
}

std::string presentation_page_rtf(int page, bool french) {
    std::string r;
    // Each branch starts its page with rtf_head and leaves it open for the return to close. Any
    // number other than 1 and 2 gives the ordering page.
    switch (page) {
        case 1:
            r = rtf_head(french ? "Bienvenue dans Kestrova" : "Welcome to Kestrova");
            r += "\\pard\\plain\\qj\\sb60\\sa60\\f0\\fs22 ";
            // \li360 with \fi-240 is a hanging indent: the bullet stands at 120 twips, and the tab
            // takes the text to 360, where wrapped lines start too. The later items have no \pard
            // and so keep this format.
            r += french ? "Apprenez l\\rquote anglais en \\'e9coutant et en parlant, \\'e0 votre rythme.\\par"
                          "\\pard\\li360\\fi-240\\bullet\\tab des dialogues auxquels vous r\\'e9pondez \\'e0 voix haute ;\\par"
                          "\\bullet\\tab un entra\\'eenement \\'e0 la prononciation ;\\par"
                          "\\bullet\\tab des exercices, des vid\\'e9os, une grammaire et un dictionnaire.\\par"
                        : "Learn English by listening and speaking, at your own pace.\\par"
                          "\\pard\\li360\\fi-240\\bullet\\tab dialogues you answer aloud;\\par"
                          "\\bullet\\tab pronunciation training;\\par"
                          "\\bullet\\tab exercises, videos, a grammar and a dictionary.\\par";
            break;
        case 2:
            r = rtf_head(french ? "Les le\\'e7ons" : "The lessons");
            r += "\\pard\\plain\\qj\\sb60\\sa60\\f0\\fs22 ";
            r += french ? "Chaque le\\'e7on commence par un dialogue : \\'e9coutez, puis r\\'e9pondez. Entra\\'eenez-vous "
                          "ensuite \\'e0 prononcer ses phrases, puis faites les exercices. Vos r\\'e9sultats sont gard\\'e9s "
                          "pour chaque activit\\'e9.\\par"
                        : "Each lesson starts with a dialogue: listen, then answer. Then practise saying its sentences "
                          "and do the exercises. Your results are kept for every activity.\\par";
            break;
        default:
            r = rtf_head(french ? "Commander le cours" : "Ordering the course");
            r += "\\pard\\plain\\qj\\sb60\\sa60\\f0\\fs22 ";
            r += french ? "Le cours complet compte dix le\\'e7ons. Demandez-le \\'e0 votre \\'e9cole ou \\'e0 votre "
                          "libraire, ou imprimez le bon de commande.\\par"
                        : "The full course has ten lessons. Ask your school or bookshop for it, or print the order "
                          "form.\\par";
            break;
    }
    return r + "}";
}

std::string order_form_rtf() {
    std::string r = rtf_head("Order form");
    r += "\\pard\\plain\\ql\\sb120\\sa120\\f0\\fs22 Course: Kestrova English, ten lessons\\par"
         "Name: ______________________________\\par"
         "Address: ____________________________\\par"
         "Copies: ____   Price each: \\u8364?49\\par}";
    return r;
}

void write_dialog_assets(const fs::path& bundle, const fs::path& courses) {
    append_keys(bundle / "Configur.cfg", kProgramSplashKeys);
    append_keys(courses / "Configur.cfg", kSplashLayoutKeys);
    const Palette& palette = display_palette();
    write_output(bundle / "INTRO1.BMP", write_bmp8(gradient(400, 300, {20, 40, 110}, {160, 190, 230}, 400), palette));
    const IndexedPicture menu = gradient(64, 64, {236, 232, 214}, {214, 206, 178}, 8);
    write_output(bundle / "FONMENUL.BMP", write_bmp8(menu, palette));
    write_output(bundle / "FONMENUE.BMP", write_bmp24(menu, palette));

    // Role 0 names a face no machine has; its file is in the course root.
    write_renamed_font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", courses / "Fonts" / kSampleFontFile,
                       kSampleFace);
    // The first three sections are the font names rtf_head declares. Arial alone is mapped to the
    // renamed font; the others name themselves. The font file itself was written under the courses
    // root, while this table goes into the bundle.
    IniWriter fcg;
    fcg.section("Arial");
    fcg.key("Font", kSampleFace);
    fcg.key("Ratio", 90L);
    fcg.key("File", kSampleFontFile);
    fcg.section("Times New Roman");
    fcg.key("Font", "Times New Roman");
    fcg.section("Courier New");
    fcg.key("Font", "Courier New");
    fcg.section("MS Sans Serif");
    fcg.key("Font", "MS Sans Serif");
    write_output(bundle / "Fonts" / "ANG.fcg", fcg.bytes());

    struct Chapter {
        const char* name;
        const char* en;
        const char* fr;
    };
    // The French titles are UTF-8 bytes. A \x escape takes in all hex digits that follow, so \xA9
    // may stand before "s" or a blank, but before a letter from a to f the literal would have to
    // be split.
    for (const Chapter& c : {Chapter{"ANG001", "The present simple", "Le pr\xC3\xA9sent simple"},
                             Chapter{"ANG002", "The past simple", "Le pass\xC3\xA9 simple"}}) {
        const fs::path folder = courses / "grammar" / c.name;
        write_output(folder / (std::string(c.name) + ".ini"), chapter_ini(c.en, c.fr));
        for (int page = 1; page <= 2; ++page) {
            const std::string pp = "0" + std::to_string(page);
            // Page 1 gives 0601.RTF and 1001.RTF with the same text, and 0601FRA.RTF and
            // 1001FRA.RTF in French. The "0" put before the page number makes two digits only up
            // to page 9.
            for (const char* r : {"06", "10"}) {
                write_output(folder / (std::string(r) + pp + ".RTF"), grammar_page_rtf(c.en, page, false));
                write_output(folder / (std::string(r) + pp + "FRA.RTF"), grammar_page_rtf(c.en, page, true));
            }
        }
    }
}

}  // namespace kestrova::kit
