#pragma once
// The text dictionary: the data file of the built-in dictionary module
// "TXTDICO.DLL". Lines "headword<TAB>article" in code page 1252; in the
// article "\n" is a line break and "\\" a backslash. Lookup ignores case.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kestrova::reference {

inline constexpr std::size_t kDictionaryMaxBytes = 16u << 20;
inline constexpr std::size_t kDictionaryMaxLine = 64u << 10;

class TextDictionary {
public:
    // Replaces the entries with those of the bytes; false (and no entries)
    // when the data is larger than the limit or holds no entry. Lines longer
    // than the line limit, and lines without a tab, are skipped.
    bool Parse(std::string_view bytes);
    // The article of the headword (case ignored), unescaped; none when absent.
    std::optional<std::string> Find(std::string_view headword) const;
    std::size_t size() const { return m_entries.size(); }

private:
    std::unordered_map<std::string, std::string> m_entries;  // lower-cased headword -> raw article
};

// The article's lines: each "\n" forces a break; within a paragraph words
// are wrapped at blanks so that each line's measured width stays within the
// width (a word wider than the width stands alone on its line).
std::vector<std::string> WrapArticle(const std::string& article, int width,
                                     const std::function<int(const std::string&)>& measure);

// Makes "TXTDICO.DLL" loadable with its four operations.
void RegisterTextDictionaryModule();

}  // namespace kestrova::reference
