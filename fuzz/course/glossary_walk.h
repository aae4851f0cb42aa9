#pragma once
// What the two glossary targets share: the queries of every form and link
// of a loaded glossary.
#include <cstddef>
#include <string>

#include "core/config/context.h"
#include "core/course/glossary.h"

namespace kestrova::fuzz {

inline size_t walk_forms_and_links(const CGlossaire& g, const std::string& context_text) {
    size_t sink = 0;
    for (int f = -1; f <= static_cast<int>(g.m_forms.size()); ++f)
        sink += g.GetFormeNeutreText(f).GetLength() + g.GetFormeNeutreForms(f).GetLength();
    for (const CLienContexte& link : g.m_links) {
        CContexte place(link.code);
        place.SetText(context_text.c_str());
        int index = 0;
        sink += g.FindWordOfContext(link.code) + g.FindFormOfContext(link.code);
        sink += g.IsWordAvailable(&place, &index) + g.IsFormAvailable(&place, &index);
        place.SetGlossaryIndex(link.word);
        sink += g.IsWordAvailable(&place, &index) + g.IsFormAvailable(&place, &index);
    }
    return sink;
}

}  // namespace kestrova::fuzz
