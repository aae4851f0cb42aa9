#pragma once
// Interface-language library sources (.rc): the sample's texts as a library
// made before this program's added texts holds them.
#include <string>
#include <string_view>

namespace kestrova::kit {

// The source with every string-table entry of an added text left out
// (core/config/added_texts.h); all else as it stands. Throws
// std::runtime_error for an entry that goes on past its line, which this
// reading could not leave out whole.
std::string without_added_texts(std::string_view source);

}  // namespace kestrova::kit
