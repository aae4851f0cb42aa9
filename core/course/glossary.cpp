/*
 * Turns a course folder's glossary files into arrays of fixed-size records and answers lookups on
 * them by place code, word index or text. Load has to succeed first: it picks the glossary name,
 * sets the file paths the other methods read, and fills the arrays through DecodeRecords. The
 * availability checks then resolve a context to a word or form, trying its link before its own
 * index and a text search. Texts are cut from the text file on demand, or from the in-memory
 * buffer when one is loaded. Sounds go through the installed host as byte ranges of one shared
 * sound file.
 */
#include "core/course/glossary.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file.h"
#include "platform/base/host_slot.h"

// Load sets both paths from the course folder; the sound, context-data and availability methods
// read them from here.
CString g_GlossarySoundFile;
CString g_GlossaryContextFile;
CGlossaire g_Glossaire;

namespace {

kestrova::HostSlot<kestrova::GlossarySoundHost> g_glossary_sound_host;

// Record files larger than this are not glossaries (word indexes are 16 bits).
constexpr DWORD kMaxRecordFile = 16u << 20;


// True means the file was opened and read, even when it is empty. A file above kMaxRecordFile
// gives just its first 16 MB. On a read error `out` may hold partial data, so callers use it only
// after true.
bool read_whole(const CString& path, std::vector<BYTE>& out) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    try {
        const DWORD length = std::min(file.GetLength(), kMaxRecordFile);
        out.resize(length);
        const UINT got = length == 0 ? 0 : file.Read(out.data(), length);
        // A read can return fewer bytes than asked; without this the tail would be zeros decoded
        // as records.
        out.resize(got);
        file.Close();
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        file.Abort();
        return false;
    }
    return true;
}

// The records of a file's bytes; a remainder shorter than a record is ignored.
template <class T, size_t Size, class Decode>
void decode_records(const std::vector<BYTE>& bytes, std::vector<T>& out, Decode decode) {
    out.clear();
    // The test is on the record's end, so a decoder never reads past the bytes: 60 bytes of
    // 28-byte records give two, at 0 and 28, and the 4 left over are dropped.
    for (size_t at = 0; at + Size <= bytes.size(); at += Size) out.push_back(decode(&bytes[at]));
}

// Fields are read at fixed little-endian offsets rather than by copying the struct, so compiler
// padding and host byte order do not matter.
CLienContexte decode_link(const BYTE* p) { return {kestrova::load_le32(p), kestrova::load_le16(p + 4), kestrova::load_le16(p + 6)}; }
CMot decode_word(const BYTE* p) {
    CMot m;
    m.textOffset = kestrova::load_le32(p);
    m.textLength = kestrova::load_le16(p + 4);
    m.unused1 = kestrova::load_le16(p + 6);
    m.soundStart = kestrova::load_le32(p + 8);
    m.soundEnd = kestrova::load_le32(p + 12);
    m.timingStart = kestrova::load_le16(p + 16);
    m.timingChar = p[18];
    m.unused2 = p[19];
    m.contextOffset = kestrova::load_le32(p + 20);
    m.contextLength = kestrova::load_le16(p + 24);
    m.unused3 = kestrova::load_le16(p + 26);
    return m;
}
CFormeNeutre decode_form(const BYTE* p) {
    CFormeNeutre f;
    std::copy(p, p + 8, f.unused1);
    f.textOffset = kestrova::load_le32(p + 8);
    f.textLength = kestrova::load_le16(p + 12);
    f.unused2 = kestrova::load_le16(p + 14);
    f.word = kestrova::load_le16(p + 16);
    f.unused3 = kestrova::load_le16(p + 18);
    return f;
}
CLettre decode_letter(const BYTE* p) { return {kestrova::load_le16(p), kestrova::load_le16(p + 2)}; }

// Reads [offset, offset + length) of a file, clipped to the file.
CString read_range(const CString& path, DWORD offset, DWORD length) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return CString();
    CString text;
    try {
        const DWORD size = file.GetLength();
        if (offset < size) {
            // The test above keeps this subtraction from wrapping. With a size of 100, offset 90
            // and length 20, n is 10.
            const DWORD n = std::min(length, size - offset);
            file.Seek(static_cast<LONG>(offset), CFile::begin);
            std::vector<char> bytes(n);
            const UINT got = n == 0 ? 0 : file.Read(bytes.data(), n);
            // The explicit length keeps embedded NULs, which GetFormeNeutreForms needs as
            // separators.
            text = CString(bytes.data(), static_cast<int>(got));
        }
        file.Close();
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        file.Abort();
    }
    return text;
}

CString plain_apostrophes(CString text) {
    text.Replace('\x92', '\'');
    return text;
}

}  // namespace

