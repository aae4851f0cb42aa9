#pragma once
// The user's language as a Windows language id, worked out from the POSIX
// locale: the first of $LC_ALL, $LC_MESSAGES and $LANG that is set and not
// empty names it.
#include <string_view>

#include "platform/base/win_types.h"

namespace kestrova {

// The language id of one locale name ("fr_CA.UTF-8", "sr_RS@latin", "de"):
// a known language and territory give that pair's id; a language alone, or
// with a territory the table does not hold, its primary id with the default
// sub-language; "C", "POSIX", an empty or unknown name 0 (neutral).
LANGID lang_id_from_locale(std::string_view locale);

}  // namespace kestrova

LANGID GetUserDefaultLangID();
