#pragma once
// Texture: background pictures loaded once at start-up from the program
// folder and tiled into rectangles; the dialogs paint their background and
// their 3-pixel raised frame with them. Texture 0 is "FonDlg": FonDlgL.bmp,
// FonDlgCL.bmp (light edge) and FonDlgSL.bmp (shadow edge), with E in place
// of L on a high-colour display.
#include "display/bitmaps/image.h"
#include "platform/base/cstring.h"

class Texture {
public:
    // prefix: the program folder and the texture's name; suffix "L" or "E".
    Texture(const CString& prefix, const CString& suffix);

    // Called once by start-up after the palettes are loaded; TRUE.
    static BOOL LoadAll();
    // Loads from another folder (ending with a separator) and display kind.
    static BOOL LoadAllFrom(const CString& folder, BOOL highColour);
    static Texture* Find(int index);
    static void FreeAll();

    // Tiles the main picture into a non-empty rectangle, anchored at origin.
    void Tile(CDC* dc, const RECT* rect, const POINT* origin);
    void TileFrame(CDC* dc, const RECT* rect, const POINT* origin, BOOL fill);

    CImage m_main{TRUE};
    CImage m_light{TRUE};
    CImage m_shadow{TRUE};

private:
    static void TileWith(CImage& image, CDC* dc, const RECT& r, const POINT* origin);
};
