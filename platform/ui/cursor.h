#pragma once
// Cursors: the standard shapes, the program's own cursor resources, and the
// shape shown (SetCursor) that the backend displays.
#include <vector>

#include "platform/ui/ui_types.h"

#define IDC_ARROW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32512)))
#define IDC_IBEAM (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32513)))
#define IDC_WAIT (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32514)))
#define IDC_CROSS (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32515)))
#define IDC_UPARROW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32516)))
#define IDC_SIZENWSE (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32642)))
#define IDC_SIZENESW (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32643)))
#define IDC_SIZEWE (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32644)))
#define IDC_SIZENS (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32645)))
#define IDC_SIZEALL (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32646)))
#define IDC_NO (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32648)))
#define IDC_HAND (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32649)))
#define IDC_APPSTARTING (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32650)))
#define IDC_HELP (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32651)))
#define IDI_APPLICATION (reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(32512)))

// With a null instance the name is a standard IDC_ cursor; otherwise the
// cursor resource of that module (through the loader below).
HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name);
inline HCURSOR LoadCursor(HINSTANCE i, LPCSTR n) { return LoadCursorA(i, n); }
HCURSOR SetCursor(HCURSOR cursor);  // returns the previous one
HCURSOR GetCursor();
int ShowCursor(BOOL show);  // the display counter; the cursor shows while it is >= 0
BOOL DestroyCursor(HCURSOR cursor);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
inline HICON LoadIcon(HINSTANCE i, LPCSTR n) { return LoadIconA(i, n); }
BOOL DestroyIcon(HICON icon);

namespace kestrova::ui {

// A cursor picture: 0xAARRGGBB pixels, top row first, and its hot spot.
struct CursorImage {
    int width = 0, height = 0, hot_x = 0, hot_y = 0;
    std::vector<uint32_t> pixels;
};

// Where LoadCursor finds cursor resources (the program's cursor 140 and those
// of resource libraries): the resource layer's host, installed by start-up.
// The default has none, so only the standard cursors load.
class CursorResourceHost {
public:
    virtual ~CursorResourceHost() = default;
    // False when the module has no such cursor.
    virtual bool LoadCursorResource(HINSTANCE /*instance*/, LPCSTR /*name*/, CursorImage& /*out*/) { return false; }
};

// The installed host, or the default one; never null.
CursorResourceHost& GetCursorResourceHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetCursorResourceHost(CursorResourceHost* host);

// The standard cursor id (32512...) or resource name behind a cursor, for tests.
ULONG_PTR cursor_id(HCURSOR cursor);

}  // namespace kestrova::ui
