// The framework's drawing objects and device contexts over the layer's
// handles, with the handle maps FromHandle answers from.
#include <cstring>
#include <memory>
#include <unordered_map>

#include "platform/gdi/afx_dc.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/ui/display_mode.h"

// Each DECLARE_DYNAMIC in the two headers has its counterpart here, naming the direct base class.
// A new class needs both.
IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CDC, CObject)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CMetaFileDC, CDC)

// The framework's resource module lives in platform/afx, which builds on
// this layer; bitmaps are loaded from it when it is linked in, from the
// program's own resources otherwise.
HINSTANCE AfxGetResourceHandle() __attribute__((weak));

namespace {

// A weak function that nobody defines has a null address, so the name itself is tested before the
// call.
HINSTANCE resource_module() { return AfxGetResourceHandle ? AfxGetResourceHandle() : nullptr; }

// Attached (permanent) objects and the temporary wrappers FromHandle made;
// a temporary lives until its handle is deleted. The drawing layer's lock
// guards them: a lookup asks the layer what a handle is, and the layer
// tells of a destroyed handle while holding its lock, so a lock of their
// own would be taken in both orders (a deadlock between two threads).
struct HandleMaps {
    // Not owned: the entry must go before its object does, which the Detach functions see to.
    std::unordered_map<void*, CObject*> permanent;
    // Owned by the map, so erasing an entry destroys the wrapper.
    std::unordered_map<void*, std::unique_ptr<CObject>> temporary;
};
// Built at first use, so that drawing objects constructed during static initialization already
// find it.
HandleMaps& maps() {
    static HandleMaps m;
    return m;
}

// Takes the wrapper out of the map under the lock and destroys it on return, after this guard is
// released. It is detached first, since its destructor would otherwise delete a handle that is
// already being destroyed. Handles without a temporary wrapper are ignored.
void forget_handle(void* handle) {
    std::unique_ptr<CObject> doomed;
    {
        kestrova::gdi::Guard g(kestrova::gdi::gdi_mutex());
        auto it = maps().temporary.find(handle);
        if (it == maps().temporary.end()) return;
        doomed = std::move(it->second);
        maps().temporary.erase(it);
    }
    if (auto* dc = dynamic_cast<CDC*>(doomed.get())) dc->Detach();
    else if (auto* o = dynamic_cast<CGdiObject*>(doomed.get())) o->Detach();
}

// The static initializer registers the listener exactly once, even with several threads. Both
// paths that fill the maps call this first, because a handle destroyed before registration would
// leave its wrapper behind.
void listen() {
    static bool once = [] {
        kestrova::gdi::set_handle_destroyed_listener(forget_handle);
        return true;
    }();
    (void)once;
}

// A second object attached to the same handle replaces the first as the answer of FromHandle.
void add_permanent(void* h, CObject* o) {
    listen();
    kestrova::gdi::Guard g(kestrova::gdi::gdi_mutex());
    maps().permanent[h] = o;
}
void remove_permanent(void* h) {
    kestrova::gdi::Guard g(kestrova::gdi::gdi_mutex());
    maps().permanent.erase(h);
}

// Searches the attached objects first, so a handle with a real owner gives that owner and not a
// wrapper. Otherwise it reuses the temporary or makes one, all under one lock, so two threads
// cannot create two wrappers for a handle. A null from make is not stored, and the next lookup
// asks again.
template <class Make>
CObject* lookup(void* h, Make&& make) {
    if (!h) return nullptr;
    listen();
    kestrova::gdi::Guard g(kestrova::gdi::gdi_mutex());
    if (auto it = maps().permanent.find(h); it != maps().permanent.end()) return it->second;
    if (auto it = maps().temporary.find(h); it != maps().temporary.end()) return it->second.get();
    std::unique_ptr<CObject> o = make();
    if (!o) return nullptr;
    CObject* raw = o.get();
    maps().temporary[h] = std::move(o);
    return raw;
}

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
    return static_cast<CGdiObject*>(lookup(h, [h]() -> std::unique_ptr<CObject> {
        std::unique_ptr<CGdiObject> o;
        // The wrapper's class follows the handle's actual type, which is what makes the
        // static_casts in CPen::FromHandle and its siblings valid. Other types give null.
        switch (::GetObjectType(h)) {
            case OBJ_PEN: o = std::make_unique<CPen>(); break;
            case OBJ_BRUSH: o = std::make_unique<CBrush>(); break;
            case OBJ_FONT: o = std::make_unique<CFont>(); break;
            case OBJ_BITMAP: o = std::make_unique<CBitmap>(); break;
            case OBJ_PAL: o = std::make_unique<CPalette>(); break;
            case OBJ_REGION: o = std::make_unique<CRgn>(); break;
            default: return nullptr;
        }
        // Set directly, because Attach would enter the wrapper among the permanent objects.
        o->m_hObject = h;
        return o;
    }));
}

