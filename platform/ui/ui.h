#pragma once
// The whole window system, for code that speaks to it as to Windows.
#include "platform/ui/cursor.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/hooks.h"
#include "platform/ui/input.h"
#include "platform/ui/menu.h"
#include "platform/ui/message.h"
#include "platform/ui/paint.h"
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"
