/*
 * Serves interface texts from the string tables of one library module, converted to the code page
 * of the current language row, and answers the character questions that line breaking needs.
 * SetLanguageByIndex builds a whole State and swaps it in under m_lock; the small accessors work
 * on a copy of it, while GetText keeps the lock for its entire read. GetUiText and LoadUiText go
 * through the shared g_TexteLangue. The module must stay loaded for as long as it is the one set.
 * Ids noted as missing have a lock of their own.
 */
#include "core/config/interface_texts.h"

#include <strings.h>

#include <array>
#include <atomic>
#include <set>
#include <vector>

#include "core/config/added_texts.h"
#include "core/config/language_table.h"
#include "platform/afx/app.h"
#include "platform/base/code_page.h"
#include "platform/resources/resource.h"

template <class T>
int Resource<T>::Release() {
    // A resource got by LoadResource belongs to its module, so there is nothing to free: only the
    // pointers are dropped. For the same reason m_pData is good no longer than the module stays
    // loaded.
    m_hResource = nullptr;
    m_hLoaded = nullptr;
    m_pData = nullptr;
    m_nCount = 0;
    return 0;
}

template <class T>
BOOL Resource<T>::Load(LPCSTR name, LPCSTR type, HMODULE module) {
    // Released first, so a failed load leaves the object empty instead of still showing the
    // previous block.
    Release();
    if (module == nullptr) module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (data == nullptr) return FALSE;
    m_hResource = found;
    m_hLoaded = loaded;
    m_pData = static_cast<const T*>(data);
    // Whole units only: 101 bytes of unsigned short count as 50, and the odd byte is never
    // reached.
    m_nCount = SizeofResource(module, found) / sizeof(T);
    return TRUE;
}

// The member bodies live in this file and the header declares this instantiation extern, so
// another element type needs its own line here to link.
template class Resource<unsigned short>;