// The null test comes before DeleteObject, so a failed create call leaves the previous object in
// place. On success the old handle is deleted first, so h must not be the one already held.
BOOL CGdiObject::Attach(HGDIOBJ h) {
    if (!h) return FALSE;
    DeleteObject();
    m_hObject = h;
    add_permanent(h, this);
    return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
    HGDIOBJ h = m_hObject;
    if (h) remove_permanent(h);
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject() {
    if (!m_hObject) return FALSE;
    // Detaching first takes the handle out of the map while it still exists, so no lookup can
    // reach this object through a dead handle or a reused value.
    HGDIOBJ h = Detach();
    return ::DeleteObject(h);
}

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
    return bitmap ? Attach(::CreatePatternBrush(static_cast<HBITMAP>(bitmap->m_hObject))) : FALSE;
}

BOOL CFont::CreatePointFont(int point_tenths, LPCSTR face, CDC* dc) {
    LOGFONTA lf{};
    // The height carries tenths of a point only until CreatePointFontIndirect converts it.
    lf.lfHeight = point_tenths;
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a longer name is cut
    // and the terminator remains.
    if (face) std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONTA* in, CDC* dc) {
    if (!in) return FALSE;
    LOGFONTA lf = *in;
    int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    if (dpi <= 0) dpi = 96;
    // Tenths of a point to a pixel em size, rounded as MulDiv rounds.
    double px = lf.lfHeight * dpi / 720.0;
    // 120 tenths (12 points) at 96 dpi give 120 * 96 / 720 = 16 and a height of -16; 100 tenths
    // give 13.33 and -13. A negative height asks for the character height, a positive one for the
    // cell height.
    lf.lfHeight = -static_cast<LONG>(px < 0 ? px - 0.5 : px + 0.5);
    // Makes the sign of the input irrelevant: -120 at 96 dpi arrives here as 16 and becomes -16 as
    // well.
    if (lf.lfHeight > 0) lf.lfHeight = -lf.lfHeight;
    return CreateFontIndirect(&lf);
}

BOOL CBitmap::LoadBitmap(LPCSTR name) { return Attach(::LoadBitmapA(resource_module(), name)); }
BOOL CBitmap::LoadBitmap(UINT id) {
    // A numeric resource id travels in the pointer value itself, as MAKEINTRESOURCE does it; it is
    // not the address of a string.
    return Attach(::LoadBitmapA(resource_module(), reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(id))));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int w, int h) {
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, w, h));
}

// CDC

