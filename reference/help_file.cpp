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

}  // namespace kestrova::reference
