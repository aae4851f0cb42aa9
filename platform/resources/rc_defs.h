/* Constants for the .rc sources of the program and its language libraries
   (the resource compiler has no platform headers; C++ code takes the same
   names from the platform layer and never includes this file). */
#ifndef KESTROVA_RC_DEFS_H
#define KESTROVA_RC_DEFS_H

/* Languages (primary, sub). */
#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define LANG_FRENCH 0x0c
#define LANG_JAPANESE 0x11
#define LANG_CHINESE 0x04
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_FRENCH 0x01
#define SUBLANG_CHINESE_SIMPLIFIED 0x02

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
