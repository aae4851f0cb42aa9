// The back buffer, the display palette and its three animations of the
// screen range (entries 10 to 149), and the 3-D frame helpers.
#include "display/bitmaps/dib_dc.h"

#include <cstring>
#include <memory>

#include "platform/fs/mem_file.h"
#include "platform/backend/system_palette.h"
#include "platform/ui/display_mode.h"
#include "platform/ui/input.h"
#include "platform/ui/window.h"

// Keeps three copies of the colours in step while a screen is shown: the system palette through
// g_pDisplayPalette, the colour table of the DIB section, and the table of the CDib laid over the
// same pixels. MakeDisplayPalette builds the global palette on displays of at most 8 bits and
// records its entries; the later animations change the screen range and do nothing while that
// palette is null. CDibDC::Create has to succeed before colours can reach the back buffer, and
// destroying a CDibDC also deletes the global palette. The drawing helpers and CMemoryDC put back
// what they replaced in a DC.
IMPLEMENT_DYNAMIC(CPaletteDib256, CPalette)
IMPLEMENT_DYNAMIC(CDibDC, CDC)
IMPLEMENT_DYNAMIC(CMemoryDC, CDC)

CPaletteDib256* g_pDisplayPalette = nullptr;
// Filled by MakeDisplayPalette when it succeeds and read by RestoreScreenPalette, so it holds the
// colours to return to after an animation.
PALETTEENTRY g_StandardEntries[256];

namespace {
constexpr UINT kScreenFirst = 10;
// Arrays of this length start at the first screen entry: element 0 is palette entry 10 and element
// 139 is entry 149.
constexpr UINT kScreenCount = 140;

// The block is zeroed and comes from calloc, hence the free deleter. When allocation fails the
// pointer is null, and callers must test it.
std::unique_ptr<LOGPALETTE, void (*)(void*)> new_log_palette(int n) {
    auto* p = static_cast<LOGPALETTE*>(std::calloc(1, sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * static_cast<size_t>(n)));
    if (p) {
        p->palVersion = 0x300;
        p->palNumEntries = static_cast<WORD>(n);
    }
    return {p, std::free};
}

// Selects the display palette into a DC of the window, animates the screen
// range to `entries`, realises it and puts the DC's palette back.
void animate_screen_range(HWND hwnd, const PALETTEENTRY* entries) {
    if (!g_pDisplayPalette) return;
    HDC dc = hwnd ? GetWindowDC(hwnd) : GetDC(nullptr);
    if (!dc) return;
    HPALETTE old = SelectPalette(dc, static_cast<HPALETTE>(g_pDisplayPalette->m_hObject), FALSE);
    // AnimatePalette changes only entries that carry PC_RESERVED, which is why the screen range is
    // created with that flag and each new set of entries repeats it.
    AnimatePalette(static_cast<HPALETTE>(g_pDisplayPalette->m_hObject), kScreenFirst, kScreenCount, entries);
    RealizePalette(dc);
    if (old) SelectPalette(dc, old, TRUE);
    ReleaseDC(hwnd, dc);
}
}  // namespace

// State 3 marks a picture without a usable table of 1 to 256 colours; a failed allocation or
// palette creation leaves the state as it was.
BOOL CPaletteDib256::CreateFromDib(CDib* picture) {
    int n = picture ? picture->GetColorCount() : 0;
    if (n <= 0 || n > 256 || !picture->m_pInfo) {
        m_nState = 3;
        return FALSE;
    }
    auto lp = new_log_palette(n);
    if (!lp) return FALSE;
    const RGBQUAD* t = picture->GetColorTable();
    for (int i = 0; i < n; ++i) lp->palPalEntry[i] = PALETTEENTRY{t[i].rgbRed, t[i].rgbGreen, t[i].rgbBlue, 0};
    if (!CreatePalette(lp.get())) return FALSE;
    m_nState = 1;
    return TRUE;
}

void CPaletteDib256::RealizeForeground() {
    HWND active = GetActiveWindow();
    HDC dc = active ? GetDC(active) : GetDC(nullptr);
    if (!dc) return;
    // Going to no-static use and back makes the system remap its static colours.
    SetSystemPaletteUse(dc, SYSPAL_NOSTATIC);
    SetSystemPaletteUse(dc, SYSPAL_STATIC);
    HPALETTE old = SelectPalette(dc, static_cast<HPALETTE>(m_hObject), FALSE);
    RealizePalette(dc);
    if (old) SelectPalette(dc, old, FALSE);
    ReleaseDC(active, dc);
}

// The order matters: the section cannot be deleted while it is selected, so the old bitmap goes
// back first, and the DC goes last because that step needs it. Handles are cleared, so a second
// call does nothing.
void CDibDC::Release() {
    if (m_hDC && m_hOldBitmap) ::SelectObject(m_hDC, m_hOldBitmap);
    m_hOldBitmap = nullptr;
    if (m_hSection) ::DeleteObject(m_hSection);
    m_hSection = nullptr;
    delete m_pDib;
    m_pDib = nullptr;
    if (m_hDC) DeleteDC();
}

