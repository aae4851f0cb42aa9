/*
 * Provides a dictionary module that reads a tab-separated text file and turns an article into a
 * metafile. ChargerDico fills the one shared dictionary, PreparerPolice notes the font, Traduire
 * looks a word up, wraps its article to a width and records the lines, and GetInfoMetafile reports
 * the figures of the last Traduire. The four share one locked state, so a caller sets the font
 * before translating and reads the figures afterwards. They are reached by name through the
 * registered module.
 */
#include "reference/text_dictionary.h"

#include <mutex>

#include "core/config/text_1252.h"
#include "platform/gdi/afx_dc.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/gdi/gdi.h"
#include "platform/fs/file.h"
#include "platform/resources/library.h"

namespace kestrova::reference {

namespace {

// Headwords are folded both when stored and when looked up, which makes the search ignore case.
// The unsigned cast keeps bytes above 127 from turning negative.
std::string fold(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(ToLower1252(static_cast<unsigned char>(c)));
    return out;
}

// Each pair is consumed whole, so two backslashes followed by n give one backslash and an n, not a
// line break. Any other backslash, also one at the very end, stays as it is.
std::string unescape(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            if (raw[i + 1] == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (raw[i + 1] == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += raw[i];
    }
    return out;
}

}  // namespace

// The old entries go first, so a failed parse leaves an empty dictionary. A line is headword, tab,
// article; lines that are too long, have no tab or start with one are skipped without failing the
// file.
bool TextDictionary::Parse(std::string_view bytes) {
    m_entries.clear();
    if (bytes.size() > kDictionaryMaxBytes) return false;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kDictionaryMaxLine) continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        // The first of equal headwords wins: emplace keeps the earlier one.
        m_entries.emplace(fold(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    }
    return !m_entries.empty();
}

std::optional<std::string> TextDictionary::Find(std::string_view headword) const {
    const auto it = m_entries.find(fold(headword));
    if (it == m_entries.end()) return std::nullopt;
    return unescape(it->second);
}

std::vector<std::string> WrapArticle(const std::string& article, int width,
                                     const std::function<int(const std::string&)>& measure) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= article.size()) {
        std::size_t stop = article.find('\n', start);
        if (stop == std::string::npos) stop = article.size();
        const std::string paragraph = article.substr(start, stop - start);
        std::string line;
        std::size_t i = 0;
        bool any = false;
        while (i < paragraph.size()) {
            while (i < paragraph.size() && paragraph[i] == ' ') ++i;
            if (i >= paragraph.size()) break;
            std::size_t j = paragraph.find(' ', i);
            if (j == std::string::npos) j = paragraph.size();
            const std::string word = paragraph.substr(i, j - i);
            i = j;
            // The whole candidate line is measured, not the sum of its words. At one unit per
            // character and width 10, "aa bbb cccccc" breaks after "aa bbb", since adding the last
            // word makes 13. A word wider than the column gets a line of its own and is not split.
            const std::string candidate = line.empty() ? word : line + " " + word;
            if (line.empty() || measure(candidate) <= width) {
                line = candidate;
            } else {
                lines.push_back(line);
                line = word;
            }
            any = true;
        }
        // Blank lines inside an article are kept, but a final line break adds none: "a", break,
        // break, "b" gives three lines, while "a" and a break give one. An empty article gives no
        // lines.
        if (any || stop < article.size()) lines.push_back(line);
        if (stop >= article.size()) break;
        start = stop + 1;
    }
    return lines;
}

namespace {

// The module's state: one dictionary, the font of the next article and the
// figures of the last one. The reference screens call the module from the
// user-interface thread; the lock only guards against a stray second caller.
struct ModuleState {
    std::mutex lock;
    TextDictionary dictionary;
    LOGFONTA font{};
    bool hasFont = false;
    int width = 0, height = 0, lines = 0, lineHeight = 0;
};
ModuleState& state() {
    static ModuleState s;
    return s;
}

bool ChargerDico(const CString& path) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    const ULONGLONG length = file.GetLength();
    if (length > kDictionaryMaxBytes) return false;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // Up to here a failure leaves the earlier dictionary in place; from Parse on it is gone.
    if (length > 0 && file.Read(bytes.data(), static_cast<UINT>(length)) != length) return false;
    ModuleState& s = state();
    std::lock_guard guard(s.lock);
    return s.dictionary.Parse(bytes);
}

