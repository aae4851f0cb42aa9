/*
 * Maps a Windows language id to a row of a fixed table that gives a language's code, charset,
 * reading direction and code page. The user's default id goes through the same search as an id
 * passed in, and the result is an index into the table, not a language id. The search runs from
 * the top, so row order decides between rows that share an id or a primary language.
 */
#include "reference/user_language_table.h"

#include "platform/resources/resource.h"
#include "platform/resources/user_language.h"

// The rows follow the course language table's, but for row 37 (URP, right to
// left) and row 38's code page (1258).
const LanguageIdRow TableLanguesLangId[kLanguageIdCount] = {
    {"Undefined", "XXX", 0, 1, 1252, 0x0000},
    {"Albanian", "ALB", 238, 1, 1250, 0x001C},
    {"Arabic", "ARA", 178, 0, 1256, 0x0001},
    {"Bahasa", "BAH", 0, 1, 1252, 0x0000},
    {"Belgian", "BEL", 0, 1, 1252, 0x0000},
    {"Brazilian", "BRA", 0, 1, 1252, 0x0416},
    {"Bulgarian", "BUL", 204, 1, 1250, 0x0002},
    {"Castilan", "CAS", 0, 1, 1252, 0x0000},
    {"Catalan", "CAT", 0, 1, 1252, 0x0003},
    {"Chinese", "CHI", 136, 1, 936, 0x0004},
    {"Croato", "CRO", 238, 1, 1250, 0x001A},
    {"Czech", "CZE", 238, 1, 1250, 0x0005},
    {"Danish", "DAN", 0, 1, 1252, 0x0006},
    {"Dutch", "DUT", 0, 1, 1252, 0x0013},
    {"EnglishUK", "ANG", 0, 1, 1252, 0x0009},
    {"EnglishUS", "AME", 0, 1, 1252, 0x0409},
    {"Finnish", "FIN", 0, 1, 1252, 0x000B},
    {"French", "FRA", 0, 1, 1252, 0x000C},
    {"German", "ALL", 0, 1, 1252, 0x0007},
    {"Greek", "GRE", 161, 1, 1253, 0x0008},
    {"Hebrew", "HEB", 177, 0, 1255, 0x000D},
    {"Hungarian", "HUN", 238, 1, 1250, 0x000E},
    {"Icelandic", "ICE", 0, 1, 1252, 0x000F},
    {"Italian", "ITA", 0, 1, 1252, 0x0010},
    {"Japanese", "JPN", 128, 1, 932, 0x0011},
    {"Korean", "KOR", 129, 1, 949, 0x0412},
    {"Norwegian", "NOR", 0, 1, 1252, 0x0014},
    {"Polish", "POL", 238, 1, 1250, 0x0015},
    {"Portugese", "POR", 0, 1, 1252, 0x0016},
    {"Rhaeto", "RHA", 0, 1, 1252, 0x0000},
    {"Romanian", "ROM", 238, 1, 1250, 0x0018},
    {"Russian", "RUS", 204, 1, 1251, 0x0019},
    {"Slovak", "SLO", 238, 1, 1250, 0x001B},
    {"Spanish", "ESP", 0, 1, 1252, 0x000A},
    {"Swedish", "SWE", 0, 1, 1252, 0x001D},
    {"Thai", "THA", 222, 1, 874, 0x001E},
    {"Turkish", "TUR", 162, 1, 1254, 0x001F},
    {"Urdu (Pakistan)", "URP", 0, 0, 1252, 0x000C},
    {"Vietnamese", "VIE", 163, 1, 1258, 0x002A},
    {"ChineseSimp", "CHS", 134, 1, 936, 0x0804},
    {"ChineseTrad", "CHT", 136, 1, 950, 0x0404},
    {"Estonian", "EST", 186, 1, 1257, 0x0025},
    {"PinYin", "PIN", 134, 1, 936, 0x0804},
    {"Kana", "KAN", 128, 1, 932, 0x0011},
    {"Afrikaans", "AFR", 0, 1, 1252, 0x0036},
    {"Basque", "BAS", 0, 1, 1252, 0x002D},
    {"Byelorussian", "BYE", 204, 1, 1251, 0x0023},
    {"Faeroese", "FAE", 238, 1, 1250, 0x0038},
    {"Farsi", "FAR", 178, 0, 1256, 0x0029},
    {"Indonesian", "IND", 0, 1, 1252, 0x0021},
    {"Latvian", "LAT", 186, 1, 1257, 0x0026},
    {"Lithuanian", "LIT", 186, 1, 1257, 0x0027},
    {"Serbian (Latin)", "SBL", 238, 1, 1250, 0x081A},
    {"Serbian (Cyril)", "SBC", 204, 1, 1251, 0x0C1A},
    {"Slovenian", "SLV", 238, 1, 1250, 0x0024},
    {"Ukrainian", "UKR", 204, 1, 1251, 0x0022},
    {"Romaji", "RMJ", 0, 1, 1252, 0x000C},
    {"Azeri (Latin)", "AZL", 162, 1, 1254, 0x000C},
    {"Azeri (Cyrillic)", "AZC", 204, 1, 1251, 0x000C},
    {"Kazak", "KAZ", 204, 1, 1251, 0x000C},
    {"Macedonian", "MAS", 204, 1, 1251, 0x000C},
    {"Malay (Malaysia)", "MAM", 0, 1, 1252, 0x000C},
    {"Swahili", "SWA", 0, 1, 1252, 0x000C},
    {"Tatar", "TAT", 204, 1, 1251, 0x000C},
    {"Uzbek (Latin)", "UZL", 162, 1, 1254, 0x000C},
    {"Uzbek (Cyrillic)", "UZC", 204, 1, 1251, 0x000C},
};

// The result is an index from 0 to 65, so it can subscript the table without a check. Id 0 gives
// row 0, the first of the rows whose id is 0.
int LanguageIndexFromLangId(LANGID id) {
    // The whole table is tried for an exact id before any looser match: 0x0409 must reach row 15
    // (AME), though row 14 (ANG, 0x0009) has the same primary language and stands earlier.
    for (int i = 0; i < kLanguageIdCount; ++i)
        if (TableLanguesLangId[i].langId == id) return i;
    // Drops the sublanguage on both sides: 0x040C equals no row's id, but its primary language
    // 0x0C is that of row 17 (FRA), which comes before the later rows holding 0x000C.
    for (int i = 0; i < kLanguageIdCount; ++i)
        if (PRIMARYLANGID(TableLanguesLangId[i].langId) == PRIMARYLANGID(id)) return i;
    // Reached when no row has the primary language, as with 0x0439.
    return 0;
}

// Asks Windows at each call and keeps nothing; a default of 0x0407 gives row 18, code ALL.
int GetUserLanguageIndex() { return LanguageIndexFromLangId(GetUserDefaultLangID()); }
