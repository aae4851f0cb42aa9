#pragma once
// The language table again with each row's Windows language id, and the row
// of the user's own language: its code names the localized rich-edit
// library.
#include "platform/base/win_types.h"

struct LanguageIdRow {
    const char* name;
    const char* code;
    BYTE charset;
    BYTE leftToRight;
    WORD codePage;
    WORD langId;  // 0 where the row has none
};

constexpr int kLanguageIdCount = 66;
extern const LanguageIdRow TableLanguesLangId[kLanguageIdCount];

// The row of GetUserDefaultLangID: the first whose id equals it, else the
// first with the same primary language (low 10 bits), else row 0.
int GetUserLanguageIndex();
// The same for a given id.
int LanguageIndexFromLangId(LANGID id);