namespace kestrova {
GlossarySoundHost& GetGlossarySoundHost() { return g_glossary_sound_host.get(); }
void SetGlossarySoundHost(GlossarySoundHost* host) { g_glossary_sound_host.set(host); }
}  // namespace kestrova

void CGlossaire::Clear() {
    m_links.clear();
    m_words.clear();
    m_forms.clear();
    m_letters.clear();
    m_strFolder.Empty();
    m_strName.Empty();
    // State 0 makes the next Load read the files again, even for the same folder and name.
    m_state = 0;
    m_courseCharset = 0;
}

int CGlossaire::Load(const CString& folder, CString name, DWORD courseCharset) {
    const CString g = folder + "Glossary\\";
    // The fallback comes before the already-loaded test, so a language without a text file is
    // compared, and later remembered, as "Default".
    if (!FileExists(g + name + ".txt")) name = "Default";
    if (!FileExists(g + name + ".txt")) {
        Clear();
        return 0;
    }
    if (m_state != 0 && folder.CompareNoCase(m_strFolder) == 0 && name.CompareNoCase(m_strName) == 0) return 1;

    m_strTextPath = g + name + ".txt";
    g_GlossarySoundFile = g + "Tout.wav";
    g_GlossaryContextFile = g + "Tout.ctx";
    m_strFolder = folder;
    m_strName = name;
    m_courseCharset = courseCharset;
    GlossaryRecordFiles files;
    // All four record files are required. One that cannot be read, or a word file without a full
    // record, empties the glossary rather than leaving arrays from different sets.
    if (!read_whole(g + name + ".wrd", files.links) || !read_whole(g + name + ".mot", files.words) ||
        !read_whole(g + name + ".sup", files.forms) || !read_whole(g + name + ".idx", files.letters) ||
        !DecodeRecords(files)) {
        Clear();
        return 0;
    }
    // Set last, because a nonzero state is what lets a later Load return early.
    m_state = name.CompareNoCase("Default") == 0 ? 1 : 2;
    return 1;
}

// Each size given here must match the offsets its decoder reads. Links, forms and letters may be
// empty; words may not.
BOOL CGlossaire::DecodeRecords(const GlossaryRecordFiles& files) {
    decode_records<CLienContexte, 8>(files.links, m_links, decode_link);
    decode_records<CMot, 28>(files.words, m_words, decode_word);
    decode_records<CFormeNeutre, 20>(files.forms, m_forms, decode_form);
    decode_records<CLettre, 4>(files.letters, m_letters, decode_letter);
    return m_words.empty() ? FALSE : TRUE;
}

// The binary search relies on m_links being sorted by code; with duplicates the first one wins.
// Codes below 256 are never looked up. The pointer goes into m_links and is valid only until that
// vector changes.
const CLienContexte* CGlossaire::FindLink(DWORD code) const {
    if (code < 256) return nullptr;
    const auto it = std::lower_bound(m_links.begin(), m_links.end(), code,
                                     [](const CLienContexte& l, DWORD c) { return l.code < c; });
    return it != m_links.end() && it->code == code ? &*it : nullptr;
}

int CGlossaire::FindWordOfContext(DWORD code) const {
    const CLienContexte* link = FindLink(code);
    return link != nullptr && ValidWord(link->word) ? link->word : -1;
}

int CGlossaire::FindFormOfContext(DWORD code) const {
    const CLienContexte* link = FindLink(code);
    // 0xFFFF is tested separately because ValidForm would accept it in an array of more than 65535
    // forms.
    return link != nullptr && link->form != 0xFFFF && ValidForm(link->form) ? link->form : -1;
}

int CGlossaire::GetLetterOfWord(int word) const {
    if (!ValidWord(word) || m_letters.empty() || word < m_letters[0].firstWord) return -1;
    int found = -1;
    // The last letter starting at or before the word wins. With first words 0, 12, 12 and 30, word
    // 15 gives index 2: of two letters with the same start, the later is taken.
    for (size_t i = 0; i < m_letters.size(); ++i)
        if (m_letters[i].firstWord <= word) found = static_cast<int>(i);
    return found;
}

CString CGlossaire::GetWordText(DWORD offset, DWORD length, const CString& textPath,
                                const std::vector<BYTE>* buffer) const {
    if (buffer == nullptr) return read_range(textPath, offset, length);
    if (offset >= buffer->size()) return CString();
    const size_t n = std::min<size_t>(length, buffer->size() - offset);
    return CString(reinterpret_cast<const char*>(buffer->data() + offset), static_cast<int>(n));
}

