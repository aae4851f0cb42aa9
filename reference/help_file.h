#pragma once
// The program's help file ("<code>.HLP"), a text format of our own in code
// page 1252:
//   KESTROVA HELP 1                first line
//   #<context> <title>             starts a topic; context a number,
//                                  "contents" or "helponhelp"
//   keywords: a; b                 the topic's keywords
//   > <context> <text>             a jump to another topic
//   other lines                    text; blank lines end paragraphs
// At most 4 MiB; lines are cut at 4096 bytes.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::reference {

inline constexpr std::size_t kHelpMaxBytes = 4u << 20;
inline constexpr std::size_t kHelpMaxLine = 4096;

struct HelpJump {
    std::string context;
    std::string text;
};

// A paragraph is text or a jump.
struct HelpParagraph {
    std::string text;
    std::optional<HelpJump> jump;
};

struct HelpTopic {
    std::string context;  // "1605", "contents", "helponhelp"
    std::string title;
    std::vector<std::string> keywords;
    std::vector<HelpParagraph> paragraphs;
};

class HelpFile {
public:
    // The topics of the bytes; false (no topics) for a missing header or
    // data above the size limit.
    bool Parse(std::string_view bytes);
    const HelpTopic* Find(std::string_view context) const;
    const std::vector<HelpTopic>& topics() const { return m_topics; }
    // Every keyword with the context of the first topic that names it, in
    // the order of first appearance.
    std::vector<std::pair<std::string, std::string>> Keywords() const;

private:
    std::vector<HelpTopic> m_topics;
};

// The keywords (code page 1252) in the order of an index: letters and
// digits compared first, without accents, case or punctuation (é with e,
// œ as oe, "s'entraîner" among the "se..."), then the unaccented before the
// accented, then lower case before upper. The order English and French
// both keep.
void SortAsIndex(std::vector<std::pair<std::string, std::string>>& keywords);
// The word as an index compares it first: letters and digits, lower case,
// without accents. A typed prefix is looked up in the same form.
std::string IndexLetters(std::string_view word);

}  // namespace kestrova::reference
