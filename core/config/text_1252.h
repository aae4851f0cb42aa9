#pragma once
// Case and accent folding of code-page-1252 text, byte by byte (codes are
// byte values 0-255).
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

int ToUpper1252(int c);
int ToLower1252(int c);
// The letter without its accent, in the same case; other codes unchanged.
int FoldAccent1252(int c);
// In place: accents folded first unless keepAccents; then mode 0 and 2
// lower-case everything, 1 keeps the first character and lower-cases the
// rest, 3 upper-cases everything, any other mode leaves the case alone.
void ChangeCase(CString& text, int mode, BOOL keepAccents);