void CGlossaire::LoadTextBuffer() {
    auto buffer = std::make_unique<std::vector<BYTE>>();
    // When the read fails, the buffer held so far stays as it was.
    if (read_whole(m_strTextPath, *buffer)) m_textBuffer = std::move(buffer);
}

CString CGlossaire::GetMotText(int word) const { return MotText(word, m_textBuffer.get()); }

// The result may point into `local`, so the caller must keep that vector alive and unchanged while
// using it.
const std::vector<BYTE>* CGlossaire::SearchBuffer(std::vector<BYTE>& local) const {
    if (m_textBuffer) return m_textBuffer.get();
    return read_whole(m_strTextPath, local) ? &local : nullptr;
}

CString CGlossaire::MotText(int word, const std::vector<BYTE>* buffer) const {
    if (!ValidWord(word)) return CString();
    const CMot& m = m_words[static_cast<size_t>(word)];
    CString text = GetWordText(m.textOffset, m.textLength, m_strTextPath, buffer);
    // The headword ends at the first brace, and trimming has to follow the cut: "go {verb}"
    // becomes "go " and then "go".
    const int brace = text.Find('{');
    if (brace >= 0) text = text.Left(brace);
    text.TrimRight(' ');
    return text;
}

CString CGlossaire::GetFormeNeutreText(int form) const {
    return ValidForm(form) ? GetMotText(m_forms[static_cast<size_t>(form)].word) : CString();
}

CString CGlossaire::GetFormeNeutreForms(int form) const {
    if (!ValidForm(form)) return CString();
    const CFormeNeutre& f = m_forms[static_cast<size_t>(form)];
    const CString text = GetWordText(f.textOffset, f.textLength, m_strTextPath, m_textBuffer.get());
    const CString separator = m_strName.CompareNoCase("CHT") == 0 ? CString("\xA1\x41") : CString(", ");
    CString joined;
    int start = 0;
    while (start < text.GetLength()) {
        int end = text.Find('\0', start);
        if (end < 0) end = text.GetLength();
        // Empty pieces are skipped, so doubled or trailing NULs add no separator: "a", NUL, NUL,
        // "b" gives "a, b".
        if (end > start) {
            if (!joined.IsEmpty()) joined += separator;
            joined += text.Mid(start, end - start);
        }
        start = end + 1;
    }
    return joined;
}

// Confirms that a linked word fits the context's text. A context without text accepts the link as
// it is.
BOOL CGlossaire::Matches(int word, const CContexte* context) const {
    const CString wanted = context->GetText();
    if (wanted.IsEmpty()) return TRUE;
    CString own = GetMotText(word);
    CString other = wanted;
    // Only charset 0 gets this replacement, since in a double-byte charset 0x92 can be half of a
    // character.
    if (m_courseCharset == 0) {
        own = plain_apostrophes(own);
        other = plain_apostrophes(other);
    }
    if (own == other) return TRUE;
    // For exercise types 2 and 3 it is enough that the headword occurs somewhere within the
    // context's text.
    const bool labelled = context->IsExercise() && (context->GetExerciseType() == 2 || context->GetExerciseType() == 3);
    return labelled && wanted.Find(GetMotText(word)) >= 0;
}

// A linear search ignoring case; the first match wins. With a null buffer every word costs a file
// read, so callers pass SearchBuffer's result.
int CGlossaire::FindWordByText(const CString& text, const std::vector<BYTE>* buffer) const {
    for (size_t i = 0; i < m_words.size(); ++i)
        if (MotText(static_cast<int>(i), buffer).CompareNoCase(text) == 0) return static_cast<int>(i);
    return -1;
}

BOOL CGlossaire::HasSound(int word) const {
    // This order also guarantees that soundEnd - soundStart, used by the two sound methods, does
    // not wrap.
    return ValidWord(word) && m_words[static_cast<size_t>(word)].soundEnd > m_words[static_cast<size_t>(word)].soundStart;
}

BOOL CGlossaire::IsWordAvailable(const CContexte* context, int* wordOut) const {
    int word = -1;
    if (context != nullptr) {
        const int linked = FindWordOfContext(context->GetCode());
        if (linked >= 0 && Matches(linked, context))
            word = linked;
        else if (context->GetGlossaryIndex() >= 0)
            word = context->GetGlossaryIndex();
        else {
            std::vector<BYTE> local;
            word = FindWordByText(context->GetText(), SearchBuffer(local));
        }
    }
    // The word found is reported even when the result is FALSE, for instance for a word without
    // sound.
    if (wordOut != nullptr) *wordOut = word;
    // HasSound must come first: it rejects -1 and other bad indexes before m_words is indexed
    // below.
    return HasSound(word) && FileExists(g_GlossarySoundFile) && FileExists(g_GlossaryContextFile) &&
           m_words[static_cast<size_t>(word)].contextLength != 0;
}