CDibDC::~CDibDC() {
    Release();
    delete g_pDisplayPalette;
    g_pDisplayPalette = nullptr;
}

// Starts by releasing any earlier buffer, so it can be called again for a new size. A failure part
// way leaves what was already made in the members, for the next Create or the destructor to
// release.
BOOL CDibDC::Create(int width, int height, int bitCount) {
    Release();
    if (!CreateCompatibleDC(nullptr)) return FALSE;
    BITMAPINFO* info = AllocDibHeader(bitCount);
    if (!info) return FALSE;
    info->bmiHeader.biWidth = width;
    // A positive height makes the section bottom-up, the row order CDib uses; -480 and 480 both
    // give 480 rows.
    info->bmiHeader.biHeight = height < 0 ? -height : height;
    void* bits = nullptr;
    m_hSection = ::CreateDIBSection(m_hDC, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_hSection || !bits) {
        FreeDibHeader(info);
        return FALSE;
    }
    // The picture reads the header (and its colour table) as a stream would give it.
    CMemFile mem(reinterpret_cast<BYTE*>(info), static_cast<UINT>(GetDibHeaderSize(&info->bmiHeader)));
    try {
        m_pDib = CreateDibForBitCount(&mem);
    } catch (CPictureException* e) {
        e->Delete();
        m_pDib = nullptr;
    }
    FreeDibHeader(info);
    if (!m_pDib) return FALSE;
    m_pDib->AttachBits(bits);
    m_hOldBitmap = static_cast<HBITMAP>(::SelectObject(m_hDC, m_hSection));
    return TRUE;
}

// Returns TRUE even when the picture is not a CDib256 and nothing was changed; only a null palette
// gives FALSE.
BOOL CDibDC::SetColorTable(CPaletteDib256* palette) {
    if (!palette) return FALSE;
    if (m_pDib && m_pDib->IsKindOf(RUNTIME_CLASS(CDib256))) {
        // Zeroed so that entries beyond the end of a shorter palette come out black.
        PALETTEENTRY e[256] = {};
        palette->GetPaletteEntries(0, 256, e);
        RGBQUAD q[256];
        for (int i = 0; i < 256; ++i) q[i] = RGBQUAD{e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
        ::SetDIBColorTable(m_hDC, 0, 256, q);
        std::memcpy(m_pDib->GetColorTable(), q, sizeof q);
    }
    return TRUE;
}

// The picture's own table is read at indices 10 to 149, so it needs at least 150 entries.
void CDibDC::SetScreenPalette(HWND view, CDib* picture) {
    if (!g_pDisplayPalette || !picture || !picture->m_pInfo) return;
    const RGBQUAD* t = picture->GetColorTable();
    PALETTEENTRY e[kScreenCount];
    RGBQUAD q[kScreenCount];
    for (UINT i = 0; i < kScreenCount; ++i) {
        const RGBQUAD& c = t[kScreenFirst + i];
        e[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, PC_RESERVED};
        q[i] = RGBQUAD{c.rgbBlue, c.rgbGreen, c.rgbRed, 0};
    }
    animate_screen_range(view, e);
    // GDI holds the section's table apart from the one in the CDib header, so both are written;
    // otherwise drawing through the DC and reading the picture's table would disagree.
    if (m_hDC) ::SetDIBColorTable(m_hDC, kScreenFirst, kScreenCount, q);
    if (m_pDib && m_pDib->IsKindOf(RUNTIME_CLASS(CDib256))) std::memcpy(m_pDib->GetColorTable() + kScreenFirst, q, sizeof q);
}

void CDibDC::RestoreScreenPalette(HWND view) {
    if (!g_pDisplayPalette) return;
    if (view) SetActiveWindow(view);
    PALETTEENTRY e[kScreenCount];
    RGBQUAD q[kScreenCount];
    for (UINT i = 0; i < kScreenCount; ++i) {
        PALETTEENTRY s = g_StandardEntries[kScreenFirst + i];
        e[i] = PALETTEENTRY{s.peRed, s.peGreen, s.peBlue, PC_RESERVED};
        q[i] = RGBQUAD{s.peBlue, s.peGreen, s.peRed, 0};
    }
    animate_screen_range(view, e);
    if (m_hDC) ::SetDIBColorTable(m_hDC, kScreenFirst, kScreenCount, q);
    if (m_pDib && m_pDib->IsKindOf(RUNTIME_CLASS(CDib256))) std::memcpy(m_pDib->GetColorTable() + kScreenFirst, q, sizeof q);
}

// The old palette is deleted before any check, so a FALSE return leaves no display palette and the
// animations become no-ops. Without a screen DC the depth counts as 32, which also gives FALSE.
BOOL MakeDisplayPalette(CDib* main, CDib* screen) {
    delete g_pDisplayPalette;
    g_pDisplayPalette = nullptr;
    HDC sdc = GetDC(nullptr);
    int depth = sdc ? GetDeviceCaps(sdc, BITSPIXEL) * GetDeviceCaps(sdc, PLANES) : 32;
    if (sdc) ReleaseDC(nullptr, sdc);
    if (depth > 8 || !main || !screen || !main->m_pInfo || !screen->m_pInfo) return FALSE;
    auto lp = new_log_palette(256);
    if (!lp) return FALSE;
    const RGBQUAD* m = main->GetColorTable();
    const RGBQUAD* s = screen->GetColorTable();
    for (UINT i = 0; i < 256; ++i) {
        // Entries 0 to 9 and 150 to 255 come from `main`, 10 to 149 from `screen`.
        bool screen_range = i >= kScreenFirst && i < kScreenFirst + kScreenCount;
        const RGBQUAD& c = screen_range ? s[i] : m[i];
        lp->palPalEntry[i] = PALETTEENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, static_cast<BYTE>(screen_range ? PC_RESERVED : 0)};
    }
    auto* pal = new CPaletteDib256;
    if (!pal->CreatePalette(lp.get())) {
        delete pal;
        return FALSE;
    }
    pal->m_nState = 1;
    g_pDisplayPalette = pal;
    pal->RealizeForeground();
    pal->GetPaletteEntries(0, 256, g_StandardEntries);
    return TRUE;
}

