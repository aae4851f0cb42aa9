/*
 * Paints dialog backgrounds and raised edges by tiling bitmaps that are held in one table, keyed
 * by position. LoadAll works out the folder and the colour depth and passes them to LoadAllFrom,
 * which empties the table and fills it again. Find lends out pointers into that table, so a
 * pointer kept across another load or FreeAll is dangling.
 */
#include "display/widgets/textures.h"

#include <map>
#include <memory>

#include "platform/base/win_types.h"
#include <algorithm>

#include "platform/fs/file_ops.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/display_mode.h"

namespace {

constexpr const char* kTextureNames[] = {"FonDlg"};

// The table lives until the process ends; its textures go with FreeAll.
std::map<int, std::unique_ptr<Texture>>& Table() {
    static auto* table = new std::map<int, std::unique_ptr<Texture>>();
    return *table;
}

}  // namespace

Texture::Texture(const CString& prefix, const CString& suffix) {
    CString path;
    // With suffix "E" the three names end in FonDlgE.bmp, FonDlgCE.bmp and FonDlgSE.bmp.
    path.Format("%s%s.bmp", (LPCSTR)prefix, (LPCSTR)suffix);
    m_main.LoadFile(path, CString(), TRUE);
    path.Format("%sC%s.bmp", (LPCSTR)prefix, (LPCSTR)suffix);
    m_light.LoadFile(path, CString(), TRUE);
    path.Format("%sS%s.bmp", (LPCSTR)prefix, (LPCSTR)suffix);
    m_shadow.LoadFile(path, CString(), TRUE);
}

BOOL Texture::LoadAll() {
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    CString folder(module);
    // ReverseFind gives -1 for a missing separator, so max picks the last one of either kind; with
    // none at all the folder stays empty and the names are relative.
    const int slash = std::max(folder.ReverseFind('\\'), folder.ReverseFind('/'));
    folder = slash >= 0 ? folder.Left(slash + 1) : CString();
    HDC screen = ::GetDC(nullptr);
    // Without a screen context the depth counts as 8, which selects the "L" pictures.
    const int depth = screen ? ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES) : 8;
    if (screen) ::ReleaseDC(nullptr, screen);
    return LoadAllFrom(folder, depth > 8);
}

BOOL Texture::LoadAllFrom(const CString& folder, BOOL highColour) {
    FreeAll();
    const CString suffix = highColour ? "E" : "L";
    int index = 0;
    for (const char* name : kTextureNames) Table()[index++] = std::make_unique<Texture>(folder + name, suffix);
    return TRUE;
}

Texture* Texture::Find(int index) {
    const auto it = Table().find(index);
    return it == Table().end() ? nullptr : it->second.get();
}

void Texture::FreeAll() { Table().clear(); }

void Texture::TileWith(CImage& image, CDC* dc, const RECT& r, const POINT* origin) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    const POINT o = origin ? *origin : POINT{0, 0};
    image.BlitClipped(dc, &r, o.x, o.y);
}

void Texture::Tile(CDC* dc, const RECT* rect, const POINT* origin) {
    if (rect) TileWith(m_main, dc, *rect, origin);
}

void Texture::TileFrame(CDC* dc, const RECT* rect, const POINT* origin, BOOL fill) {
    if (!rect) return;
    const LONG l = rect->left, t = rect->top, r = rect->right, b = rect->bottom;
    TileWith(m_light, dc, RECT{l, t, l + 3, b}, origin);
    TileWith(m_light, dc, RECT{l + 3, t, r, t + 3}, origin);
    // The shadow steps in by one pixel per row, l at b-1, l+1 at b-2 and l+2 at b-3, which cuts
    // the lower left corner diagonally over the light edge already drawn. The next loop does the
    // same at the upper right.
    for (LONG k = 0; k < 3; ++k) TileWith(m_shadow, dc, RECT{l + k, b - 1 - k, r, b - k}, origin);
    for (LONG k = 0; k < 3; ++k) TileWith(m_shadow, dc, RECT{r - 3 + k, t + 3 - k, r - 2 + k, b - 3}, origin);
    if (fill) TileWith(m_main, dc, RECT{l + 3, t + 3, r - 3, b - 3}, origin);
}
