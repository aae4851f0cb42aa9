// The kit's other files, read back by the system's own readers where they
// exist: packed folders, the glossary records, INI and configuration files.
#include <gtest/gtest.h>

#include "core/storage/packed_folder.h"
#include "platform/base/byte_order.h"
#include "platform/registry/app_profile.h"
#include "platform/registry/registry.h"
#include "platform/speech/asr_database_writer.h"
#include "platform/speech/packed_folder_writer.h"
#include "tests/support/temp_folder.h"
#include "tools/kit/glossary_writer.h"
#include "tools/kit/ini_writer.h"
#include "tools/kit/kit_build.h"
#include "tools/kit/output_files.h"

namespace kestrova::kit {
namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return load_le32(b.data() + at); }
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return load_le16(b.data() + at); }

TEST(PackedFolderWriterTest, SystemUnpacksWhatTheKitPacks) {
    speech::PackedFolderWriter w;
    std::vector<uint8_t> big(40000);
    // The values wrap at 256 (i = 37 gives 259, stored as 3), so misplaced data is likely to show.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    w.file("Asr.ini", {'[', 'U', ']'});
    w.enter("data");
    w.file("big.bin", big);
    w.enter("empty");
    w.leave();
    w.leave();
    // Both folders are closed by now, and the root itself cannot be left.
    EXPECT_THROW(w.leave(), std::logic_error);
    test::TempFolder folder;
    write_output(folder.path() / "ASR32.RES", w.bytes());
    CPackedFolder packed;
    const std::string target = folder.str() + "out";
    ASSERT_EQ(packed.Extract((folder.str() + "ASR32.RES").c_str(), target.c_str()), 0);
    EXPECT_EQ(folder.read("out/Asr.ini"), "[U]");
    auto back = read_bytes(folder.path() / "out/data/big.bin");
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, big);
    // An empty folder has no file to imply it, so it must have an entry of its own.
    EXPECT_TRUE(std::filesystem::is_directory(folder.path() / "out/data/empty"));
    // Names that are empty, point at a folder itself or its parent, or hold a separator or drive
    // colon are refused, so an entry is always a single plain name.
    for (const char* bad : {"", ".", "..", "a\\b", "a/b", "C:x"}) EXPECT_THROW(w.file(bad, {}), std::invalid_argument);
}

// Builds a word whose sound is silent in its first and last quarters. With 200 samples, 50 to 149
// are non-zero, which gives the writer a known start of speech.
GlossaryWord word(const char* text, size_t samples, std::vector<std::string> forms = {}) {
    GlossaryWord w{text, std::move(forms), std::string("note ") + text, {}};
    w.sound.samples.assign(samples, 0);
    // Each word's own values, so that a range shifted into a neighbour shows.
    for (size_t i = samples / 4; i < samples * 3 / 4; ++i)
        w.sound.samples[i] = static_cast<int16_t>(8000 + 16 * text[0] + static_cast<int>(i));
    return w;
}

TEST(GlossaryWriterTest, RecordsPointIntoTextsSoundsAndContext) {
    std::vector<GlossaryWord> words = {word("tea", 400), word("Bag", 200, {"bag", "bags"}), word("big", 100)};
    // write_glossary() gets the words already sorted; the record numbers checked below are
    // positions in this order.
    sort_glossary(words);
    ASSERT_EQ(words[0].word, "Bag");  // case is ignored when sorting
    ASSERT_EQ(words[1].word, "big");
    // The links are passed with the larger place code first, so the order checked in f.wrd has to
    // come from the writer.
    const GlossaryFiles f =
        write_glossary(words, {{(3u << 29) | (2u << 8) | 4u, 2, 2}, {(2u << 29) | (1u << 8) | 1u, 0, 0}});
    ASSERT_EQ(f.mot.size(), 3u * 28);
    ASSERT_EQ(f.sup.size(), 3u * 20);
    ASSERT_EQ(f.wrd.size(), 2u * 8);
    std::string txt(f.txt.begin(), f.txt.end());
    // Sound ranges count from the first byte of Tout.wav, whose samples start at byte 44.
    const std::vector<uint8_t> tout = write_glossary_sounds(words);
    // Running ends of the previous ranges. Bag has 200 samples of 2 bytes, so it takes 44 to 444,
    // big 444 to 644 and tea 644 to 1444.
    uint32_t sound = 44, context = 0;
    const std::vector<uint8_t> ctx_bytes = write_glossary_context(words);
    const std::string ctx(ctx_bytes.begin(), ctx_bytes.end());
    for (size_t i = 0; i < 3; ++i) {
        const size_t m = i * 28, s = i * 20;
        EXPECT_EQ(txt.substr(u32(f.mot, m), u16(f.mot, m + 4)), words[i].word);
        EXPECT_EQ(u32(f.mot, m + 8), sound) << "sounds follow each other in the data of Tout.wav";
        sound += static_cast<uint32_t>(words[i].sound.samples.size() * 2);
        EXPECT_EQ(u32(f.mot, m + 12), sound);
        const uint32_t start = u32(f.mot, m + 8), end = u32(f.mot, m + 12);
        ASSERT_LE(end, tout.size());
        std::vector<int16_t> cut;
        for (uint32_t at = start; at < end; at += 2) cut.push_back(static_cast<int16_t>(u16(tout, at)));
        EXPECT_EQ(cut, words[i].sound.samples) << "the range of " << words[i].word << " is its own sound";
        // The position is a fraction of the sound scaled to 65535, so a quarter is 16383 whatever
        // the word's length.
        EXPECT_EQ(u16(f.mot, m + 16), 65535 / 4);  // the speech starts a quarter in
        // The word's block of Tout.ctx is what the single-word listening compiles.
        EXPECT_EQ(u32(f.mot, m + 20), context);
        EXPECT_EQ(ctx.substr(u32(f.mot, m + 20), u16(f.mot, m + 24)), speech::word_grammar_block(words[i].word));
        context += u16(f.mot, m + 24);
        EXPECT_EQ(u16(f.sup, s + 16), i) << "form i's headword is word i";
        EXPECT_EQ(txt.substr(u32(f.sup, s), u16(f.sup, s + 4)), words[i].note);
    }
    // The first record's forms are joined by a zero byte: 3 + 1 + 4 = 8. The length is given
    // because the literal would otherwise end at that zero.
    EXPECT_EQ(txt.substr(u32(f.sup, 8), u16(f.sup, 12)), std::string("bag\0bags", 8));
    // Letters B (words 0 and 1) and T (word 2), in order of their first words.
    ASSERT_EQ(f.idx.size(), 8u);
    // Each index entry is a letter and the number of its first word. "big" falls under the capital
    // B as well, so there are two entries of 4 bytes.
    EXPECT_EQ(u16(f.idx, 0), 'B');
    EXPECT_EQ(u16(f.idx, 2), 0);
    EXPECT_EQ(u16(f.idx, 4), 'T');
    EXPECT_EQ(u16(f.idx, 6), 2);
    EXPECT_LT(u32(f.wrd, 0), u32(f.wrd, 8)) << "links sorted by place code";
    EXPECT_EQ(tout.size(), sound) << "the last range ends with the file";
    const auto wave = parse_wave(tout);
    ASSERT_TRUE(wave);
    // The header and the samples account for the whole file; nothing may follow the samples.
    EXPECT_EQ(44 + wave->samples.size() * 2, sound);
    EXPECT_EQ(ctx.size(), context);
    EXPECT_THROW(write_glossary(words, {{255, 0, 0}}), std::runtime_error);
    EXPECT_THROW(write_glossary(words, {{300, 3, 0}}), std::runtime_error);
}

