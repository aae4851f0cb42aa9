#pragma once
// How names compare on the Windows media courses come from: without regard
// to case (ASCII and the letters of code page 1252), and with the wildcard
// rules of FindFirstFile.
#include <string>
#include <string_view>

namespace kestrova::fs {

// The name as code points with ASCII and code-page-1252 letters in lower
// case, for equality tests. A byte that is not UTF-8 stays a distinct value,
// so such names still compare byte for byte.
std::u32string fold_name(std::string_view utf8);

// Whether two UTF-8 names are the same name on Windows.
bool same_name(std::string_view a, std::string_view b);

// Whether a pattern holds '*' or '?'.
bool has_wildcards(std::string_view pattern);

// FindFirstFile's matching of a UTF-8 name against a UTF-8 pattern: '*' any
// run, '?' one character (or none at the end of the name or before a dot),
// a dot before wildcards or at the end of the pattern also matches the end
// of the name, "*.*" every name, all without regard to case.
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace kestrova::fs
