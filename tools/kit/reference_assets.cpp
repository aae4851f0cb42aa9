/*
 * Writes the sample's reference material: a dictionary and help files built from JSON sources,
 * pictures and sounds for the presentation and grammar pages, and one registry value. Source text
 * stays UTF-8 while it is checked and pieced together, and turns into code page 1252 as it joins
 * the output. Each dictionary or help file is gathered whole in memory and reaches write_output
 * only after its checks, so a failed check throws before that file is written. The pictures and
 * sounds have no source; they are computed here from sizes and lengths.
 */
#include "tools/kit/reference_assets.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/base/cstring.h"
#include "platform/registry/registry.h"
#include "tools/kit/bmp_writer.h"
#include "tools/kit/dialog_assets.h"
#include "tools/kit/output_files.h"
#include "tools/kit/palette.h"
#include "tools/kit/raster.h"
#include "tools/kit/wave_file.h"

namespace kestrova::kit {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Malformed JSON throws as well, out of json::parse, so a caller that gets a value has a whole
// document.
json read(const fs::path& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return json::parse(in);
}

// UTF-8 source text to code page 1252 (the whole code page: "–" and "œ" too).
std::string to_1252(const std::string& utf8) { return kestrova::kit::to_1252(std::string_view(utf8)); }

// Keeps an article on one line of the dictionary file. A line break becomes a backslash and an n,
// and a backslash is doubled so that a backslash and n already in the text can still be told from
// a break.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Every glossary word of the courses listed has its article: a word added
// to a course without one stops the build rather than leave the student a
// dictionary that knows nothing of it.
void write_dictionary(const fs::path& sample, const fs::path& bundle) {
    const json source = read(sample / "dictionary.json");
    const std::string file = source.at("file");
    const json& articles = source.at("articles");
    for (const json& name : source.at("courses")) {
        const json course = read(sample / name.get<std::string>());
        for (const json& entry : course.at("glossary")) {
            // The dictionary screen asks for an English verb without its "to ".
            std::string word = entry.at("word");
            // rfind at position 0 tests only the start: "to go" is looked up as "go", while "go to
            // bed" stays whole.
            if (word.rfind("to ", 0) == 0) word = word.substr(3);
            if (!articles.contains(word))
                throw std::runtime_error(file + ": no article for \"" + word + "\" of " + name.get<std::string>());
        }
    }
    std::string out;
    // The default json object keeps its keys sorted, so the entries come out in byte order of
    // their UTF-8 headwords, whatever their order in the source.
    for (const auto& [headword, lines] : articles.items()) {
        // A tab ends the headword and a newline ends the entry, so neither may stand inside a
        // headword.
        if (headword.empty() || headword.find_first_of("\t\n\r") != std::string::npos || lines.empty())
            throw std::runtime_error(file + ": the article \"" + headword + "\" is empty or its headword breaks the line");
        std::string article;
        for (const json& line : lines) article += (article.empty() ? "" : "\n") + line.get<std::string>();
        // French puts a blank before ? ! : and ; that a line never starts
        // with: a no-break space, which the article's wrapping keeps.
        for (std::size_t at = 0; (at = article.find_first_of("?!:;", at)) != std::string::npos; ++at) {
            // The test for position 0 comes first, as no character stands before it to look at.
            if (at == 0 || article[at - 1] != ' ') continue;
            article.replace(at - 1, 1, "\xC2\xA0");  // UTF-8, as the source
            // Two bytes replaced one, so a sign found at 5 now stands at 6. This step and the
            // loop's own go on to 7; without it the search would find the same sign again.
            ++at;
        }
        // The no-break space above went in as UTF-8, so the conversion has to follow it. Escaping
        // comes last and leaves the newline added here as the only real one of the entry.
        out += to_1252(headword) + "\t" + escape(to_1252(article)) + "\n";
    }
    write_output(bundle / file, out);
}

// Builds one help file: the contents with a link to each topic, the help on help, then topics and
// popups in full. The set of written ids serves both checks. An id used twice, be it in topics or
// popups, throws at once; an id of screen_ids still missing at the end throws before the file is
// written.
void write_help(const std::string& name, const json& source, const std::set<unsigned>& screen_ids,
                const fs::path& bundle) {
    std::string out = "KESTROVA HELP 1\n";
    std::set<unsigned> written;
    auto topic = [&](const json& t) {
        const unsigned id = t.at("id");
        if (!written.insert(id).second) throw std::runtime_error(name + ": topic " + std::to_string(id) + " twice");
        out += "#" + std::to_string(id) + " " + to_1252(t.at("title")) + "\n";
        if (t.contains("keywords")) out += "keywords: " + to_1252(t.at("keywords")) + "\n";
        out += to_1252(t.at("text")) + "\n";
        // A topic that leads on names the topics it leads to, by their titles.
        for (const json& see : t.value("see", json::array()))
            for (const json& other : source.at("topics"))
                if (other.at("id") == see) out += "> " + std::to_string(see.get<unsigned>()) + " " +
                                                  to_1252(other.at("title")) + "\n";
        out += "\n";
    };
    // The contents lead to every screen's topic; element topics (popups)
    // are reached from their elements.
    const json& contents = source.at("contents");
    // The contents and helponhelp entries are arrays, with the title first and the text second.
    out += "#contents " + to_1252(contents.at(0)) + "\n" + to_1252(contents.at(1)) + "\n\n";
    for (const json& t : source.at("topics"))
        out += "> " + std::to_string(t.at("id").get<unsigned>()) + " " + to_1252(t.at("title")) + "\n";
    out += "\n#helponhelp " + to_1252(source.at("helponhelp").at(0)) + "\n" + to_1252(source.at("helponhelp").at(1)) +
           "\n\n";
    for (const json& t : source.at("topics")) topic(t);
    for (const json& t : source.at("popups")) topic(t);
    for (unsigned id : screen_ids)
        if (!written.count(id)) throw std::runtime_error(name + ": help id " + std::to_string(id) + " has no topic");
    write_output(bundle / name, out);
}

// The help ids of one screen source's part and of the storages below it.
void collect_help_ids(const json& part, std::set<unsigned>& ids) {
    // A part with no help and one whose help is null both add nothing of their own, but the
    // storages below are still searched.
    if (part.contains("help") && !part.at("help").is_null()) {
        const json& help = part.at("help");
        // The id is the second value of a controls row and the fifth of an areas row. The set
        // merges ids that several screens share.
        for (const json& row : help.value("controls", json::array())) ids.insert(row.at(1).get<unsigned>());
        for (const json& row : help.value("areas", json::array())) ids.insert(row.at(4).get<unsigned>());
    }
    // Kept in a named value because items() refers to the object it is called on; a temporary made
    // in the loop's head would be gone before the first turn.
    const json storages = part.value("storages", json::object());
    for (const auto& [name, storage] : storages.items()) collect_help_ids(storage, ids);
}

}  // namespace

