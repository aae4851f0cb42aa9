#pragma once
// Which course languages the system can show, and the double-byte text
// helper, both by what the system's text support offers.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// The window system's answers to GetSystemMetrics(SM_DBCSENABLED) and
// (SM_MIDEASTENABLED), which start-up hands over once it has asked them.
// Both are on until then: Arabic, Hebrew and the CJK languages all draw here.
void SetSystemTextSupport(BOOL dbcsEnabled, BOOL midEastEnabled);

// Arabic (row 2) and Hebrew (20) need right-to-left support; Chinese (9),
// Japanese (24) and Korean (25) double-byte support; every other row is
// supported.
BOOL IsLanguageSupported(BYTE languageRow);

// With double-byte support, a text ending in a lead byte of the system code
// page that has no trail byte after it gets a blank appended, so that no
// half character ends it.
void FixDbcsTrailingLeadByte(CString& text);
