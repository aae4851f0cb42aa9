/*
 * Stops the build when these types differ in size from their Win32 counterparts.
 */
#include "platform/base/win_types.h"

static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(WORD) == 2);
static_assert(sizeof(RECT) == 16 && sizeof(POINT) == 8 && sizeof(GUID) == 16);