BOOL CGlossaire::IsFormAvailable(const CContexte* context, int* formOut) const {
    int form = -1;
    if (formOut != nullptr) *formOut = -1;
    if (context == nullptr) return FALSE;
    const CLienContexte* link = FindLink(context->GetCode());
    if (link != nullptr && link->form == 0xFFFF) return FALSE;  // a word without a form
    bool done = false;
    if (link != nullptr && ValidWord(link->word) && Matches(link->word, context)) {
        // Taken unchecked from the record; the return statement tests its range before indexing.
        form = link->form;
        done = true;
    }
    int word = context->GetGlossaryIndex();
    // A context with its own word index takes the first form whose headword is that word.
    if (!done && word >= 0) {
        for (size_t i = 0; i < m_forms.size() && !done; ++i)
            if (m_forms[i].word == word) {
                form = static_cast<int>(i);
                done = true;
            }
    }
    if (!done && word < 0) {
        const CString text = context->GetText();
        // The text file is read once for the whole search, not once a form.
        std::vector<BYTE> local;
        const std::vector<BYTE>* buffer = SearchBuffer(local);
        // Exact matches get a full pass before case is ignored, so for "polish" an earlier
        // "Polish" does not win over a later "polish".
        for (int pass = 0; pass < 2 && !done; ++pass)
            for (size_t i = 0; i < m_forms.size() && !done; ++i) {
                const CString head = MotText(m_forms[i].word, buffer);
                if (pass == 0 ? head == text : head.CompareNoCase(text) == 0) {
                    form = static_cast<int>(i);
                    done = true;
                }
            }
        if (!done) word = FindWordByText(text, buffer);
        if (!done && word < 0) return FALSE;
    }
    if (!done) {
        // Among the word's links, the form with the shortest headword.
        int shortest = -1;
        bool first = true;
        for (const CLienContexte& l : m_links) {
            if (l.word != word) continue;
            const int length = l.form == 0xFFFF ? 0 : GetFormeNeutreText(l.form).GetLength();
            // `first` lets the first link in, as no length is below -1. Ties keep the earlier
            // link: lengths 7, 4, 4 choose the second. A link without a form counts as 0, so it
            // beats longer headwords and leaves form at -1.
            if (first || length < shortest) {
                shortest = length;
                form = l.form == 0xFFFF ? -1 : l.form;
                first = false;
            }
        }
    }
    if (formOut != nullptr) *formOut = form;
    return ValidForm(form) && m_forms[static_cast<size_t>(form)].textLength != 0 && FileExists(m_strTextPath);
}

int CGlossaire::ReadContextText(int word, char* buffer) const {
    CFile file;
    // Opened only to learn whether the file can be read, so that the size query also returns 0
    // when it cannot.
    if (!file.Open(g_GlossaryContextFile, CFile::modeRead | CFile::shareDenyWrite)) return 0;
    file.Abort();
    if (!ValidWord(word)) return 0;
    const CMot& m = m_words[static_cast<size_t>(word)];
    // The extra byte is for the NUL: a contextLength of 40 asks for 41. The later call may return
    // less than 40 if the file ends early.
    if (buffer == nullptr) return m.contextLength + 1;
    const CString data = read_range(g_GlossaryContextFile, m.contextOffset, m.contextLength);
    std::copy(data.view().begin(), data.view().end(), buffer);
    buffer[data.GetLength()] = '\0';
    return data.GetLength();
}

CSon* CGlossaire::CreateWordSound(int word) const {
    if (!HasSound(word)) return nullptr;
    const CMot& m = m_words[static_cast<size_t>(word)];
    // The host takes a start and a length, not an end: bytes 1000 to 5000 are passed as 1000 and
    // 4000.
    return kestrova::GetGlossarySoundHost().CreateRangeSound(g_GlossarySoundFile, m.soundStart, m.soundEnd - m.soundStart);
}

int CGlossaire::PlayWord(int word) const {
    if (!HasSound(word)) return 0;
    const CMot& m = m_words[static_cast<size_t>(word)];
    // Speeds 1 and 2 force a playback rate; other values pass 0, which keeps the file's own.
    const int rate = g_Parametres.Speed == 1 ? 18000 : g_Parametres.Speed == 2 ? 15000 : 0;
    kestrova::GetGlossarySoundHost().PlayRange(g_GlossarySoundFile, m.soundStart, m.soundEnd - m.soundStart, rate);
    // 1 means the range was handed to the host; the default host plays nothing, yet the result is
    // the same.
    return 1;
}
