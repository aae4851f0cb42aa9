/*
 * Holds the fixed language table and looks it up both ways. LanguageIndexFromCode searches the
 * codes for a row number; the accessors read one field of a row through row_or_undefined. Row 0 is
 * the shared answer for unknown codes and for rows out of range, so callers need no error path.
 * The data is constant and can be read from any thread without a lock.
 */
#include "core/config/language_table.h"

#include <strings.h>

// A row's position is its number, and kLanguageIds in interface_texts.cpp stores such numbers, so
// add new rows at the end and raise kLanguageCount with them. With fewer rows than the count, the
// rest would be zero-filled and the search would compare against a null code.
const LanguageRow TableLangues[kLanguageCount] = {
    {"Undefined", "XXX", 0, 1, 1252},        {"Albanian", "ALB", 238, 1, 1250},
    {"Arabic", "ARA", 178, 0, 1256},         {"Bahasa", "BAH", 0, 1, 1252},
    {"Belgian", "BEL", 0, 1, 1252},          {"Brazilian", "BRA", 0, 1, 1252},
    {"Bulgarian", "BUL", 204, 1, 1250},      {"Castilan", "CAS", 0, 1, 1252},
    {"Catalan", "CAT", 0, 1, 1252},          {"Chinese", "CHI", 136, 1, 936},
    {"Croato", "CRO", 238, 1, 1250},         {"Czech", "CZE", 238, 1, 1250},
    {"Danish", "DAN", 0, 1, 1252},           {"Dutch", "DUT", 0, 1, 1252},
    {"EnglishUK", "ANG", 0, 1, 1252},        {"EnglishUS", "AME", 0, 1, 1252},
    {"Finnish", "FIN", 0, 1, 1252},          {"French", "FRA", 0, 1, 1252},
    {"German", "ALL", 0, 1, 1252},           {"Greek", "GRE", 161, 1, 1253},
    {"Hebrew", "HEB", 177, 0, 1255},         {"Hungarian", "HUN", 238, 1, 1250},
    {"Icelandic", "ICE", 0, 1, 1252},        {"Italian", "ITA", 0, 1, 1252},
    {"Japanese", "JPN", 128, 1, 932},        {"Korean", "KOR", 129, 1, 949},
    {"Norwegian", "NOR", 0, 1, 1252},        {"Polish", "POL", 238, 1, 1250},
    {"Portugese", "POR", 0, 1, 1252},        {"Rhaeto", "RHA", 0, 1, 1252},
    {"Romanian", "ROM", 238, 1, 1250},       {"Russian", "RUS", 204, 1, 1251},
    {"Slovak", "SLO", 238, 1, 1250},         {"Spanish", "ESP", 0, 1, 1252},
    {"Swedish", "SWE", 0, 1, 1252},          {"Thai", "THA", 222, 1, 874},
    {"Turkish", "TUR", 162, 1, 1254},        {"Urdu", "URD", 0, 1, 1252},
    {"Vietnamese", "VIE", 163, 1, 1252},     {"ChineseSimp", "CHS", 134, 1, 936},
    {"ChineseTrad", "CHT", 136, 1, 950},     {"Estonian", "EST", 186, 1, 1257},
    {"PinYin", "PIN", 134, 1, 936},          {"Kana", "KAN", 128, 1, 932},
    {"Afrikaans", "AFR", 0, 1, 1252},        {"Basque", "BAS", 0, 1, 1252},
    {"Byelorussian", "BYE", 204, 1, 1251},   {"Faeroese", "FAE", 238, 1, 1250},
    {"Farsi", "FAR", 178, 0, 1256},          {"Indonesian", "IND", 0, 1, 1252},
    {"Latvian", "LAT", 186, 1, 1257},        {"Lithuanian", "LIT", 186, 1, 1257},
    {"Serbian (Latin)", "SBL", 238, 1, 1250}, {"Serbian (Cyril)", "SBC", 204, 1, 1251},
    {"Slovenian", "SLV", 238, 1, 1250},      {"Ukrainian", "UKR", 204, 1, 1251},
    {"Romaji", "RMJ", 0, 1, 1252},           {"Azeri (Latin)", "AZL", 162, 1, 1254},
    {"Azeri (Cyrillic)", "AZC", 204, 1, 1251}, {"Kazak", "KAZ", 204, 1, 1251},
    {"Macedonian", "MAS", 204, 1, 1251},     {"Malay (Malaysia)", "MAM", 0, 1, 1252},
    {"Swahili", "SWA", 0, 1, 1252},          {"Tatar", "TAT", 204, 1, 1251},
    {"Uzbek (Latin)", "UZL", 162, 1, 1254},  {"Uzbek (Cyrillic)", "UZC", 204, 1, 1251},
};

namespace {

// Refers into the static table, so the code pointers handed out stay valid for the whole run.
const LanguageRow& row_or_undefined(BYTE row) { return TableLangues[row < kLanguageCount ? row : 0]; }

}  // namespace

int LanguageIndexFromCode(LPCSTR text) {
    if (text == nullptr) return 0;
    for (int row = 1; row < kLanguageCount; ++row) {
        // The comparison covers three characters and stops at a NUL: "ang40.lan" gives row 14,
        // while "FR" or an empty text matches nothing and ends at 0.
        if (strncasecmp(text, TableLangues[row].code, 3) == 0) return row;
    }
    return 0;
}

LPCSTR LanguageCodeFromIndex(BYTE row) { return row_or_undefined(row).code; }
BYTE LanguageCharsetFromIndex(BYTE row) { return row_or_undefined(row).charset; }
WORD LanguageCodePageFromIndex(BYTE row) { return row_or_undefined(row).codePage; }
// Gives the table's own 1 or 0; SetLanguageByIndex turns it into bit 0 of its flags.
DWORD LanguageIsLeftToRight(BYTE row) { return row_or_undefined(row).leftToRight; }
