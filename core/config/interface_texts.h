#pragma once
// Interface texts: every text the system shows, by number, from the string
// tables of the interface-language library ("ANG40.LAN", ...), in the code
// page of the interface language, with the line-break rules the text
// windows need for double-byte languages.
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// Sets of 16-bit character codes: the byte itself for a single-byte
// character, lead byte * 256 + trail byte for a double-byte one.
using CharCodeSet = std::set<WORD>;

// The loaded bytes of one resource as 16-bit units.
template <class T>
class Resource {
public:
    Resource() = default;
    virtual ~Resource() { Release(); }
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;

    // Forgets the resource; returns 0.
    virtual int Release();
    // Finds, loads and locks a resource of the module (null: the
    // application's resource module). FALSE, holding nothing, when it is
    // missing or cannot be locked.
    BOOL Load(LPCSTR name, LPCSTR type, HMODULE module);

    const T* GetData() const { return m_pData; }
    DWORD GetCount() const { return m_nCount; }

protected:
    void* m_hResource = nullptr;  // HRSRC
    HGLOBAL m_hLoaded = nullptr;
    const T* m_pData = nullptr;
    DWORD m_nCount = 0;  // bytes / sizeof(T)
};

extern template class Resource<unsigned short>;

class CTexteLangue {
public:
    // The language "ANG" with no library: every text is "?" until start-up
    // sets the library.
    CTexteLangue();

    // The language row of the code (the language table), then SetLanguageByIndex.
    void SetLanguage(CString languageCode, HMODULE module);
    // Module, row, charset, code page and flags from the language table; the
    // calling thread's ring restarts; the line sets of 932, 936 and 950, the
    // empty sets for every other code page.
    void SetLanguageByIndex(int row, HMODULE module);

    // Text `id` of block "#(id / 16 + 1)", entry id % 16. "?" and FALSE when
    // no library is set, the block is missing or an entry runs past it.
    // A text this program added (core/config/added_texts.h) that the
    // library lacks gives the text it stands in for, or "" and FALSE.
    BOOL GetText(UINT id, CString* out) const;

    // The character after the one at p: two bytes over a lead byte of a
    // double-byte language (never past a NUL), else one.
    const char* NextChar(const char* p) const;
    WORD GetCharCode(const char* p) const;
    BOOL IsDbcsLanguage() const;

    static const CharCodeSet& GetSeparatorSet();
    const CharCodeSet& GetNoLineEndSet() const;
    const CharCodeSet& GetNoLineStartSet() const;

    // The interface text naming the language of the code (4001 "FRA" ...),
    // "?" when no row of the language-id table has that code.
    CString* LanguageNameFromCode(CString* out, const CString& code) const;
    // The text id of the code's row, 0 when none.
    static int LanguageIdFromCode(CString code);
    static int LanguageIdFromName(CString code) { return LanguageIdFromCode(code); }
    // The code of the row with that text id, "???" when none.
    static CString* LanguageCodeFromId(CString* out, int id);
    static CString LanguageNameFromId(int id) { CString code; return *LanguageCodeFromId(&code, id); }

    HMODULE GetModule() const;
    BYTE GetLanguageRow() const;
    BYTE GetCharset() const;
    WORD GetCodePage() const;
    BOOL IsLeftToRight() const;

private:
    struct State {
        HMODULE module = nullptr;
        BYTE row = 0;
        BYTE charset = 0;
        WORD codePage = 1252;
        BYTE flags = 0;  // bit 0 left to right, bit 1 double-byte
        const CharCodeSet* noLineEnd = nullptr;
        const CharCodeSet* noLineStart = nullptr;
    };
    State state() const;
    static BOOL read_text(const State& s, UINT id, CString* out);

    // Held while a text is read, so that start-up may free the previous
    // library as soon as SetLanguage has returned.
    mutable std::mutex m_lock;
    State m_state;
};

// The one interface-text object.
extern CTexteLangue g_TexteLangue;

// Text `id` in the next of the calling thread's eight rotating buffers: the
// pointer stays valid until eight more calls on the same thread (copy a text
// that is kept). Each thread has its own ring, so a worker or the splash
// thread never overwrites a text the user-interface thread still uses.
LPCSTR GetUiText(UINT id);
// Text `id` into `out`; returns `out`.
CString& LoadUiText(CString& out, UINT id);

namespace kestrova {
// Test mode: noting the texts asked for that the library lacks ("?" or an
// empty entry) where a text belongs, each once while noting is on; the
// added texts' absence is provided for and not noted. Turning it off
// forgets what was noted. take_missing_texts gives those noted since the
// last call.
void note_missing_texts(bool on);
std::vector<UINT> take_missing_texts();
}  // namespace kestrova

// Text ids of the language names (the language-id table).
constexpr UINT kTextLanguageFirst = 4001;
// The name of the interface language itself ("English").
constexpr UINT kTextInterfaceLanguage = 4039;