namespace {

CharCodeSet codes(std::initializer_list<WORD> list) { return CharCodeSet(list); }

const CharCodeSet g_separators = codes({'_', ' ', '\t', '\r', ',', ';', '.', '?', '!', '"', '0', '1', '2', '3', '4',
                                        '5', '6', '7', '8', '9', '$', '#', '&', '`', '(', ')', '[', ']', '*', '+',
                                        '/', ':', '<', '>', '=', '\\', '|', '{', '}', '%', '\''});

// In the sets below a value above 0xFF is lead byte * 256 + trail byte, the form GetCharCode
// returns: 0x8165 is lead 0x81, trail 0x65. The "no_end" sets go to GetNoLineEndSet, the
// "no_start" sets to GetNoLineStartSet.
const CharCodeSet g_932_no_end = codes({0x24, 0x28, 0x5B, 0x5C, 0x7B, 0xA2, 0x8165, 0x8167, 0x8169, 0x816B, 0x816D,
                                        0x816F, 0x8171, 0x8173, 0x8175, 0x8177, 0x8179, 0x818F, 0x8190, 0x8192});
const CharCodeSet g_932_no_start = codes(
    {0x21,   0x25,   0x29,   0x2C,   0x2E,   0x3F,   0x5D,   0x7D,   0xA1,   0xA3,   0xA4,   0xA5,   0xA7,   0xA8,
     0xA9,   0xAA,   0xAB,   0xAC,   0xAD,   0xAE,   0xAF,   0xB0,   0xDE,   0xDF,   0x8141, 0x8142, 0x8143, 0x8144,
     0x8145, 0x8146, 0x8147, 0x8148, 0x8149, 0x814A, 0x814B, 0x8152, 0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166,
     0x8168, 0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x818B, 0x818C, 0x818D, 0x818E,
     0x8191, 0x8193, 0x81F1, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3, 0x82E5, 0x82EC, 0x8340,
     0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E, 0x8395, 0x8396});
const CharCodeSet g_936_no_end = codes({0x28,   0x5B,   0x7B,   0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6, 0xA1B8,
                                        0xA1BA, 0xA1BC, 0xA1BE, 0xA3A8, 0xA3AE, 0xA3B0, 0xA3B1, 0xA3B2, 0xA3B3,
                                        0xA3B4, 0xA3B5, 0xA3B6, 0xA3B7, 0xA3B8, 0xA3B9, 0xA3DB, 0xA3FB});
const CharCodeSet g_936_no_start = codes(
    {0x21,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,   0xA1A2, 0xA1A3, 0xA1A4, 0xA1A5, 0xA1A6, 0xA1A7,
     0xA1A8, 0xA1A9, 0xA1AA, 0xA1AB, 0xA1AC, 0xA1AD, 0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1BF,
     0xA1C3, 0xA3A1, 0xA3A2, 0xA3A7, 0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DD, 0xA3E0, 0xA3FC, 0xA3FD});
const CharCodeSet g_950_no_end = codes({0x28,   0x5B,   0x7B,   0xA15D, 0xA15F, 0xA161, 0xA163, 0xA165, 0xA167,
                                        0xA169, 0xA16B, 0xA16D, 0xA16F, 0xA171, 0xA173, 0xA175, 0xA177, 0xA179,
                                        0xA17B, 0xA17D, 0xA1A1, 0xA1A3, 0xA1A5, 0xA1A7, 0xA1A9, 0xA1AB});
const CharCodeSet g_950_no_start = codes(
    {0x21,   0x29,   0x2C,   0x2E,   0x3A,   0x3B,   0x3F,   0x5D,   0x7D,   0xA141, 0xA142, 0xA143, 0xA144, 0xA145, 0xA146,
     0xA147, 0xA148, 0xA149, 0xA14A, 0xA14B, 0xA14C, 0xA14D, 0xA14E, 0xA14F, 0xA150, 0xA151, 0xA152, 0xA153, 0xA154, 0xA155,
     0xA156, 0xA157, 0xA158, 0xA159, 0xA15A, 0xA15B, 0xA15C, 0xA15E, 0xA160, 0xA162, 0xA164, 0xA166, 0xA168, 0xA16A, 0xA16C,
     0xA16E, 0xA170, 0xA172, 0xA174, 0xA176, 0xA178, 0xA17A, 0xA17C, 0xA17E, 0xA1A2, 0xA1A4, 0xA1A6, 0xA1A8, 0xA1AA, 0xA1AC});
// Stand for the code pages without rules, so the State's set pointers are not null once a language
// is set and the getters can dereference them unchecked.
const CharCodeSet g_empty_no_end;
const CharCodeSet g_empty_no_start;

// Ties the text id of a language's name to its row in TableLangues. The rows are plain numbers, so
// they must follow any reordering of that table.
struct LanguageId {
    UINT textId;
    BYTE row;
};
// Language rows: FRA 17, ANG 14, ALL 18, ESP 33, ITA 23, AME 15, DUT 13,
// DAN 12, JPN 24, HUN 21, HEB 20, ARA 2, KOR 25.
constexpr LanguageId kLanguageIds[] = {{4001, 17}, {4002, 14}, {4003, 18}, {4004, 33}, {4005, 23},
                                       {4006, 15}, {4007, 13}, {4008, 12}, {4009, 24}, {4012, 21},
                                       {4011, 20}, {4010, 2},  {4013, 25}};

bool is_dbcs_code_page(WORD cp) {
    return cp == 874 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 1361;
}

// "next" is the slot handed out last, not the free one: GetUiText advances before it writes.
struct Ring {
    std::array<CString, 8> slots;
    unsigned next = 0;
};
thread_local Ring t_ring;

// Test mode's record of the texts asked for that the library lacks.
std::atomic<bool> g_noteMissing{false};
std::mutex g_missingLock;
std::set<UINT> g_noted;        // each id once
// Taking the texts empties this list but not g_noted, so an id already taken is not reported again
// until noting has been turned off.
std::vector<UINT> g_untaken;  // noted, not yet taken

// The flag is tested before the lock, so outside test mode a lacking text costs one atomic read.
void note_missing(UINT id) {
    if (!g_noteMissing) return;
    std::lock_guard lock(g_missingLock);
    if (g_noted.insert(id).second) g_untaken.push_back(id);
}

}  // namespace

CTexteLangue g_TexteLangue;

CTexteLangue::CTexteLangue() { SetLanguage("ANG", nullptr); }

// An unknown code leads to row 0 (code page 1252), and the module is set all the same.
void CTexteLangue::SetLanguage(CString languageCode, HMODULE module) {
    SetLanguageByIndex(LanguageIndexFromCode(languageCode), module);
}

