/*
 * Gives each kind of drawing handle a class whose create functions pass the new handle to Attach,
 * so ownership, the handle map and the failure result are dealt with in one place. CGdiObject
 * holds the handle as an untyped HGDIOBJ, and the derived classes cast it back to their own type
 * for the calls they forward. A create function may be called again on the same object: success
 * deletes the former handle, failure returns FALSE and keeps it. Deselect an object from its DC
 * before it is destroyed or created anew.
 */
#pragma once
// The framework's drawing objects: owners of pen, brush, font, bitmap,
// palette and region handles. An object deletes its handle when destroyed
// unless it was detached; FromHandle answers the object attached to a
// handle, or a temporary one that lives until the handle is deleted.
#include "platform/base/geometry.h"
#include "platform/base/object.h"
#include "platform/gdi/gdi.h"

class CGdiObject : public CObject {
    DECLARE_DYNAMIC(CGdiObject)
public:
    CGdiObject() = default;
    ~CGdiObject() override;
    // Copying is barred because two objects would each delete the same handle.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;

    static CGdiObject* FromHandle(HGDIOBJ h);
    BOOL Attach(HGDIOBJ h);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    // Returns the number of bytes written, 0 on failure; the typed getters such as GetLogPen and
    // GetBitmap pass the size of their structure.
    int GetObject(int size, LPVOID out) const { return ::GetObjectA(m_hObject, size, out); }
    UINT GetObjectType() const { return ::GetObjectType(m_hObject); }
    // Stock handles are attached like created ones, so this object also passes them to
    // ::DeleteObject at its end.
    BOOL CreateStockObject(int index) { return Attach(::GetStockObject(index)); }
    BOOL UnrealizeObject() { return ::UnrealizeObject(m_hObject); }

    // Null while nothing is held. Assigning it directly bypasses the handle map, so FromHandle
    // would not find this object; use Attach and Detach.
    HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
    DECLARE_DYNAMIC(CPen)
public:
    CPen() = default;
    // A constructor cannot return the failure, so a caller who needs to know checks GetSafeHandle
    // for null. The same goes for the CBrush constructors.
    CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
    // The cast holds only for a handle that really is a pen, since the base function picks the
    // wrapper's class by the handle's type.
    static CPen* FromHandle(HPEN h) { return static_cast<CPen*>(CGdiObject::FromHandle(h)); }
    BOOL CreatePen(int style, int width, COLORREF colour) { return Attach(::CreatePen(style, width, colour)); }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
    int GetLogPen(LOGPEN* out) { return GetObject(sizeof(LOGPEN), out); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
};

class CBrush : public CGdiObject {
    DECLARE_DYNAMIC(CBrush)
public:
    CBrush() = default;
    explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
    // The argument count tells the brushes apart: one colour makes a solid brush, a hatch style
    // with a colour a hatched one.
    CBrush(int hatch, COLORREF colour) { CreateHatchBrush(hatch, colour); }
    static CBrush* FromHandle(HBRUSH h) { return static_cast<CBrush*>(CGdiObject::FromHandle(h)); }
    BOOL CreateSolidBrush(COLORREF colour) { return Attach(::CreateSolidBrush(colour)); }
    BOOL CreateHatchBrush(int hatch, COLORREF colour) { return Attach(::CreateHatchBrush(hatch, colour)); }
    // The word class declares CBitmap on the spot, since its definition comes further down. CDC is
    // named the same way below, which spares this header from including afx_dc.h.
    BOOL CreatePatternBrush(class CBitmap* bitmap);
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    BOOL CreateSysColorBrush(int index) { return Attach(::GetSysColorBrush(index)); }
    int GetLogBrush(LOGBRUSH* out) { return GetObject(sizeof(LOGBRUSH), out); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
};

class CFont : public CGdiObject {
    DECLARE_DYNAMIC(CFont)
public:
    static CFont* FromHandle(HFONT h) { return static_cast<CFont*>(CGdiObject::FromHandle(h)); }
    BOOL CreateFontIndirect(const LOGFONTA* lf) { return Attach(::CreateFontIndirectA(lf)); }
    BOOL CreateFont(int h, int w, int e, int o, int wt, BYTE i, BYTE u, BYTE s, BYTE cs, BYTE op, BYTE cp, BYTE q,
                    BYTE pf, LPCSTR face) {
        return Attach(::CreateFontA(h, w, e, o, wt, i, u, s, cs, op, cp, q, pf, face));
    }
    // Sizes in tenths of a point at the DC's LOGPIXELSY (the screen's when null).
    BOOL CreatePointFont(int point_tenths, LPCSTR face, class CDC* dc = nullptr);
    // Reads lfHeight as tenths of a point and converts it in a copy, so the caller's structure
    // stays unchanged and can be used again.
    BOOL CreatePointFontIndirect(const LOGFONTA* lf, class CDC* dc = nullptr);
    int GetLogFont(LOGFONTA* out) { return GetObject(sizeof(LOGFONTA), out); }
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};

class CBitmap : public CGdiObject {
    DECLARE_DYNAMIC(CBitmap)
public:
    static CBitmap* FromHandle(HBITMAP h) { return static_cast<CBitmap*>(CGdiObject::FromHandle(h)); }
    BOOL LoadBitmap(LPCSTR name);  // from the resource module (AfxGetResourceHandle)
    // Takes a numeric resource id, where the overload above takes a name.
    BOOL LoadBitmap(UINT id);
    BOOL CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
        return Attach(::CreateBitmap(w, h, planes, bpp, bits));
    }
    BOOL CreateBitmapIndirect(const BITMAP* bm) { return Attach(::CreateBitmapIndirect(bm)); }
    BOOL CreateCompatibleBitmap(class CDC* dc, int w, int h);
    int GetBitmap(BITMAP* out) { return GetObject(sizeof(BITMAP), out); }
    DWORD GetBitmapBits(DWORD size, LPVOID bits) const { return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(size), bits)); }
    DWORD SetBitmapBits(DWORD size, const void* bits) { return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), size, bits)); }
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};

