#pragma once
// CDiaporama: the slide show "DIAPO", the course's lessons as small
// pictures, eight to a strip and four strips at a time; clicking a picture
// opens its lesson (3787). Each strip is a CBande, a child window that is
// also a control of the screen: it loads its strip picture, knows where its
// cells are, draws itself into the screen's back buffer with the selected
// cell framed and reports a click on a cell to its screen.
#include <memory>
#include <vector>

#include "display/screens/buffer_view.h"
#include "display/screens/sprite_screen.h"
#include "platform/afx/wnd.h"
#include "platform/base/geometry.h"

class CDib;
class CSprite;

namespace kestrova::lessons {
constexpr int kCellsPerStrip = 8;
constexpr int kVisibleStrips = 4;
// The cells of a strip picture `height` pixels high (the cell size) in a
// strip whose frame picture is `frameHeight` high: W 530 when the 8th
// character from the end of the file name is '6', else 830; gap g =
// (W - 8h) / 8; cell k from x = g / 2 + k (g + h), y = (frameHeight - h) / 2.
std::vector<CRect> StripCells(const CString& fileName, int height, int frameHeight, int count);
// The strip picture's file of strip `index` (from 0).
CString StripFileName(const CString& courseFolder, const CString& prefix, int index);
// The first strip that keeps a selected picture in the visible strips.
int FirstStripFor(int selectedPicture);
}  // namespace kestrova::lessons

class CBande : public CWnd, public CInterfaceControle {
public:
    CBande();
    ~CBande() override;

    void Attach(CBufferView* view) override;
    void Draw(const RECT* clip) override;
    // FALSE (no cells, the frame alone) when the picture cannot be read.
    BOOL SetPicture(CSprite* frame, const CString& file, int cells, int selected);

    const std::vector<CRect>& Cells() const { return m_cells; }
    int GetSelectedCell() const { return m_nSelected; }
    CDib* GetStripPicture() const { return m_pStrip.get(); }
    // The cell holding a point of the strip window, -1 none.
    int CellAt(CPoint point) const;

protected:
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
    DECLARE_MESSAGE_MAP()

    CSprite* m_pFrame = nullptr;  // the screen's
    std::unique_ptr<CDib> m_pStrip;
    int m_nSelected = -1;
    std::vector<CRect> m_cells;
};

class CDiaporama : public CVueSprite {
    DECLARE_DYNCREATE(CDiaporama)
public:
    static constexpr UINT kFrameSprite = 2152;
    static constexpr UINT kFirstPlace = 2153;
    static constexpr UINT kPreviousButton = 2150;
    static constexpr UINT kNextButton = 2151;

    CDiaporama();
    ~CDiaporama() override;

    BOOL KeepInHistory() override { return FALSE; }
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void OnControlNotify(CInterfaceControle* sender, int code) override;
    void BuildSprites(StorageStack* screenFile) override;

    void ShowPicture(BOOL rebuild);

    const std::vector<std::unique_ptr<CBande>>& Strips() const { return m_strips; }
    const std::vector<CRect>& Places() const { return m_places; }
    int GetFirstStrip() const { return m_nFirstStrip; }
    int GetSelectedPicture() const { return m_nSelected; }

protected:
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    DECLARE_MESSAGE_MAP()

    int PictureCount() const;
    void DropStrips();

    std::vector<std::unique_ptr<CBande>> m_strips;
    std::vector<CRect> m_places;
    int m_nFirstStrip = 0;
    std::unique_ptr<CSprite> m_pFrame;
    int m_nSelected = -1;
};
