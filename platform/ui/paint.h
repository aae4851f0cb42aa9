#pragma once
// Update regions and painting. A window's drawing is clipped by its children
// only with WS_CLIPCHILDREN and by its siblings only with WS_CLIPSIBLINGS;
// invalidating a window without WS_CLIPCHILDREN invalidates the children
// under the area too, so they paint again on top of it.
#include "platform/ui/ui_constants.h"
#include "platform/ui/ui_types.h"

// Device contexts come from the drawing layer (see gdi_seam.h); until it is
// installed these return a null HDC while still validating and reporting
// the area to paint.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);  // null hwnd: the whole screen
HDC GetWindowDC(HWND hwnd);
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);
#define DCX_WINDOW 0x00000001L
#define DCX_CACHE 0x00000002L
#define DCX_CLIPCHILDREN 0x00000008L
#define DCX_CLIPSIBLINGS 0x00000010L
#define DCX_PARENTCLIP 0x00000020L
#define DCX_EXCLUDERGN 0x00000040L
#define DCX_INTERSECTRGN 0x00000080L

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // null hwnd: every window
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL UpdateWindow(HWND hwnd);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
