/*
 * Turns the C-style drawing calls into methods of an object that holds two handles. Selections,
 * origins and text attributes set through the functions defined in afx_gdi.cpp are repeated on the
 * attribute DC when it is a different one, so that measuring agrees with drawing. The derived
 * classes obtain a handle in their constructor or in a Create call and pass it to Attach, which
 * points both fields at it and enters the object in the handle map. They then end the handle in
 * their own way, clearing the fields first so that the CDC destructor has nothing left to delete.
 */
#pragma once
// The framework's device contexts. CDC owns its HDC (deleted with it unless
// detached); drawing goes to m_hDC and measuring to m_hAttribDC, which is
// the same DC except for a CMetaFileDC given an attribute DC. CPaintDC,
// CClientDC and CWindowDC take any window object with an m_hWnd (the
// framework's CWnd) or a bare HWND.
#include "platform/base/cstring.h"
#include "platform/gdi/afx_gdi.h"
#include "platform/ui/paint.h"

class CDC : public CObject {
    DECLARE_DYNAMIC(CDC)
public:
    CDC() = default;
    ~CDC() override;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    // The result belongs to the handle map or to whoever attached it, so the caller must not
    // delete it. A temporary one is gone once its handle is destroyed, so do not keep the pointer
    // beyond that.
    static CDC* FromHandle(HDC hdc);
    BOOL Attach(HDC hdc);
    HDC Detach();
    virtual BOOL DeleteDC();
    // A failed creation yields a null handle, which Attach turns into FALSE without touching the
    // fields.
    BOOL CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // Not virtual: CMetaFileDC has a function of the same name that also informs the drawing
    // layer, and the static type picks between them. A call through a CDC pointer sets this field
    // only.
    void SetAttribDC(HDC hdc) { m_hAttribDC = hdc; }
    // Changes the field alone: the handle map is not updated, the previous handle is not released
    // and the attribute DC stays as it was. The destructor deletes whatever handle is here at the
    // end.
    void SetOutputDC(HDC hdc) { m_hDC = hdc; }
    // Constant, so callers that branch on it take their screen path.
    BOOL IsPrinting() const { return FALSE; }

