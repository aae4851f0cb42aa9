#pragma once
// The exercise content records: what an exercise showed (its texts and
// choices as they stood in its exercise file), kept once per exercise in the
// tracking file. One record per exercise type, SuiviExo1 to SuiviExo11.
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

struct SuiviExo {
    virtual ~SuiviExo() = default;
    virtual CArchive& Store(CArchive& ar) const = 0;
    virtual CArchive& Load(CArchive& ar) = 0;

    // A new empty record of the type; NULL outside 1..11. The caller owns it.
    static SuiviExo* Create(int type);
};

// Types 6, 8, 10 and 11: nothing is stored.
struct SuiviExoEmpty : SuiviExo {
    CArchive& Store(CArchive& ar) const override { return ar; }
    CArchive& Load(CArchive& ar) override { return ar; }
};

// Association: left texts, right texts as shown, partner of each shown right.
struct SuiviExo1 : SuiviExo {
    std::vector<CString> m_left;
    std::vector<CString> m_right;
    std::vector<BYTE> m_partners;
    CArchive& Store(CArchive& ar) const override;
    CArchive& Load(CArchive& ar) override;
};

// Two string lists: ordering (PART, RECOPART) and label placing (TEXT, PART).
struct SuiviExoTwoLists : SuiviExo {
    std::vector<CString> m_first;
    std::vector<CString> m_second;
    CArchive& Store(CArchive& ar) const override;
    CArchive& Load(CArchive& ar) override;
};
struct SuiviExo2 : SuiviExoTwoLists {};
struct SuiviExo3 : SuiviExoTwoLists {};

// Hidden word: TITLE and TEXT.
struct SuiviExo4 : SuiviExo {
    CString m_title;
    CString m_text;
    CArchive& Store(CArchive& ar) const override;
    CArchive& Load(CArchive& ar) override;
};

// Dictation: the sentences.
struct SuiviExo5 : SuiviExo {
    std::vector<CString> m_sentences;
    CArchive& Store(CArchive& ar) const override;
    CArchive& Load(CArchive& ar) override;
};

struct SuiviExo6 : SuiviExoEmpty {};

// Gap filling: TEXT and the PART texts.
struct SuiviExo7 : SuiviExo {
    CString m_text;
    std::vector<CString> m_parts;
    CArchive& Store(CArchive& ar) const override;
    CArchive& Load(CArchive& ar) override;
};

struct SuiviExo8 : SuiviExoEmpty {};

// Picture and word: SRC, the DEST and COMMENT texts, the DIFFICULT values.
struct SuiviExo9 : SuiviExo {
    CString m_source;
    std::vector<CString> m_destinations;
    std::vector<CString> m_comments;
    std::vector<BYTE> m_difficult;
    CArchive& Store(CArchive& ar) const override;
    CArchive& Load(CArchive& ar) override;
};

struct SuiviExo10 : SuiviExoEmpty {};
struct SuiviExo11 : SuiviExoEmpty {};