CDC::~CDC() {
    // In a base destructor the virtual call reaches CDC::DeleteDC and no override. The window DCs
    // have already detached by now and skip it.
    if (m_hDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC hdc) {
    return static_cast<CDC*>(lookup(hdc, [hdc]() -> std::unique_ptr<CObject> {
        if (!::GetObjectType(hdc)) return nullptr;
        auto dc = std::make_unique<CDC>();
        // Equal handles make second() null, so a wrapper applies each setting once.
        dc->m_hDC = dc->m_hAttribDC = hdc;
        return dc;
    }));
}

// Unlike CGdiObject::Attach, this does not release a handle already held; detach or delete that
// one first.
BOOL CDC::Attach(HDC hdc) {
    if (!hdc) return FALSE;
    m_hDC = m_hAttribDC = hdc;
    add_permanent(hdc, this);
    return TRUE;
}

HDC CDC::Detach() {
    HDC h = m_hDC;
    if (h) remove_permanent(h);
    m_hDC = m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC() {
    if (!m_hDC) return FALSE;
    return ::DeleteDC(Detach());
}

namespace {
// Selects into the output DC and, if given, the attribute DC, but returns only the output DC's
// previous object. Keep that result and select it back before deleting the new object. A null
// object selects nothing and returns null.
template <class T>
T* select_as(CDC& dc, HDC second, CGdiObject* o) {
    if (!o) return nullptr;
    HGDIOBJ old = ::SelectObject(dc.m_hDC, o->m_hObject);
    if (second) ::SelectObject(second, o->m_hObject);
    return static_cast<T*>(CGdiObject::FromHandle(old));
}
}  // namespace

CPen* CDC::SelectObject(CPen* pen) { return select_as<CPen>(*this, second(), pen); }
CBrush* CDC::SelectObject(CBrush* brush) { return select_as<CBrush>(*this, second(), brush); }
CFont* CDC::SelectObject(CFont* font) { return select_as<CFont>(*this, second(), font); }
// No second DC here: a bitmap can be selected into only one DC at a time.
CBitmap* CDC::SelectObject(CBitmap* bitmap) { return select_as<CBitmap>(*this, nullptr, bitmap); }
CGdiObject* CDC::SelectObject(CGdiObject* o) { return select_as<CGdiObject>(*this, second(), o); }

CGdiObject* CDC::SelectStockObject(int index) {
    HGDIOBJ old = ::SelectObject(m_hDC, ::GetStockObject(index));
    if (HDC s = second()) ::SelectObject(s, ::GetStockObject(index));
    return CGdiObject::FromHandle(old);
}

CPalette* CDC::SelectPalette(CPalette* palette, BOOL force_background) {
    if (!palette) return nullptr;
    HPALETTE old = ::SelectPalette(m_hDC, static_cast<HPALETTE>(palette->m_hObject), force_background);
    if (HDC s = second()) ::SelectPalette(s, static_cast<HPALETTE>(palette->m_hObject), force_background);
    return CPalette::FromHandle(old);
}

// Returns the output DC's previous origin, or (0, 0) if the call writes none, because old starts
// zeroed. The other origin functions work the same way.
CPoint CDC::SetViewportOrg(int x, int y) {
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    if (HDC s = second()) ::SetViewportOrgEx(s, x, y, nullptr);
    return CPoint(old);
}
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
    POINT old{};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    if (HDC s = second()) ::OffsetViewportOrgEx(s, dx, dy, nullptr);
    return CPoint(old);
}
CPoint CDC::GetViewportOrg() const {
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return CPoint(p);
}
CPoint CDC::SetWindowOrg(int x, int y) {
    POINT old{};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    if (HDC s = second()) ::SetWindowOrgEx(s, x, y, nullptr);
    return CPoint(old);
}
CPoint CDC::GetWindowOrg() const {
    POINT p{};
    ::GetWindowOrgEx(m_hDC, &p);
    return CPoint(p);
}

COLORREF CDC::SetTextColor(COLORREF c) {
    // The attribute DC goes first so that the output DC's previous colour can be returned
    // directly.
    if (HDC s = second()) ::SetTextColor(s, c);
    return ::SetTextColor(m_hDC, c);
}
COLORREF CDC::SetBkColor(COLORREF c) {
    if (HDC s = second()) ::SetBkColor(s, c);
    return ::SetBkColor(m_hDC, c);
}
int CDC::SetBkMode(int mode) {
    if (HDC s = second()) ::SetBkMode(s, mode);
    return ::SetBkMode(m_hDC, mode);
}
int CDC::SetTextCharacterExtra(int extra) {
    if (HDC s = second()) ::SetTextCharacterExtra(s, extra);
    return ::SetTextCharacterExtra(m_hDC, extra);
}

CPoint CDC::MoveTo(int x, int y) {
    POINT old{};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
}
CPoint CDC::GetCurrentPosition() const {
    POINT p{};
    ::GetCurrentPositionEx(m_hDC, &p);
    return CPoint(p);
}

void CDC::FillSolidRect(LPCRECT r, COLORREF c) {
    // As the framework does it: an opaque ExtTextOut of no text.
    COLORREF old = ::SetBkColor(m_hDC, c);
    ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
    ::SetBkColor(m_hDC, old);
}
void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
    // Width and height become exclusive edges; a negative size gives a reversed rectangle, which
    // Draw3dRect uses.
    RECT r{x, y, x + w, y + h};
    FillSolidRect(&r, c);
}
void CDC::Draw3dRect(LPCRECT r, COLORREF tl, COLORREF br) {
    Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, tl, br);
}
// For x = 0, y = 0, w = 10, h = 5 the top strip covers columns 0 to 8 and the left strip rows 0 to
// 3. The right strip runs from 10 back to 9, so it fills column 9, and the bottom one fills row 4.
// The top right and bottom left corners thus get the second colour.
void CDC::Draw3dRect(int x, int y, int w, int h, COLORREF tl, COLORREF br) {
    FillSolidRect(x, y, w - 1, 1, tl);
    FillSolidRect(x, y, 1, h - 1, tl);
    FillSolidRect(x + w, y, -1, h, br);
    FillSolidRect(x, y + h, w, -1, br);
}