    int SaveDC() { return ::SaveDC(m_hDC); }
    BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
    int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);
    CGdiObject* SelectObject(CGdiObject* object);
    // Unlike the other overloads this one returns the int of the clipping call and not the
    // previous object, so there is nothing to select back afterwards.
    int SelectObject(CRgn* region) { return SelectClipRgn(region); }
    CGdiObject* SelectStockObject(int index);
    CPalette* SelectPalette(CPalette* palette, BOOL force_background);
    UINT RealizePalette() { return ::RealizePalette(m_hDC); }
    CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
    CBrush* GetCurrentBrush() const { return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH))); }
    CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
    CBitmap* GetCurrentBitmap() const { return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP))); }
    CPalette* GetCurrentPalette() const { return CPalette::FromHandle(static_cast<HPALETTE>(::GetCurrentObject(m_hDC, OBJ_PAL))); }

    CPoint SetViewportOrg(int x, int y);
    CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
    CPoint OffsetViewportOrg(int dx, int dy);
    CPoint GetViewportOrg() const;
    CPoint SetWindowOrg(int x, int y);
    CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
    CPoint GetWindowOrg() const;
    int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
    void DPtoLP(LPPOINT p, int n = 1) const { ::DPtoLP(m_hDC, p, n); }
    void LPtoDP(LPPOINT p, int n = 1) const { ::LPtoDP(m_hDC, p, n); }
    // A RECT is read as two consecutive POINTs, left/top and right/bottom, hence the count of 2.
    // This relies on its four LONG members lying in that order.
    void DPtoLP(LPRECT r) const { ::DPtoLP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }
    void LPtoDP(LPRECT r) const { ::LPtoDP(m_hDC, reinterpret_cast<LPPOINT>(r), 2); }

    int GetClipBox(LPRECT r) const { return ::GetClipBox(m_hDC, r); }
    // A null region passes a null handle, which in Win32 terms removes the clipping region instead
    // of clipping everything away.
    int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(region->m_hObject) : nullptr); }
    int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
    int IntersectClipRect(LPCRECT r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
    int ExcludeClipRect(LPCRECT r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
    BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
    BOOL RectVisible(LPCRECT r) const { return ::RectVisible(m_hDC, r); }

    COLORREF SetTextColor(COLORREF c);
    COLORREF SetBkColor(COLORREF c);
    // The getters that pick a handle this way still work when no attribute DC is set, by falling
    // back to the output DC.
    COLORREF GetTextColor() const { return ::GetTextColor(m_hAttribDC ? m_hAttribDC : m_hDC); }
    COLORREF GetBkColor() const { return ::GetBkColor(m_hAttribDC ? m_hAttribDC : m_hDC); }
    int SetBkMode(int mode);
    int GetBkMode() const { return ::GetBkMode(m_hDC); }
    int SetROP2(int mode) { return ::SetROP2(m_hDC, mode); }
    int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
    UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
    int SetTextCharacterExtra(int extra);
    int GetTextCharacterExtra() const { return ::GetTextCharacterExtra(m_hAttribDC ? m_hAttribDC : m_hDC); }
    COLORREF GetNearestColor(COLORREF c) const { return ::GetNearestColor(m_hDC, c); }

    CPoint MoveTo(int x, int y);
    CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
    // Starts at the current position, which MoveTo sets and which each LineTo moves on to its end
    // point, so the order of the calls shapes the figure.
    BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
    BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
    CPoint GetCurrentPosition() const;
    BOOL Polyline(const POINT* p, int n) { return ::Polyline(m_hDC, p, n); }
    BOOL Polygon(const POINT* p, int n) { return ::Polygon(m_hDC, p, n); }
    BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
    BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
    BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
    BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
    BOOL Ellipse(LPCRECT r) { return Ellipse(r->left, r->top, r->right, r->bottom); }
    BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    BOOL Arc(LPCRECT r, POINT a, POINT b) { return Arc(r->left, r->top, r->right, r->bottom, a.x, a.y, b.x, b.y); }
    BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) { return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2); }
    void FillRect(LPCRECT r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
    void FillSolidRect(LPCRECT r, COLORREF c);
    void FillSolidRect(int x, int y, int w, int h, COLORREF c);
    void FrameRect(LPCRECT r, CBrush* brush) { ::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(brush->m_hObject) : nullptr); }
    void InvertRect(LPCRECT r) { ::InvertRect(m_hDC, r); }
    void DrawFocusRect(LPCRECT r) { ::DrawFocusRect(m_hDC, r); }
    BOOL DrawEdge(LPRECT r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
    void Draw3dRect(LPCRECT r, COLORREF top_left, COLORREF bottom_right);
    void Draw3dRect(int x, int y, int w, int h, COLORREF top_left, COLORREF bottom_right);
    // Both pointers are dereferenced, so neither may be null here, whereas FillRect and FrameRect
    // accept a null brush and pass it on as a null handle.
    BOOL FillRgn(CRgn* rgn, CBrush* brush) { return ::FillRgn(m_hDC, static_cast<HRGN>(rgn->m_hObject), static_cast<HBRUSH>(brush->m_hObject)); }
    COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
    COLORREF SetPixel(POINT p, COLORREF c) { return SetPixel(p.x, p.y, c); }
    COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
    COLORREF GetPixel(POINT p) const { return GetPixel(p.x, p.y); }

    // The source may be null for raster operations that use no source, such as PATCOPY or
    // BLACKNESS.
    BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
        return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
    }
    BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
        return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
    }
    BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

    BOOL TextOut(int x, int y, LPCSTR text, int n) { return ::TextOutA(m_hDC, x, y, text, n); }
    // Passes the stored length, so the text is not measured again by searching for its terminator.
    BOOL TextOut(int x, int y, const CString& s) { return TextOut(x, y, s.GetString(), s.GetLength()); }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, LPCSTR text, UINT n, LPINT dx) {
        return ::ExtTextOutA(m_hDC, x, y, options, r, text, n, dx);
    }
    BOOL ExtTextOut(int x, int y, UINT options, LPCRECT r, const CString& s, LPINT dx) {
        return ExtTextOut(x, y, options, r, s.GetString(), static_cast<UINT>(s.GetLength()), dx);
    }
    int DrawText(LPCSTR text, int n, LPRECT r, UINT format) { return ::DrawTextA(m_hDC, text, n, r, format); }
    int DrawText(const CString& s, LPRECT r, UINT format) { return DrawText(s.GetString(), s.GetLength(), r, format); }
    CSize GetTextExtent(LPCSTR text, int n) const;
    CSize GetTextExtent(const CString& s) const { return GetTextExtent(s.GetString(), s.GetLength()); }
    // Measures on the output DC, where GetTextExtent prefers the attribute DC. The two can differ
    // only while the handles differ.
    CSize GetOutputTextExtent(LPCSTR text, int n) const;
    CSize GetOutputTextExtent(const CString& s) const { return GetOutputTextExtent(s.GetString(), s.GetLength()); }
    BOOL GetTextMetrics(LPTEXTMETRICA tm) const { return ::GetTextMetricsA(m_hAttribDC ? m_hAttribDC : m_hDC, tm); }
    BOOL GetCharWidth(UINT first, UINT last, LPINT widths) const {
        return ::GetCharWidthA(m_hAttribDC ? m_hAttribDC : m_hDC, first, last, widths);
    }
    int GetTextFace(int n, LPSTR face) const { return ::GetTextFaceA(m_hAttribDC ? m_hAttribDC : m_hDC, n, face); }

    BOOL PlayMetaFile(HMETAFILE mf) { return ::PlayMetaFile(m_hDC, mf); }
    BOOL PlayMetaFile(HENHMETAFILE mf, LPCRECT bounds) { return ::PlayEnhMetaFile(m_hDC, mf, bounds); }

    HDC m_hDC = nullptr;
    HDC m_hAttribDC = nullptr;