void CTexteLangue::SetLanguageByIndex(int row, HMODULE module) {
    // Checked before narrowing to a byte; otherwise row 270 would wrap round to 14 and pass for a
    // real language.
    const BYTE r = static_cast<BYTE>(row >= 0 && row < kLanguageCount ? row : 0);
    State s;
    s.module = module;
    s.row = r;
    s.charset = LanguageCharsetFromIndex(r);
    s.codePage = LanguageCodePageFromIndex(r);
    // Row 24 (932, left to right) gives 3, row 14 (1252, left to right) gives 1, row 2 (1256,
    // right to left) gives 0.
    s.flags = static_cast<BYTE>((LanguageIsLeftToRight(r) ? 1 : 0) | (is_dbcs_code_page(s.codePage) ? 2 : 0));
    switch (s.codePage) {
        case 932: s.noLineEnd = &g_932_no_end, s.noLineStart = &g_932_no_start; break;
        case 936: s.noLineEnd = &g_936_no_end, s.noLineStart = &g_936_no_start; break;
        case 950: s.noLineEnd = &g_950_no_end, s.noLineStart = &g_950_no_start; break;
        default: s.noLineEnd = &g_empty_no_end, s.noLineStart = &g_empty_no_start; break;
    }
    {
        // Only the finished State is copied under the lock, so a reader gets the old language or
        // the new one, never a module of one with the code page of the other.
        std::lock_guard lock(m_lock);
        m_state = s;
    }
    t_ring.next = 0;
    // The program's pictures that carry words (the box buttons' faces) come
    // in the interface language's variant, as its texts do.
    if (this == &g_TexteLangue) kestrova::set_resource_language(kestrova::module_language(module));
}

// Returns a copy, so a caller's flags and code page belong together even if another thread changes
// the language meanwhile.
CTexteLangue::State CTexteLangue::state() const {
    std::lock_guard lock(m_lock);
    return m_state;
}

BOOL CTexteLangue::GetText(UINT id, CString* out) const {
    // The mutex is not recursive: nothing called from here may use state() or an accessor built on
    // it. That is why read_text is static and gets the State as a parameter.
    std::lock_guard lock(m_lock);
    CString text;
    BOOL ok = read_text(m_state, id, &text);
    // A library lacks a text when its block is missing or its entry empty (a
    // resource compiler writes an id left out of a block as an empty entry).
    // An added text the library lacks leaves its place as it is without it:
    // empty, or showing the text it stands in for, read as any other.
    UINT standIn = 0;
    if ((!ok || text.IsEmpty()) && IsAddedText(id, &standIn)) {
        if (standIn == 0) {
            if (out) out->Empty();
            return FALSE;
        }
        id = standIn;
        ok = read_text(m_state, id, &text);
    }
    // A present but empty entry is noted as well, yet the caller still gets TRUE and "".
    if (!ok || text.IsEmpty()) note_missing(id);
    if (out) *out = ok ? text : CString("?");
    return ok;
}

BOOL CTexteLangue::read_text(const State& s, UINT id, CString* out) {
    if (s.module == nullptr) return FALSE;
    Resource<unsigned short> block;
    CString name;
    // Blocks hold 16 texts and are numbered from 1: id 4039 is in block "#253" (4039 / 16 = 252)
    // as entry 7.
    name.Format("#%u", id / 16 + 1);
    if (!block.Load(name, RT_STRING, s.module)) return FALSE;
    const unsigned short* p = block.GetData();
    DWORD left = block.GetCount();
    // Entries are a length followed by that many UTF-16 units, with no index, so those before the
    // wanted one must be walked over. "left" counts the units remaining and is checked before each
    // read or skip.
    for (UINT entry = 0;; ++entry) {
        if (left == 0) return FALSE;
        const DWORD length = *p++;
        --left;
        if (length > left) return FALSE;
        if (entry == id % 16) {
            // Handled apart because WideCharToMultiByte fails on a length of 0, which would turn
            // an empty entry into a missing one.
            if (length == 0) {
                out->Empty();
                return TRUE;
            }
            // The language table's code pages need at most two bytes per UTF-16 unit. Entries
            // carry no closing NUL, so the length is passed explicitly and the result is built
            // from n bytes.
            std::vector<char> bytes(2 * length + 1);
            const int n = WideCharToMultiByte(s.codePage, 0, reinterpret_cast<LPCWSTR>(p), static_cast<int>(length),
                                              bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr);
            if (n <= 0) return FALSE;
            *out = CString(bytes.data(), n);
            return TRUE;
        }
        p += length;
        left -= length;
    }
}