// Looks at the .json files of this one folder, not of folders below it. directory_iterator gives
// them in no fixed order, which the sorted set evens out.
std::set<unsigned> screen_help_ids(const fs::path& screens) {
    std::set<unsigned> ids;
    for (const auto& file : fs::directory_iterator(screens))
        if (file.path().extension() == ".json") collect_help_ids(read(file.path()), ids);
    return ids;
}

void write_reference_assets(const fs::path& sample, const fs::path& bundle) {
    // The screens are read once and the same ids are asked of each help file, so every file listed
    // under "help" must cover all of them by itself.
    write_dictionary(sample, bundle);
    const json source = read(sample / "reference.json");
    const std::set<unsigned> ids = screen_help_ids(sample / "screens");
    for (const auto& [name, help] : source.at("help").items()) write_help(name, help, ids, bundle);
}

namespace {

// A tone of the given length: enough for the pages' sounds.
std::vector<uint8_t> tone(uint32_t ms) {
    Sound sound;
    // Widened before the multiplication, so that rate times milliseconds does not overflow 32
    // bits.
    sound.samples.resize(static_cast<size_t>(sound.rate) * ms / 1000);
    // A square wave with a period of 40 samples: samples 0 to 19 are -3000, 20 to 39 are 3000, and
    // so on.
    for (size_t i = 0; i < sound.samples.size(); ++i) sound.samples[i] = static_cast<int16_t>((i / 20) % 2 ? 3000 : -3000);
    return write_wave(sound);
}

// An 8-bit picture of bands in the display palette.
std::vector<uint8_t> picture(int width, int height, uint8_t first) {
    // Four horizontal bands take the palette indices first to first + 3. With height 120 and first
    // 16, rows 0 to 29 get 16 and rows 90 to 119 get 19. The indices are set directly, with no
    // quantising.
    IndexedPicture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) p.pixels[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(first + (y * 4 / height));
    return write_bmp8(p, display_palette());
}

// The grammar chapters' picture: a clock on a wall, for habits and times.
std::vector<uint8_t> clock_picture(int width, int height) {
    Canvas c(width, height, Rgb{230, 240, 255});
    // The radius comes from the height, so the clock stays round and fits a picture wider than
    // high: height 90 gives 36, and the frame around it 39.
    const int cx = width / 2, cy = height / 2, r = height * 2 / 5;
    c.fill_ellipse(cx, cy, r + 3, r + 3, Rgb{150, 95, 50});
    c.fill_ellipse(cx, cy, r, r, Rgb{255, 251, 240});
    for (int h = 0; h < 12; ++h) {
        // The angle runs clockwise from twelve, a twelfth of a turn for each hour. Rows count
        // downwards, so the cosine is subtracted: at 120 by 90, hour 0 lies at (60, 15), 30 pixels
        // above the centre.
        const double a = h * 3.14159265358979 / 6;
        c.fill_ellipse(cx + static_cast<int>(std::lround(std::sin(a) * r * 0.82)),
                       cy - static_cast<int>(std::lround(std::cos(a) * r * 0.82)), 1, 1, Rgb{40, 40, 40});
    }
    c.line(cx, cy, cx, cy - r * 7 / 10, std::max(1, width / 60), Rgb{40, 40, 40});  // minutes at twelve
    c.line(cx, cy, cx + r / 2, cy, std::max(2, width / 40), Rgb{40, 40, 40});        // hours at three
    // Drawn last, so that the hub covers the ends of both hands.
    c.fill_ellipse(cx, cy, 2, 2, Rgb{192, 0, 0});
    return write_bmp8(quantise(c, display_palette()), display_palette());
}

// Fills one presentation folder. A page above 0 gets each language's text twice, under the
// prefixes 06 and 10, and pictures for both; page 0 gets one text a language and no pictures. Each
// language has one sound in either case.
void write_page(const fs::path& folder, const std::string& ini, int page, bool picturesT) {
    write_output(folder / "Marketin.ini", ini);
    for (const char* lang : {"FRA", "ANG"}) {
        const std::string rtf = presentation_page_rtf(page, std::string(lang) == "FRA");
        if (page > 0) {
            write_output(folder / ("06" + std::string(lang) + ".rtf"), rtf);
            write_output(folder / ("10" + std::string(lang) + ".rtf"), rtf);
        } else {
            write_output(folder / (std::string(lang) + ".rtf"), rtf);
        }
        write_output(folder / (std::string(lang) + ".wav"), tone(1500));
    }
    if (page <= 0) return;
    for (const char* prefix : {"06", "10"}) {
        // The prefix decides the size, always four to three: 160 by 120 for 06 and 256 by 192 for
        // 10.
        const int w = std::string(prefix) == "06" ? 160 : 256, h = w * 3 / 4;
        // One TL picture stands in place of the L and E pair. Each kind starts at its own palette
        // index, so the three can be told apart by their colours.
        if (picturesT) {
            write_output(folder / ("TL" + std::string(prefix) + "Mark.bmp"), picture(w, h, 16));
        } else {
            write_output(folder / ("L" + std::string(prefix) + "Mark.bmp"), picture(w, h, 32));
            write_output(folder / ("E" + std::string(prefix) + "Mark.bmp"), picture(w, h, 48));
        }
    }
}

}  // namespace

