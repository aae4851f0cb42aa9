#pragma once
// The whole application framework, for code written against it.
#include "platform/afx/accelerators.h"
#include "platform/afx/app.h"
#include "platform/afx/control_bar.h"
#include "platform/afx/controls.h"
#include "platform/afx/dialog.h"
#include "platform/afx/dialog_manager.h"
#include "platform/afx/document.h"
#include "platform/afx/frame_wnd.h"
#include "platform/afx/help.h"
#include "platform/afx/menu_object.h"
#include "platform/afx/rich_edit.h"
#include "platform/afx/view.h"
#include "platform/afx/wide_window.h"
#include "platform/afx/win_thread.h"
#include "platform/afx/wnd.h"

// Left for later, with their places kept: printing (the print dialog and
// printer device contexts) with the drawing layer, which the rich-edit
// control's EM_FORMATRANGE already renders into; the help viewer, which
// installs itself as the help service of help.h.
