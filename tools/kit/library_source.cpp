#include "tools/kit/library_source.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "core/config/added_texts.h"

namespace kestrova::kit {
namespace {

// The id of a string-table entry line (blanks, a number, blanks, a quoted
// text), 0 for any other line.
unsigned long entry_id(std::string_view line) {
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string_view::npos || !std::isdigit(static_cast<unsigned char>(line[i]))) return 0;
    unsigned long id = 0;
    for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) id = id * 10 + (line[i] - '0');
    const size_t quote = line.find_first_not_of(" \t", i);
    return quote != i && quote != std::string_view::npos && line[quote] == '"' ? id : 0;
}

}  // namespace

std::string without_added_texts(std::string_view source) {
    std::string out;
    out.reserve(source.size());
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        end = end == std::string_view::npos ? source.size() : end + 1;
        const std::string_view line = source.substr(start, end - start);
        const unsigned long id = entry_id(line);
        if (id != 0 && id <= 0xFFFF && IsAddedText(static_cast<UINT>(id))) {
            // A quote inside a text is written twice, so a whole entry holds
            // an even number of them.
            if (std::count(line.begin(), line.end(), '"') % 2 != 0)
                throw std::runtime_error("the text " + std::to_string(id) + " goes on past its line");
        } else {
            out.append(line);
        }
        start = end;
    }
    return out;
}

}  // namespace kestrova::kit