void write_presentation_assets(const fs::path& courses) {
    // Nothing is written into this folder here, so it has to be made by itself.
    fs::create_directories(courses / "Marketin");
    write_page(courses / "Marketin1",
               "[FRA]\r\nTitle=Bienvenue dans Kestrova\r\nLink_Dir=\\Order\\\r\n"
               "[ANG]\r\nTitle=Welcome to Kestrova\r\nLink_Dir=\\Order\\\r\n",
               1, false);
    // The text goes out as code page 1252 bytes, where E7 is the c with cedilla. The escape ends
    // there because the next letter, o, is no hexadecimal digit.
    write_page(courses / "Marketin2", "[FRA]\r\nTitle=Les le\xE7ons\r\n[ANG]\r\nTitle=The lessons\r\n", 2, true);
    write_page(courses / "MarketinOrder",
               "[FRA]\r\nTitle=Commander\r\nPrint_File=order.rtf\r\n[ANG]\r\nTitle=Order\r\nPrint_File=order.rtf\r\n", 0,
               false);
    write_output(courses / "MarketinOrder" / "order.rtf", order_form_rtf());
    // The grammar pages' picture and a sound longer than the page's time.
    for (const char* chapter : {"ANG001", "ANG002"}) {
        write_output(courses / "grammar" / chapter / "06N01.bmp", clock_picture(120, 90));
        write_output(courses / "grammar" / chapter / "10N01.bmp", clock_picture(192, 144));
        write_output(courses / "grammar" / chapter / "01.WAV", tone(2500));
    }
}

void seed_dictionary_value() {
    // RegCreateKeyExA opens the key if it exists and creates it otherwise, so a second call just
    // sets the value again.
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Dictionary", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error("cannot write the dictionary key of the seed hive");
    static const char kLibrary[] = "TXTDICO.DLL";
    // REG_SZ data counts its closing NUL: sizeof gives 12 for the 11 characters. The result is
    // kept until the key is closed, so a failure does not leave the handle open.
    const LONG result = RegSetValueExA(key, ".dic", 0, REG_SZ, reinterpret_cast<const BYTE*>(kLibrary), sizeof(kLibrary));
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) throw std::runtime_error("cannot write the dictionary value of the seed hive");
}

}  // namespace kestrova::kit