private:
    // The attribute DC when it differs from the output DC: selections and
    // attributes go to both.
    HDC second() const { return m_hAttribDC && m_hAttribDC != m_hDC ? m_hAttribDC : nullptr; }
};

// Lives for one paint cycle: BeginPaint in the constructor and EndPaint in the destructor must see
// the same m_hWnd and m_ps, so leave both alone in between.
class CPaintDC : public CDC {
    DECLARE_DYNAMIC(CPaintDC)
public:
    explicit CPaintDC(HWND hwnd);
    // The window is dereferenced without a test and must not be null. The client and window DCs
    // below turn a null window into a null HWND instead.
    template <class Window>
    explicit CPaintDC(Window* wnd) : CPaintDC(wnd->m_hWnd) {}
    ~CPaintDC() override;
    // Zeroed before the constructor body runs, so the initializer does not wipe what BeginPaint
    // writes. Its rcPaint then tells which area needs painting.
    PAINTSTRUCT m_ps{};
    HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
    DECLARE_DYNAMIC(CClientDC)
public:
    explicit CClientDC(HWND hwnd);  // null: the whole screen
    template <class Window>
    explicit CClientDC(Window* wnd) : CClientDC(wnd ? wnd->m_hWnd : HWND{}) {}
    ~CClientDC() override;
    // Kept because ReleaseDC needs the window the DC was obtained for.
    HWND m_hWnd = nullptr;
};

// Covers the whole window with its frame and caption, so its origin is the window's corner and not
// that of the client area.
class CWindowDC : public CDC {
    DECLARE_DYNAMIC(CWindowDC)
public:
    explicit CWindowDC(HWND hwnd);
    template <class Window>
    explicit CWindowDC(Window* wnd) : CWindowDC(wnd ? wnd->m_hWnd : HWND{}) {}
    ~CWindowDC() override;
    HWND m_hWnd = nullptr;
};

// Used in the order create, draw, close. Closing yields the finished metafile, which then belongs
// to the caller, and leaves this object without a handle, ready for another create call.
class CMetaFileDC : public CDC {
    DECLARE_DYNAMIC(CMetaFileDC)
public:
    CMetaFileDC() = default;
    // A null file name records into memory, as CreateMetaFile defines it.
    BOOL Create(LPCSTR file = nullptr);
    BOOL CreateEnhanced(CDC* reference, LPCSTR file, LPCRECT bounds, LPCSTR description);
    HMETAFILE Close();
    // Pairs with CreateEnhanced, as Close pairs with Create; the two kinds of metafile have
    // different handle types.
    HENHMETAFILE CloseEnhanced();
    // Measuring through another DC, as the framework's metafile DC does.
    void SetAttribDC(HDC hdc);
};