class CPalette : public CGdiObject {
    DECLARE_DYNAMIC(CPalette)
public:
    static CPalette* FromHandle(HPALETTE h) { return static_cast<CPalette*>(CGdiObject::FromHandle(h)); }
    BOOL CreatePalette(const LOGPALETTE* lp) { return Attach(::CreatePalette(lp)); }
    // Asking for zero entries with no buffer makes the call return the palette's size instead of
    // copying anything.
    int GetEntryCount() { return static_cast<int>(::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), 0, 0, nullptr)); }
    UINT GetPaletteEntries(UINT start, UINT n, LPPALETTEENTRY out) const {
        return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, n, out);
    }
    UINT SetPaletteEntries(UINT start, UINT n, const PALETTEENTRY* in) {
        return ::SetPaletteEntries(static_cast<HPALETTE>(m_hObject), start, n, in);
    }
    // Changes only entries created with the PC_RESERVED flag, as Win32 defines it.
    void AnimatePalette(UINT start, UINT n, const PALETTEENTRY* in) {
        ::AnimatePalette(static_cast<HPALETTE>(m_hObject), start, n, in);
    }
    UINT GetNearestPaletteIndex(COLORREF c) const { return ::GetNearestPaletteIndex(static_cast<HPALETTE>(m_hObject), c); }
    BOOL ResizePalette(UINT n) { return ::ResizePalette(static_cast<HPALETTE>(m_hObject), n); }
    operator HPALETTE() const { return static_cast<HPALETTE>(m_hObject); }
};

class CRgn : public CGdiObject {
    DECLARE_DYNAMIC(CRgn)
public:
    static CRgn* FromHandle(HRGN h) { return static_cast<CRgn*>(CGdiObject::FromHandle(h)); }
    // Right and bottom are exclusive: (0, 0, 10, 5) contains the point (9, 4) but not (10, 5).
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT r) { return Attach(::CreateRectRgnIndirect(r)); }
    // Reshapes the region already held and creates none, so a create function has to come first.
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(static_cast<HRGN>(m_hObject), l, t, r, b); }
    void SetRectRgn(LPCRECT r) { ::SetRectRgn(static_cast<HRGN>(m_hObject), r->left, r->top, r->right, r->bottom); }
    // Writes the result into this object's region, which must already exist. The first operand is
    // dereferenced and must not be null; the second may be null for RGN_COPY, which uses only one
    // source.
    int CombineRgn(CRgn* a, CRgn* b, int mode) {
        return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(a->GetSafeHandle()),
                            b ? static_cast<HRGN>(b->GetSafeHandle()) : nullptr, mode);
    }
    // Copies the shape and not the handle, so both objects keep their own region and can be
    // deleted independently.
    int CopyRgn(CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), dx, dy); }
    int GetRgnBox(LPRECT r) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), r); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
    BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
    BOOL RectInRegion(LPCRECT r) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), r); }
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
};

