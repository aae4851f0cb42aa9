#pragma once
// The language table: a three-letter language code to a row and a row to
// its code, GDI character set, reading direction and ANSI code page.
#include "platform/base/win_types.h"

struct LanguageRow {
    const char* name;
    const char* code;
    BYTE charset;
    DWORD leftToRight;
    WORD codePage;
};

constexpr int kLanguageCount = 66;
extern const LanguageRow TableLangues[kLanguageCount];

// The first row 1..65 whose code equals the first three characters of the
// text, without regard to case; 0 when none (row 0 is never matched).
int LanguageIndexFromCode(LPCSTR text);
// Rows above 65 answer with row 0 ("XXX", charset 0, left to right, 1252).
LPCSTR LanguageCodeFromIndex(BYTE row);
BYTE LanguageCharsetFromIndex(BYTE row);
WORD LanguageCodePageFromIndex(BYTE row);
DWORD LanguageIsLeftToRight(BYTE row);