// p must stand at the start of a character; from a trail byte the step could go wrong.
const char* CTexteLangue::NextChar(const char* p) const {
    if (p == nullptr || *p == '\0') return p;
    const State s = state();
    if ((s.flags & 2) && IsDBCSLeadByteEx(s.codePage, static_cast<BYTE>(*p)) && p[1] != '\0') return p + 2;
    return p + 1;
}

WORD CTexteLangue::GetCharCode(const char* p) const {
    if (p == nullptr) return 0;
    const State s = state();
    const BYTE lead = static_cast<BYTE>(*p);
    // In code page 932 the bytes 0x81 0x41 give 0x8141, a member of g_932_no_start. A lead byte
    // right before the NUL counts as a single byte.
    if ((s.flags & 2) && IsDBCSLeadByteEx(s.codePage, lead) && p[1] != '\0')
        return static_cast<WORD>(lead * 256 + static_cast<BYTE>(p[1]));
    return lead;
}

BOOL CTexteLangue::IsDbcsLanguage() const { return (state().flags & 2) ? TRUE : FALSE; }

const CharCodeSet& CTexteLangue::GetSeparatorSet() { return g_separators; }
// The sets live as long as the program, so the reference stays usable after a language change but
// still describes the language at the time of the call.
const CharCodeSet& CTexteLangue::GetNoLineEndSet() const { return *state().noLineEnd; }
const CharCodeSet& CTexteLangue::GetNoLineStartSet() const { return *state().noLineStart; }

// The name comes from the library now set, so it is in the interface language, not in the language
// named.
CString* CTexteLangue::LanguageNameFromCode(CString* out, const CString& code) const {
    const int id = LanguageIdFromCode(code);
    if (id == 0)
        *out = "?";
    else
        GetText(static_cast<UINT>(id), out);
    return out;
}

int CTexteLangue::LanguageIdFromCode(CString code) {
    // The whole code must match, unlike in LanguageIndexFromCode, which looks at three characters:
    // "FRAX" finds row 17 there but gives 0 here.
    for (const LanguageId& l : kLanguageIds)
        if (strcasecmp(code, LanguageCodeFromIndex(l.row)) == 0) return static_cast<int>(l.textId);
    return 0;
}

CString* CTexteLangue::LanguageCodeFromId(CString* out, int id) {
    for (const LanguageId& l : kLanguageIds) {
        if (static_cast<int>(l.textId) == id) {
            *out = LanguageCodeFromIndex(l.row);
            return out;
        }
    }
    *out = "???";
    return out;
}

HMODULE CTexteLangue::GetModule() const { return state().module; }
BYTE CTexteLangue::GetLanguageRow() const { return state().row; }
BYTE CTexteLangue::GetCharset() const { return state().charset; }
WORD CTexteLangue::GetCodePage() const { return state().codePage; }
BOOL CTexteLangue::IsLeftToRight() const { return (state().flags & 1) ? TRUE : FALSE; }

LPCSTR GetUiText(UINT id) {
    Ring& ring = t_ring;
    // Wraps from slot 7 to slot 0. GetText's result can be dropped because it fills the slot on
    // failure too, with "?" or "".
    ring.next = (ring.next + 1) % ring.slots.size();
    CString& slot = ring.slots[ring.next];
    g_TexteLangue.GetText(id, &slot);
    return slot;
}

CString& LoadUiText(CString& out, UINT id) {
    g_TexteLangue.GetText(id, &out);
    return out;
}

namespace kestrova {

void note_missing_texts(bool on) {
    // Switched off before the lists are cleared. Turning it on again while it is already on keeps
    // what has been noted.
    g_noteMissing = on;
    if (on) return;
    std::lock_guard lock(g_missingLock);
    g_noted.clear();
    g_untaken.clear();
}

std::vector<UINT> take_missing_texts() {
    std::lock_guard lock(g_missingLock);
    std::vector<UINT> ids;
    ids.swap(g_untaken);
    return ids;
}

}  // namespace kestrova