void PreparerPolice(const CFont& font) {
    ModuleState& s = state();
    std::lock_guard guard(s.lock);
    // The font's description is copied, not its handle, so the caller may change or delete the
    // font afterwards.
    s.hasFont = font.GetSafeHandle() && font.GetObject(sizeof(LOGFONTA), &s.font) > 0;
}

HMETAFILE Traduire(const CString& word, const CDC& dc, int width) {
    ModuleState& s = state();
    std::lock_guard guard(s.lock);
    // The figures are cleared before the lookup, so an unknown word reports zero lines and not
    // those of the previous article.
    s.width = s.height = s.lines = s.lineHeight = 0;
    const std::optional<std::string> article = s.dictionary.Find(std::string_view(word.GetString(), word.GetLength()));
    if (!article) return nullptr;
    HDC measuring = dc.GetSafeHdc();
    HDC own = nullptr;
    if (!measuring) measuring = own = CreateCompatibleDC(nullptr);
    HFONT font = s.hasFont ? CreateFontIndirectA(&s.font) : nullptr;
    HGDIOBJ previous = font ? SelectObject(measuring, font) : nullptr;
    TEXTMETRICA metrics{};
    GetTextMetricsA(measuring, &metrics);
    const int lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    const std::vector<std::string> lines = WrapArticle(*article, width, [&](const std::string& text) {
        SIZE size{};
        GetTextExtentPoint32A(measuring, text.c_str(), static_cast<int>(text.size()), &size);
        return static_cast<int>(size.cx);
    });
    // The font must be out of the measuring DC before it is deleted, and a DC passed in goes back
    // as it came.
    if (previous) SelectObject(measuring, previous);
    if (own) DeleteDC(own);
    HDC recorder = CreateMetaFileA(nullptr);
    if (!recorder) {
        if (font) DeleteObject(font);
        return nullptr;
    }
    // Recording uses the font the lines were measured with; otherwise they could run past the
    // width.
    if (font) SelectObject(recorder, font);
    SetBkMode(recorder, TRANSPARENT);
    for (std::size_t i = 0; i < lines.size(); ++i)
        TextOutA(recorder, 0, static_cast<int>(i) * lineHeight, lines[i].c_str(), static_cast<int>(lines[i].size()));
    // The metafile passes to the caller, who frees it with DeleteMetaFile as CVueDico does.
    HMETAFILE metafile = CloseMetaFile(recorder);
    if (font) DeleteObject(font);
    s.width = width;
    s.lines = static_cast<int>(lines.size());
    s.lineHeight = lineHeight;
    s.height = s.lines * lineHeight;
    if (!metafile) s.lines = 0;
    return metafile;
}

// Each pointer may be null when the caller does not want that figure.
void GetInfoMetafile(int* width, int* height, int* lines, int* lineHeight) {
    ModuleState& s = state();
    std::lock_guard guard(s.lock);
    if (width) *width = s.width;
    if (height) *height = s.height;
    if (lines) *lines = s.lines;
    if (lineHeight) *lineHeight = s.lineHeight;
}

}  // namespace

void RegisterTextDictionaryModule() {
    // The casts to FARPROC drop the signatures, so a changed parameter list must also be changed
    // in the pointer types used by the callers; the compiler will not notice a mismatch.
    register_builtin_module("TXTDICO.DLL",
                            {{"ChargerDico", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&ChargerDico))},
                             {"PreparerPolice", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&PreparerPolice))},
                             {"Traduire", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&Traduire))},
                             {"GetInfoMetafile", reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&GetInfoMetafile))}});
}

}  // namespace kestrova::reference