TEST(IniWriterTest, SectionsInOrderInCodePage1252) {
    IniWriter ini;
    ini.section("Type1");
    ini.key("SRC1", "café");
    ini.key("Nb", 2L);
    ini.section("Q5");
    ini.key("Type2", "3 7");
    // The blank line stands between sections, with none before the first or after the last.
    EXPECT_EQ(ini.bytes(), "[Type1]\r\nSRC1=caf\xE9\r\nNb=2\r\n\r\n[Q5]\r\nType2=3 7\r\n");
    // A line break inside a value would start a new line in the file, so key() refuses it at once.
    EXPECT_THROW(ini.key("TEXT", "two\nlines"), std::runtime_error);
    IniWriter wide;
    wide.section("S");
    wide.key("K", "\xE2\x82\xAC\xE4\xB8\xAD");  // a character code page 1252 lacks
    // key() accepts the text; the conversion, and so the error, comes only when the bytes are
    // asked for.
    EXPECT_THROW(wide.bytes(), std::runtime_error);
    IniWriter none;
    // A key needs a section opened before it.
    EXPECT_THROW(none.key("K", "v"), std::logic_error);
}

TEST(ConfigurationFileTest, OneLinePerEntryWithNothingTrimmed) {
    // The space after "Name=" is part of the value and must survive; lines end in a bare line
    // feed, unlike the INI files.
    EXPECT_EQ(configuration_file({{"ConfigKey", "A;B"}, {"Name", " Kestrova "}}),
              "ConfigKey=A;B\nName= Kestrova \n");
    EXPECT_THROW(configuration_file({{"Name", "a\nb"}}), std::runtime_error);
    // The first '=' ends the key, so a key holding one would be read back as a shorter key.
    EXPECT_THROW(configuration_file({{"A=B", "c"}}), std::runtime_error);
    EXPECT_THROW(configuration_file({{"", "c"}}), std::runtime_error);
}

TEST(SeedHiveTest, VersionKeyAndCoursePath) {
    test::TempFolder home, root;
    const char* previous = getenv("KESTROVA_HOME");
    // Copied because changing the environment may invalidate the pointer from getenv(). `previous`
    // itself is afterwards only tested for null.
    const std::string saved = previous ? previous : "";
    seed_hive(home.path(), root.path());
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Talvesk\\Kestrova\\Ver40", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
    // The default is empty, so a missing value fails the comparison.
    EXPECT_EQ(profile_get_string("Ver40\\MAIN", "CoursePath", ""),
              std::filesystem::absolute(root.path()).lexically_normal().string());
    EXPECT_TRUE(std::filesystem::exists(home.path() / "config"));
    // A variable that was not set is removed again, not left as an empty string.
    if (previous) setenv("KESTROVA_HOME", saved.c_str(), 1);
    else unsetenv("KESTROVA_HOME");
    // Later tests in this process must not go on with registry state from the temporary home.
    registry_reset_for_tests();
}

}  // namespace
}  // namespace kestrova::kit
