#pragma once
// The interface texts this program shows beyond those every interface-
// language library holds: the names written beside buttons and on the task
// bar, the sample screens' own exercise instructions, a label of its own
// for the dialogues' voice switch, and why the name box refuses a name. A
// library made before them lacks them, so each is optional: where the
// library has none, its place shows what it shows without it (nothing, or
// the text the place held before).
// The interface texts ask here for every text they read; no screen decides
// it for itself.
#include "platform/base/win_types.h"

// Whether `id` is one of the added texts. For one, *standIn (when given)
// is the text shown in its place when the library lacks it, 0 for nothing.
bool IsAddedText(UINT id, UINT* standIn = nullptr);
