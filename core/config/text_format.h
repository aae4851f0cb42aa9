#pragma once
// Formatting with texts that come from outside the program (the
// interface-language library, course files, "Configur.cfg"). Such a text is
// never handed to printf as a format: a stray "%s" in it would read an
// argument that is not there.
#include "platform/base/cstring.h"

// Longest text these functions build; longer results are cut (never in the
// middle of a double-byte character of the ANSI code page).
constexpr int kMaxFormattedText = 4096;

// The text with every '%' doubled, so that it can stand in a format string.
CString EscapePercent(const CString& text);

// An interface text whose conversions are written with '@' in place of '%'
// ("The settings of @s are missing."), with the argument put in for each
// "@s" (flags, width and precision written before the 's' are obeyed, as
// "@-10.3s"). "@@" gives one '@', as "%%" gives one '%' in a format; any
// other '@' and every '%' stay as they are. The argument is inserted as it
// is and never read as a format itself.
CString FormatAtText(const CString& text, const CString& argument);

// Cuts a text to kMaxFormattedText bytes.
void BoundFormattedText(CString& text);