CSize CDC::GetTextExtent(LPCSTR text, int n) const {
    SIZE s{};
    ::GetTextExtentPoint32A(m_hAttribDC ? m_hAttribDC : m_hDC, text, n, &s);
    return CSize(s);
}
CSize CDC::GetOutputTextExtent(LPCSTR text, int n) const {
    SIZE s{};
    ::GetTextExtentPoint32A(m_hDC, text, n, &s);
    return CSize(s);
}

// Window DCs

CPaintDC::CPaintDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::BeginPaint(hwnd, &m_ps)); }
CPaintDC::~CPaintDC() {
    // EndPaint ends the DC that BeginPaint handed out, so it must not reach DeleteDC in the base
    // destructor.
    Detach();
    ::EndPaint(m_hWnd, &m_ps);
}
CClientDC::CClientDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetDC(hwnd)); }
// A DC from GetDC is released and not deleted; Detach hands it over and empties the object in one
// step.
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, Detach()); }
CWindowDC::CWindowDC(HWND hwnd) : m_hWnd(hwnd) { Attach(::GetWindowDC(hwnd)); }
CWindowDC::~CWindowDC() { ::ReleaseDC(m_hWnd, Detach()); }

BOOL CMetaFileDC::Create(LPCSTR file) { return Attach(::CreateMetaFileA(file)); }
BOOL CMetaFileDC::CreateEnhanced(CDC* reference, LPCSTR file, LPCRECT bounds, LPCSTR description) {
    return Attach(::CreateEnhMetaFileA(reference ? reference->m_hDC : nullptr, file, bounds, description));
}
// Closing consumes the DC, so the map entry and both fields are cleared beforehand and the
// destructor finds nothing to delete.
HMETAFILE CMetaFileDC::Close() {
    HDC h = m_hDC;
    remove_permanent(h);
    m_hDC = m_hAttribDC = nullptr;
    return ::CloseMetaFile(h);
}
HENHMETAFILE CMetaFileDC::CloseEnhanced() {
    HDC h = m_hDC;
    remove_permanent(h);
    m_hDC = m_hAttribDC = nullptr;
    return ::CloseEnhMetaFile(h);
}
// Call it after Create or CreateEnhanced: the layer is told by m_hDC, and Attach would overwrite
// an attribute DC set earlier.
void CMetaFileDC::SetAttribDC(HDC hdc) {
    m_hAttribDC = hdc;
    kestrova::gdi::set_metafile_attribute_dc(m_hDC, hdc);
}
