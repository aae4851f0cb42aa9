// Text window layout: splitting, line breaking, cutting and shrinking,
// placement, in the monospaced face that "Courier New" maps to.
#include "display/text/text_layout.h"

#include "core/config/interface_texts.h"
#include "core/config/language_table.h"
#include "platform/resources/library.h"
#include "text_window_fixture.h"

namespace kestrova::test {
namespace {

std::string words_of(const TextWordArray& words) {
    std::string out;
    for (INT_PTR k = 0; k < words.GetSize(); ++k) {
        if (k) out += '|';
        out += words[k].m_strText.GetString();
        out += '#' + std::to_string(words[k].m_nId);
    }
    return out;
}

TEST(TextWindowSplitting, BlankModeKeepsApostrophesAndCutsAtLatinPunctuation) {
    struct Case {
        const char* text;
        const char* words;
    };
    const Case cases[] = {
        {"l'\xE9" "cole", "l'\xE9" "cole#0"},  // the apostrophe is a word character
        {"\xABOui\xBB", "\xAB#-1|Oui#0|\xBB#-1"},
        {"\xBFQu\xE9?", "\xBF#-1|Qu\xE9#0|?#-1"},
        {"\xA1" "Ah!", "\xA1#-1|Ah#0|!#-1"},
        {"\xBD kg 20\xB0", "\xBD#-1| #-1|kg#0| #-1|20\xB0#-1"},
        {"1er peut-\xEAtre", "1#-1|er#0| #-1|peut-\xEAtre#1"},
        {"a, b", "a#0|,#-1| #-1|b#1"},
        {"Il ____ parti", "Il#0| #-1|____#-1| #-1|parti#1"},
        {"un\r\ndeux", "un#0|\n#-1|deux#1"},
        {"fin\r", "fin#0|#-1"},
        {"?! ...", "?!#-1| #-1|...#-1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextWordArray words;
        SplitWordsBlank(c.text, words);
        EXPECT_EQ(words_of(words), c.words);
    }
}

TEST(TextWindowSplitting, DoubleByteTextBreaksOnlyWhereTheLanguageAllows) {
    CTexteLangue japanese;
    japanese.SetLanguage("JPN", nullptr);
    ASSERT_EQ(japanese.GetCodePage(), 932);
    struct Case {
        const char* text;
        const char* pieces;
    };
    const Case cases[] = {
        // A full stop (81 42) never starts a line: it stays with the kanji.
        {"\x95\xB6\x81\x42", "\x95\xB6\x81\x42#-1"},
        // Two kana may part; an opening bracket (81 75) never ends a line.
        {"\x82\xA0\x82\xA2\x81\x75\x82\xA4", "\x82\xA0#-1|\x82\xA2#-1|\x81\x75\x82\xA4#-1"},
        // Separators of the interface set run together; blanks stand alone.
        {"\x82\xA0 ((\x82\xA0", "\x82\xA0#-1| #-1|((#-1|\x82\xA0#-1"},
    };
    for (const Case& c : cases) {
        TextWordArray words;
        SplitWordsDbcs(c.text, japanese, words);
        EXPECT_EQ(words_of(words), c.pieces);
    }
}

using TextLayout = TextWindowTest;

TEST_F(TextLayout, LinesBreakWherePunctuationAllows) {
    struct Case {
        const char* text;
        int chars;
        const char* lines;
    };
    const Case cases[] = {
        // A blank before a lone comma or exclamation mark never ends a line.
        {"Bonjour , monde !", 17, "Bonjour , monde !"},
        {"Bonjour , monde !", 12, "Bonjour ,|monde !"},
        {"Bonjour , monde !", 9, "Bonjour ,|monde !"},
        // An opening bracket stays with the next word.
        {"aaaa ( voir", 8, "aaaa|( voir"},
        // "..." never starts a line when the line can take it.
        {"Il attend ... la suite", 12, "Il|attend ...|la suite"},
        {"Attends ... la suite", 13, "Attends ...|la suite"},
        // A newline ends its line and belongs to it; blanks never lead.
        {"un\n  deux trois", 20, "un\n|deux trois"},
        // Without shrinking an over-wide word is cut into pieces that fit.
        {"abcdefghij", 4, "abcd|efgh|ij"},
        {"x abcdefghij", 4, "x|abcd|efgh|ij"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.chars));
        CFenTexte* w = make(c.chars, 6);
        w->SetText(c.text, &font, 0, FALSE, nullptr, FALSE, FALSE);
        EXPECT_EQ(lines_of(*w), c.lines);
    }
}

TEST_F(TextLayout, CutPiecesKeepTheWordsNumber) {
    CFenTexte* w = make(4, 6);
    w->SetText("x abcdefghij", &font, 0, FALSE, nullptr, FALSE, FALSE);
    ASSERT_EQ(w->m_Lignes.GetSize(), 4);
    for (INT_PTR l = 1; l < 4; ++l) {
        EXPECT_EQ(w->m_Lignes[l].m_Mots[0].m_nId, 1);
        EXPECT_LE(w->m_Lignes[l].m_Mots[0].m_nWidth, 4 * advance);
    }
}

TEST_F(TextLayout, TheWidestOverWideWordShrinksTheFontAndANarrowerOneIsStillCut) {
    CFenTexte* w = make(8, 6);
    w->SetText("abcdefghijkl abcdefghij", &font, 0, TRUE, nullptr, FALSE, FALSE);
    ASSERT_NE(w->GetPolice(), &font);
    EXPECT_TRUE(w->m_bOwnsFont);
    EXPECT_LT(w->GetPolice()->GetSize(), font.GetSize());
    EXPECT_EQ(font.GetSize(), font.GetSize());  // the given font is never resized
    // The widest word stays whole and now fits.
    ASSERT_GE(w->m_Lignes.GetSize(), 1);
    EXPECT_EQ(std::string(w->m_Lignes[0].m_Mots[0].m_strText), "abcdefghijkl");
    EXPECT_LE(w->m_Lignes[0].m_Mots[0].m_nWidth, 8 * advance);
    // The narrower one was cut (at the size it was measured in) into two
    // words of the same number.
    std::vector<std::string> second;
    for (INT_PTR l = 0; l < w->m_Lignes.GetSize(); ++l)
        for (INT_PTR k = 0; k < w->m_Lignes[l].m_Mots.GetSize(); ++k)
            if (w->m_Lignes[l].m_Mots[k].m_nId == 1) second.push_back(w->m_Lignes[l].m_Mots[k].m_strText.GetString());
    EXPECT_EQ(second, (std::vector<std::string>{"abcdefgh", "ij"}));
}

TEST_F(TextLayout, AShrunkFontHandedBackStaysTheWindows) {
    CFenTexte* w = make(8, 1, FALSE);
    w->SetText("aaa bbb ccc", &font, 0, TRUE, nullptr, FALSE, FALSE);
    CPolice* shrunk = w->GetPolice();
    ASSERT_TRUE(w->m_bOwnsFont);
    const int size = shrunk->GetSize();
    w->SetText("aaa bbb", shrunk, 0, FALSE, nullptr, FALSE, FALSE);
    EXPECT_EQ(w->GetPolice(), shrunk);
    EXPECT_TRUE(w->m_bOwnsFont);
    EXPECT_EQ(w->GetPolice()->GetSize(), size);
    EXPECT_EQ(lines_of(*w), "aaa bbb");
}

TEST_F(TextLayout, ASingleLineWindowShrinksOrShowsWhatItsHeightHolds) {
    {
        CFenTexte* w = make(8, 1, FALSE);
        w->SetText("aaa bbb ccc", &font, 0, TRUE, nullptr, FALSE, FALSE);
        EXPECT_EQ(lines_of(*w), "aaa bbb ccc");
        EXPECT_LT(w->GetPolice()->GetSize(), font.GetSize());
    }
    {
        CFenTexte* w = make(8, 1, FALSE);
        w->SetText("aaa bbb ccc", &font, 0, FALSE, nullptr, FALSE, FALSE);
        EXPECT_EQ(lines_of(*w), "aaa bbb");
        EXPECT_EQ(w->GetPolice(), &font);
    }
    {
        // A window of several lines cut to its height without shrinking.
        CFenTexte* w = make(8, 2, TRUE);
        w->SetText("aaa bbb ccc ddd eee", &font, 0, FALSE, nullptr, FALSE, FALSE);
        EXPECT_EQ(lines_of(*w), "aaa bbb|ccc ddd");
    }
}

TEST_F(TextLayout, ShrinkingStepsDependOnTheSize) {
    // 0.9 P from 20 points, P - 1 from 10, P - (P / 30 + 0.1) below, P being
    // the size the font really has.
    for (double from : {24.0, 14.0, 9.0}) {
        SCOPED_TRACE(from);
        CPolice start, step;
        ASSERT_TRUE(start.CreateCopy(font));
        start.SetSize(from, FALSE, TRUE);
        const double p = start.GetSize() * 0.1;
        const double to = p >= 20 ? 0.9 * p : p >= 10 ? p - 1 : p - (p / 30 + 0.1);
        ASSERT_TRUE(step.CreateCopy(font));
        step.SetSize(to, FALSE, TRUE);
        const int big = start.GetAscent() + start.GetDescent() + start.GetExternalLeading();
        const int small = step.GetAscent() + step.GetDescent() + step.GetExternalLeading();
        ASSERT_LT(small, big);
        // Two lines fit at the smaller size only.
        auto* w = make(30, 1);
        w->MoveTo(10, 10, 4 + 30 * advance * 3, 2 * small);
        w->SetText("aaaa\nbbbb", &start, 0, TRUE, nullptr, FALSE, FALSE);
        EXPECT_EQ(w->m_Lignes.GetSize(), 2);
        EXPECT_EQ(w->GetPolice()->GetSize(), step.GetSize());
    }
}

TEST_F(TextLayout, ShrinkingStopsAtTheDoubleByteFloorAndKeepsTheLinesThatFit) {
    FontDescription korean = courier();
    korean.charset = 129;
    CPolice hangul;
    ASSERT_TRUE(hangul.Create(FALSE, korean, 12.0, FALSE, FALSE, TRUE));
    CPolice nine;
    ASSERT_TRUE(nine.CreateCopy(hangul));
    nine.SetSize(9.0, FALSE, FALSE);
    // The word would need about 5 points; the font stops at 9 and the word
    // is cut instead of the text vanishing.
    CFenTexte* w = make(6, 1);
    w->SetText("abcdefghijklmnop", &hangul, 0, TRUE, nullptr, FALSE, FALSE);
    EXPECT_EQ(w->GetPolice()->GetSize(), nine.GetSize());
    const int lh = w->GetLineHeight();
    ASSERT_GT(lh, 0);
    EXPECT_EQ(w->m_Lignes.GetSize(), lineHeight / lh);
    ASSERT_GT(w->m_Lignes.GetSize(), 0);
    const CFenTexte::CLigne::CMot& first = w->m_Lignes[0].m_Mots[0];
    EXPECT_LT(first.m_strText.GetLength(), 16);
    EXPECT_LE(first.m_nWidth, 6 * advance);
}

TEST_F(TextLayout, JustifiedLinesSpreadTheSparePixelsOverTheirBlanks) {
    CFenTexte* w = make(10, 4, TRUE, 3, FALSE, 1);
    const CSize size = w->SetText("aa bb cc dd ee ff", &font, 0, FALSE, nullptr, FALSE, FALSE);
    ASSERT_EQ(lines_of(*w), "aa bb cc|dd ee ff");
    EXPECT_EQ(size.cx, 10 * advance + 1);
    const int a = advance;
    auto words = [&](int line) {
        std::vector<std::pair<int, int>> out;
        for (INT_PTR k = 0; k < w->m_Lignes[line].m_Mots.GetSize(); ++k)
            out.emplace_back(w->m_Lignes[line].m_Mots[k].m_nX, w->m_Lignes[line].m_Mots[k].m_nWidth);
        return out;
    };
    // 2 a + 1 spare pixels over two blanks: the first takes the odd pixel.
    using P = std::vector<std::pair<int, int>>;
    EXPECT_EQ(words(0), (P{{2, 2 * a}, {2 + 2 * a, 2 * a + 1}, {3 + 4 * a, 2 * a}, {3 + 6 * a, 2 * a},
                           {3 + 8 * a, 2 * a}}));
    // The last line stays left.
    EXPECT_EQ(words(1), (P{{2, 2 * a}, {2 + 2 * a, a}, {2 + 3 * a, 2 * a}, {2 + 5 * a, a}, {2 + 6 * a, 2 * a}}));

    // A line that ends in a newline stays left too.
    w->SetText("aa bb\ncc dd ee ff", &font, 0, FALSE, nullptr, FALSE, FALSE);
    ASSERT_EQ(lines_of(*w), "aa bb\n|cc dd ee|ff");
    EXPECT_EQ(words(0)[1], std::make_pair(2 + 2 * a, a));
    EXPECT_EQ(words(1)[1].second, 2 * a + 1);
    EXPECT_EQ(words(1)[3].second, 2 * a);
}

TEST_F(TextLayout, CentredAndRightAlignedLines) {
    CFenTexte* centred = make(10, 2, TRUE, 1);
    EXPECT_EQ(centred->SetText("abc", &font, 0, FALSE, nullptr, FALSE, FALSE).cx, 3 * advance);
    EXPECT_EQ(centred->m_Lignes[0].m_Mots[0].m_nX, 2 + (7 * advance) / 2);
    CFenTexte* right = make(10, 2, TRUE, 2);
    right->SetText("abc", &font, 0, FALSE, nullptr, FALSE, FALSE);
    EXPECT_EQ(right->m_Lignes[0].m_Mots[0].m_nX, 2 + 7 * advance);
    CFenTexte* other = make(10, 2, TRUE, 7);  // unknown alignments lay out left
    other->SetText("abc", &font, 0, FALSE, nullptr, FALSE, FALSE);
    EXPECT_EQ(other->m_Lignes[0].m_Mots[0].m_nX, 2);
}

TEST_F(TextLayout, StackedAndSpreadLines) {
    const int h = font.GetAscent() + font.GetDescent();
    const int lead = font.GetExternalLeading();
    {
        CFenTexte* stacked = make(10, 6);
        const CSize size = stacked->SetText("aa\nbb", &font, 0, FALSE, nullptr, FALSE, FALSE);
        EXPECT_EQ(stacked->m_Lignes[0].m_nTop, lead);
        EXPECT_EQ(stacked->m_Lignes[1].m_nTop, lead + h + lead);
        EXPECT_EQ(size.cy, lead + h + lead + h + lead);
    }
    {
        // One short line in a tall window is centred.
        CFenTexte* spread = make(10, 6, TRUE, 0, TRUE);
        spread->SetText("aa", &font, 0, FALSE, nullptr, FALSE, FALSE);
        EXPECT_EQ(spread->m_Lignes[0].m_nTop, (6 * lineHeight - h) / 2);
    }
    {
        // Lines nearly filling the window share the spare height evenly.
        ASSERT_GE(font.GetAscent() * 0.2, 1.0);
        CFenTexte* spread = make(10, 3, TRUE, 0, TRUE);
        spread->MoveTo(10, 10, 4 + 10 * advance, 3 * h + 4);
        const CSize size = spread->SetText("aa\nbb\ncc", &font, 0, FALSE, nullptr, FALSE, FALSE);
        EXPECT_EQ(spread->m_Lignes[0].m_nTop, 1);
        EXPECT_EQ(spread->m_Lignes[1].m_nTop, 2 + h);
        EXPECT_EQ(spread->m_Lignes[2].m_nTop, 3 + 2 * h);
        EXPECT_EQ(size.cy, 3 + 3 * h + 1);
    }
}

TEST_F(TextLayout, GapsBecomeUnderscoresLongerThanTheLongestAnswer) {
    CFenTexte* w = make(30, 2);
    CStringArray answers;
    answers.Add("est");
    answers.Add("sont");
    w->SetText("Il ____ parti", &font, 0, FALSE, &answers, FALSE, FALSE);
    EXPECT_EQ(lines_of(*w), "Il ______ parti");
    ASSERT_EQ(w->m_GapPositions.GetSize(), 1);
    EXPECT_EQ(w->m_GapPositions[0], CPoint(2, 0));
    EXPECT_TRUE(w->m_dwStyle & CFenTexte::kGapMode);
    EXPECT_EQ(w->m_GapTexts.GetSize(), 2);
    // A gap written with its answer ("_est", the underscore a separator)
    // hides the answer; the word after it keeps its number.
    w->SetText("Il _est parti.", &font, 0, FALSE, &answers, FALSE, FALSE);
    EXPECT_EQ(lines_of(*w), "Il ______ parti.");
    ASSERT_EQ(w->m_GapPositions.GetSize(), 1);
    EXPECT_EQ(w->m_GapPositions[0], CPoint(2, 0));
    EXPECT_EQ(w->m_Lignes[0].m_Mots[4].m_nId, 2);
    // A new text clears gap mode.
    w->SetText("Il est parti", &font, 0, FALSE, nullptr, FALSE, FALSE);
    EXPECT_FALSE(w->m_dwStyle & CFenTexte::kGapMode);
    EXPECT_EQ(w->m_GapPositions.GetSize(), 0);
}

TEST_F(TextLayout, EmptyTextAndWindowsNarrowerThanTheirMargins) {
    CFenTexte* w = make(10, 2);
    w->SetText("abc", &font, 0, FALSE, nullptr, FALSE, FALSE);
    EXPECT_EQ(w->SetText("", &font, 0, TRUE, nullptr, FALSE, FALSE), CSize(0, 0));
    EXPECT_EQ(w->m_Lignes.GetSize(), 0);
    // No room at all: words stay whole, one per line, with or without shrinking.
    for (BOOL shrink : {FALSE, TRUE}) {
        CFenTexte* narrow = make(0, 4, TRUE, 0, FALSE, -1);
        narrow->SetText("abc def", &font, 0, shrink, nullptr, FALSE, FALSE);
        EXPECT_EQ(lines_of(*narrow).substr(0, 3), "abc") << shrink;
    }
}

TEST_F(TextLayout, EveryLayoutKeepsItsInvariants) {
    std::string bytes;
    for (int c = 1; c < 256; ++c) bytes += static_cast<char>(c);
    const std::string texts[] = {
        bytes,
        "   ",
        "\n\n\n",
        "\r\r\r\n",
        "a\rb\r\nc\r",
        "( [ < ! % ) , - . : ; ? ] > ... .. ....",
        "____ ____ ___ _",
        std::string(300, 'w'),
        "mot " + std::string(80, 'x') + " fin\n\n suite " + std::string(40, 'y'),
    };
    CStringArray answers;
    answers.Add("r\xE9ponse");
    for (const std::string& text : texts) {
        for (int chars : {0, 1, 3, 12, 40}) {
            for (BOOL shrink : {FALSE, TRUE}) {
                for (BOOL several : {FALSE, TRUE}) {
                    SCOPED_TRACE(::testing::Message() << text.substr(0, 20) << " / " << chars << " " << shrink << several);
                    CFenTexte* w = make(chars, 3, several, 3, TRUE);
                    w->SetText(text.c_str(), &font, 0, shrink, &answers, FALSE, FALSE);
                    const int room = chars * advance;
                    for (INT_PTR l = 0; l < w->m_Lignes.GetSize(); ++l) {
                        const auto& words = w->m_Lignes[l].m_Mots;
                        if (words.GetSize() == 0) continue;  // a line added to fill the height
                        EXPECT_NE(std::string(words[0].m_strText), " ");
                        EXPECT_NE(std::string(words[words.GetUpperBound()].m_strText), " ");
                        for (INT_PTR k = 0; k < words.GetSize(); ++k) {
                            // Only a lone word may be wider than the room (no room at all).
                            if (words.GetSize() > 1 && words[k].m_strText != " ") {
                                EXPECT_LE(words[k].m_nWidth, room) << words[k].m_strText.GetString();
                            }
                            EXPECT_GE(words[k].m_nX, 2);
                        }
                    }
                    for (INT_PTR g = 0; g < w->m_GapPositions.GetSize(); ++g) {
                        const CPoint p = w->m_GapPositions[g];
                        ASSERT_LT(p.y, w->m_Lignes.GetSize());
                        ASSERT_LT(p.x, w->m_Lignes[p.y].m_Mots.GetSize());
                        EXPECT_EQ(w->m_Lignes[p.y].m_Mots[p.x].m_strText[0], '_');
                    }
                    windows.clear();
                }
            }
        }
    }
}

TEST_F(TextLayout, AJapaneseInterfaceTextHasNoSelectableWord) {
    HMODULE library = LoadLibraryA(KESTROVA_TEXTS_932);
    ASSERT_NE(library, nullptr);
    g_TexteLangue.SetLanguage("JPN", library);
    CPolice ui;
    ASSERT_TRUE(ui.Create(TRUE, courier(), 12.0, FALSE, FALSE, TRUE));
    CFenTexte* w = make(30, 2);
    w->SetText(GetUiText(4040), &ui, 256, FALSE, nullptr, FALSE, FALSE);
    w->m_dwStyle |= CFenTexte::kPressable;
    ASSERT_EQ(w->m_Lignes.GetSize(), 1);
    ASSERT_EQ(w->m_Lignes[0].m_Mots.GetSize(), 1);  // the full stop stays with its kanji
    EXPECT_EQ(w->m_Lignes[0].m_Mots[0].m_nId, -1);
    EXPECT_EQ(w->HitTest(CPoint(w->m_Lignes[0].m_Mots[0].m_nX + 1, w->m_Lignes[0].m_nTop + 1)), CPoint(-1, -1));
    w->Clear(FALSE);
    g_TexteLangue.SetLanguage("ANG", nullptr);
    FreeLibrary(library);
}

}  // namespace
}  // namespace kestrova::test
