#include "reference/help_file.h"

#include <algorithm>
#include <unordered_set>

namespace kestrova::reference {

namespace {

constexpr std::string_view kHeader = "KESTROVA HELP 1";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Splits "<first> <rest>" at the first blank.
std::pair<std::string, std::string> split_first(std::string_view s) {
    s = trim(s);
    const std::size_t blank = s.find_first_of(" \t");
    if (blank == std::string_view::npos) return {std::string(s), std::string()};
    return {std::string(s.substr(0, blank)), std::string(trim(s.substr(blank + 1)))};
}

}  // namespace

bool HelpFile::Parse(std::string_view bytes) {
    m_topics.clear();
    if (bytes.size() > kHelpMaxBytes) return false;
    std::size_t pos = 0;
    bool first = true;
    HelpTopic* topic = nullptr;
    std::string paragraph;
    auto end_paragraph = [&] {
        if (topic && !paragraph.empty()) topic->paragraphs.push_back({paragraph, std::nullopt});
        paragraph.clear();
    };
    while (pos < bytes.size()) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, std::min(end - pos, kHelpMaxLine));
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (first) {
            if (trim(line) != kHeader) return false;
            first = false;
            continue;
        }
        const std::string_view t = trim(line);
        if (!t.empty() && t.front() == '#') {
            end_paragraph();
            auto [context, title] = split_first(t.substr(1));
            if (context.empty()) continue;
            m_topics.push_back({context, title, {}, {}});
            topic = &m_topics.back();
            continue;
        }
        if (!topic) continue;
        if (t.empty()) {
            end_paragraph();
        } else if (t.starts_with("keywords:")) {
            std::string_view rest = t.substr(9);
            while (!rest.empty()) {
                const std::size_t semi = rest.find(';');
                const std::string_view word = trim(rest.substr(0, semi));
                if (!word.empty()) topic->keywords.emplace_back(word);
                if (semi == std::string_view::npos) break;
                rest.remove_prefix(semi + 1);
            }
        } else if (t.front() == '>') {
            end_paragraph();
            auto [context, text] = split_first(t.substr(1));
            if (!context.empty()) topic->paragraphs.push_back({text, HelpJump{context, text}});
        } else {
            if (!paragraph.empty()) paragraph += ' ';
            paragraph += t;
        }
    }
    end_paragraph();
    return !first;
}

const HelpTopic* HelpFile::Find(std::string_view context) const {
    for (const HelpTopic& topic : m_topics)
        if (topic.context == context) return &topic;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> HelpFile::Keywords() const {
    std::vector<std::pair<std::string, std::string>> out;
    // The words seen so far, viewed in the topics (which stay as they are
    // while the list is made): one look-up per keyword.
    std::unordered_set<std::string_view> seen;
    for (const HelpTopic& topic : m_topics)
        for (const std::string& word : topic.keywords)
            if (seen.insert(word).second) out.emplace_back(word, topic.context);
    return out;
}

namespace {

// A code page 1252 byte as an index reads it: its letters (lower case,
// without accent; none for punctuation and blanks) and its accent's rank
// (0 for none). Ligatures and ß read as their two letters.
struct IndexByte {
    const char* letters;
    unsigned char accent;
};

IndexByte ReadByte(unsigned char b) {
    static const char* const kSingle[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
                                          "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
    static const char* const kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (b >= 'a' && b <= 'z') return {kSingle[b - 'a'], 0};
    if (b >= 'A' && b <= 'Z') return {kSingle[b - 'A'], 0};
    if (b >= '0' && b <= '9') return {kDigits[b - '0'], 0};
    if (b < 0x80) return {"", 0};
    switch (b) {
    case 0x8A: case 0x9A: return {"s", 6};     // š
    case 0x8E: case 0x9E: return {"z", 6};     // ž
    case 0x8C: case 0x9C: return {"oe", 7};    // œ
    case 0x9F: case 0xFF: return {"y", 5};     // ÿ
    case 0xC6: case 0xE6: return {"ae", 7};    // æ
    case 0xC7: case 0xE7: return {"c", 6};     // ç
    case 0xD0: case 0xF0: return {"d", 6};     // ð
    case 0xD1: case 0xF1: return {"n", 4};     // ñ
    case 0xD8: case 0xF8: return {"o", 6};     // ø
    case 0xDE: case 0xFE: return {"th", 7};    // þ
    case 0xDF: return {"ss", 7};               // ß
    default: break;
    }
    if (b >= 0xC0) {
        // The vowels with accents, capitals (0xC0-0xDD) and small ones
        // (0x20 above) alike; an accent's rank: acute, grave, circumflex,
        // tilde, diaeresis, ring (é before è, as French orders them).
        const unsigned char capital = b >= 0xE0 ? b - 0x20 : b;
        static constexpr struct {
            unsigned char from;
            const char* letter;
            unsigned char ranks[6];
        } kVowels[] = {{0xC0, "a", {2, 1, 3, 4, 5, 6}}, {0xC8, "e", {2, 1, 3, 5}}, {0xCC, "i", {2, 1, 3, 5}},
                       {0xD2, "o", {2, 1, 3, 4, 5}},    {0xD9, "u", {2, 1, 3, 5}}, {0xDD, "y", {1}}};
        for (const auto& v : kVowels)
            for (unsigned char i = 0; i < 6 && v.ranks[i]; ++i)
                if (capital == v.from + i) return {v.letter, v.ranks[i]};
    }
    return {"", 0};
}

bool IsCapital(unsigned char b) {
    return (b >= 'A' && b <= 'Z') || b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9F ||
           (b >= 0xC0 && b <= 0xDE && b != 0xD7);
}

// The three levels an index compares, one after the other.
struct IndexKey {
    std::string letters;
    std::string accents;  // one rank per letter read
    std::string capitals; // one flag per letter read
};

IndexKey KeyOf(std::string_view word) {
    IndexKey key;
    for (const char c : word) {
        const auto b = static_cast<unsigned char>(c);
        const IndexByte read = ReadByte(b);
        for (const char* l = read.letters; *l; ++l) {
            key.letters += *l;
            key.accents += static_cast<char>(read.accent);
            key.capitals += IsCapital(b) ? '\1' : '\0';
        }
    }
    return key;
}

}  // namespace

std::string IndexLetters(std::string_view word) { return KeyOf(word).letters; }

void SortAsIndex(std::vector<std::pair<std::string, std::string>>& keywords) {
    std::vector<std::pair<IndexKey, std::size_t>> keys;
    keys.reserve(keywords.size());
    for (std::size_t i = 0; i < keywords.size(); ++i) keys.emplace_back(KeyOf(keywords[i].first), i);
    // Equal at every level (two spellings of one word with other
    // punctuation): the file's order, then the bytes, decide.
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first.letters != b.first.letters) return a.first.letters < b.first.letters;
        if (a.first.accents != b.first.accents) return a.first.accents < b.first.accents;
        return a.first.capitals < b.first.capitals;
    });
    std::vector<std::pair<std::string, std::string>> sorted;
    sorted.reserve(keywords.size());
    for (const auto& [key, at] : keys) sorted.push_back(std::move(keywords[at]));
    keywords = std::move(sorted);
}

}  // namespace kestrova::reference
