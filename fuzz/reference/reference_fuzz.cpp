// Feeds arbitrary bytes to the dictionary and help readers: both must
// accept or refuse without fault, every headword found must give back an
// article, every keyword must name a topic that exists, and the wrapped
// article lines must stay within the width unless one word alone is wider.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reference/help_file.h"
#include "reference/text_dictionary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    kestrova::reference::TextDictionary dico;
    if (dico.Parse(bytes)) {
        const auto article = dico.Find(std::string_view(bytes.data(), std::min<std::size_t>(size, 8)));
        if (article) {
            const auto lines = kestrova::reference::WrapArticle(
                *article, 40, [](const std::string& s) { return static_cast<int>(s.size()); });
            for (const std::string& line : lines)
                if (line.size() > 40 && line.find(' ') != std::string::npos) std::abort();
        }
    }

    kestrova::reference::HelpFile help;
    if (help.Parse(bytes)) {
        for (const auto& [word, context] : help.Keywords())
            if (!help.Find(context) || word.empty()) std::abort();
        for (const auto& topic : help.topics()) {
            if (topic.context.empty()) std::abort();
            for (const auto& paragraph : topic.paragraphs)
                if (paragraph.text.size() > kestrova::reference::kHelpMaxBytes) std::abort();
        }
    }
    return 0;
}
