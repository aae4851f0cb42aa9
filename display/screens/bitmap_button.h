#pragma once
// CBouton256: an owner-drawn push button whose looks (up, pressed, hover,
// disabled, and optionally a second set) are pictures of a storage of a
// screen file. The task bar is built of them; its translation button
// switches between its two sets. Hover is followed by capturing the mouse;
// a release inside the button posts its command to the parent.
//
// Storage: INFO (16 bytes: u32 control id, i32 x, i32 y, u32 tooltip text
// id), UP, DOWN, FOCUS, DISABLED, and DOWN2, UP2, FOCUS2 for two sets;
// each picture storage holds BITMAPINFO and DONNEES only.
#include "core/storage/storage_stack.h"
#include "display/bitmaps/image.h"
#include "platform/afx/controls.h"

class CBouton256 : public CButton {
    DECLARE_DYNAMIC(CBouton256)
public:
    enum : BYTE { kHover = 0x01, kTwoSets = 0x20 };
    // The pictures, in their order.
    enum { kUp, kDown, kFocus, kDisabled, kDown2, kUp2, kFocus2, kDisabled2, kPictureCount };

    explicit CBouton256(BOOL dibMode);
    ~CBouton256() override;

    BOOL CreateFromStorage(CWnd* parent, StorageStack* storage, BOOL twoSets);
    // The pushed-in look (the second set when loaded, else the first set
    // swapped); the window is not redrawn here.
    void UseSecondImages();
    void UseFirstImages();
    CString* GetToolTipText(CString* out);
    // Writes `name` centred in `band` (button coordinates) of every picture
    // loaded, in `font`: black, grey on the disabled looks, moved with the
    // icon on the pressed looks.
    void WriteName(const CString& name, const RECT& band, CFont* font);
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

    BOOL IsHovered() const { return (m_nFlags & kHover) != 0; }
    UINT GetControlId() const { return m_nControlId; }
    CImage* GetNormalLook() const { return m_pNormal; }

    // The fields, in the class's order.
    CImage m_images[kPictureCount];
    CImage* m_pNormal;
    CImage* m_pPressed;
    CImage* m_pHover;
    CImage* m_pDisabled;
    BYTE m_nFlags = 0;
    BYTE m_bPressed = 0;
    UINT m_nTextId = 0;
    // From INFO.
    UINT m_nControlId = 0;
    POINT m_position{0, 0};

protected:
    void EndHover();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};
