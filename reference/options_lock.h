#pragma once
// Whether the options pages are locked: the course configuration fixes the
// options, or the profile asks for it (PRO "IsFixOptions"). While locked a
// page leaves only its volume slider usable.
#include "platform/base/win_types.h"

BOOL IsOptionsLocked();