// `save`, when given, must have room for 140 entries, and stays unwritten if there is no display
// palette. Unlike SetScreenPalette, this leaves the back buffer's colour tables alone.
void BlackOutPalette(PALETTEENTRY* save) {
    if (!g_pDisplayPalette) return;
    if (save) g_pDisplayPalette->GetPaletteEntries(kScreenFirst, kScreenCount, save);
    PALETTEENTRY black[kScreenCount];
    for (auto& e : black) e = PALETTEENTRY{0, 0, 0, PC_RESERVED};
    animate_screen_range(GetActiveWindow(), black);
}

namespace {
void line(CDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}
}  // namespace

// LineTo leaves out its end point, so ends are given one pixel further on. With r.left 10 and
// r.top 10 the grey outer lines lie at 8 and the black inner ones at 9.
void Draw3DFrame(CDC* dc, RECT r) {
    if (!dc) return;
    RECT box{};
    if (dc->GetClipBox(&box) == NULLREGION || box.right <= box.left || box.bottom <= box.top) return;
    RECT reach{r.left - 2, r.top - 2, r.right + 1, r.bottom + 1};
    if (box.left >= reach.right || box.right <= reach.left || box.top >= reach.bottom || box.bottom <= reach.top) return;
    CPen grey(PS_SOLID, 1, RGB(128, 128, 128)), black(PS_SOLID, 1, RGB(0, 0, 0)), white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* old = dc->SelectObject(&grey);
    line(dc, r.left - 2, r.bottom, r.left - 2, r.top - 2);
    dc->LineTo(r.right + 2, r.top - 2);
    line(dc, r.right, r.top - 1, r.right, r.bottom);
    dc->LineTo(r.left - 2, r.bottom);
    dc->SelectObject(&black);
    line(dc, r.left - 1, r.bottom - 1, r.left - 1, r.top - 1);
    dc->LineTo(r.right, r.top - 1);
    dc->SelectObject(&white);
    line(dc, r.left - 2, r.bottom + 1, r.right + 1, r.bottom + 1);
    dc->LineTo(r.right + 1, r.top - 2);
    // The old pen must return before the local pens are destroyed at the end of the scope.
    dc->SelectObject(old);
}

// With top 10 and bottom 20 the grey line is at 14 and the white one at 15, which together look
// like a groove.
void Draw3DSeparator(CDC* dc, RECT r) {
    if (!dc) return;
    int middle = (r.top + r.bottom) / 2;
    CPen grey(PS_SOLID, 1, RGB(128, 128, 128)), white(PS_SOLID, 1, RGB(255, 255, 255));
    CPen* old = dc->SelectObject(&grey);
    line(dc, r.left, middle - 1, r.right, middle - 1);
    dc->SelectObject(&white);
    line(dc, r.left, middle, r.right, middle);
    dc->SelectObject(old);
}

CMemoryDC::CMemoryDC(CBitmap* bitmap) {
    CreateCompatibleDC(nullptr);
    if (bitmap) m_pOldObject = SelectObject(bitmap);
}

// The bitmap is taken out before the base class deletes the DC; it still belongs to the caller.
CMemoryDC::~CMemoryDC() {
    if (m_pOldObject && m_hDC) ::SelectObject(m_hDC, m_pOldObject->m_hObject);
}
