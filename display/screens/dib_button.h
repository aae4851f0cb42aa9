#pragma once
// DibButton: a small window showing one of four looks cut from one bitmap
// resource holding them side by side (0 normal, 1 pressed, 2 hover, 3
// disabled), with its own hover tracking by a timer and a short blink. Its
// command is sent (not posted) to the parent.
// CBoutonLettre: a DibButton showing one letter on a key picture, sending
// its command at the press. CBoutonTexte: a DibButton showing a text on an
// empty button picture of one of three widths.
#include "platform/afx/wnd.h"
#include "platform/base/cstring.h"

class CImage;

class DibButton : public CWnd {
    DECLARE_DYNAMIC(DibButton)
public:
    enum : BYTE { kPressed = 0x02, kCommandOnPress = 0x08 };
    enum : UINT_PTR { kHoverTimer = 1, kBlinkTimer = 2 };
    enum : int32_t { kNormal = 0, kDown = 1, kHoverState = 2, kDisabledState = 3 };
    static constexpr UINT kHoverPeriod = 100;
    static constexpr UINT kBlinkPeriod = 250;

    DibButton();
    ~DibButton() override;

    // After CWnd's, in this order. The flag has no effect on the button.
    virtual BOOL LoadBitmap(LPCTSTR name, BOOL flag);
    virtual BOOL IsActive();

    void SizeToBitmap();
    // Takes the place of a dialog's control: its text names the bitmap.
    BOOL CreateOverItem(UINT id, CWnd* dialog);
    void Blink();

    int GetState() const { return m_nState; }
    CImage* GetPicture() const { return m_pPicture; }

    // The fields, in the class's order.
    CImage* m_pPicture = nullptr;  // owned
    int32_t m_nStateWidth = 0;
    int32_t m_nHeight = 0;
    BYTE m_nFlags = 0;
    UINT_PTR m_nHoverTimer = 0;
    UINT_PTR m_nBlinkTimer = 0;
    int32_t m_nState = kNormal;

protected:
    void SetLook(int state);
    // Sends WM_COMMAND (control id) to the parent when the id is at least 1.
    void SendCommand();
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnEnable(BOOL bEnable);
    DECLARE_MESSAGE_MAP()
};

class CBoutonLettre : public DibButton {
    DECLARE_DYNAMIC(CBoutonLettre)
public:
    CBoutonLettre(char letter, CWnd* parent, const RECT* rect, UINT id);
    BOOL LoadBitmap(LPCTSTR name, BOOL flag) override;
    BOOL IsActive() override;
    // The button no longer reacts to the mouse; its look stays.
    void Deactivate() { m_bActive = 0; }
    // One look of the key bitmap the screen's mode chooses: 24 x 20 or 41 x 32.
    static SIZE GetKeySize();
    // "TOUCHE_CLAVIER" on a 640-wide screen, else "TOUCHE_CLAVIER10"; "_L"
    // appended at 8 bits per pixel or fewer.
    static CString GetKeyBitmapName();

    char m_cLetter;
    BYTE m_bActive = 1;
};

class CBoutonTexte : public DibButton {
    DECLARE_DYNAMIC(CBoutonTexte)
public:
    // size 0, 1, 2: 31, 62 or 93 pixels wide, 32 high ("BTNVIDE1".."3").
    CBoutonTexte(LPCTSTR text, CWnd* parent, const POINT* position, UINT id, int size);
    BOOL LoadBitmap(LPCTSTR name, BOOL flag) override;

    CString m_strText;
    int32_t m_nSize;
};
