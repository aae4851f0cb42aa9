/* Constants for the .rc sources of the program and its language libraries
   (the resource compiler has no platform headers; C++ code takes the same
   names from the platform layer and never includes this file). */
#ifndef KESTROVA_RC_DEFS_H
#define KESTROVA_RC_DEFS_H

#include "platform/resources/language_ids.h"

/* Window and dialog styles. */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define DS_MODALFRAME 0x80L
#define DS_SETFONT 0x40L
#define DS_CENTER 0x0800L
#define DS_CONTROL 0x0400L
#define ES_AUTOHSCROLL 0x0080L
#define SS_LEFT 0x0000L
#define SS_BLACKFRAME 0x0007L
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define ES_NUMBER 0x2000L
#define LBS_NOTIFY 0x0001L
#define WS_VSCROLL 0x00200000L

/* Accelerator keys. */
#define VK_F1 0x70
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_PAUSE 0x13

/* Version resource. */
#define VS_FF_DEBUG 0x1L
#define VOS__WINDOWS32 0x4L
#define VFT_APP 0x1L
#define VFT_DLL 0x2L
#define VFT2_UNKNOWN 0x0L

/* Framework command and control ids the templates use. */
#define IDOK 1
#define IDCANCEL 2
#define ID_HELP 57670
#define ID_CONTEXT_HELP 57669

#endif
