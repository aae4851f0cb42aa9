#pragma once
// The document and first screen of the single-document template, and the
// credits screen: the home screen ("Acc") only adjusts which of its buttons
// apply; the credits screen ("CREDI") shows the introduction text and
// scrolls the credits upward, one pixel every 50 ms of the program clock.
#include "display/screens/sprite_screen.h"
#include "platform/afx/afx.h"

class CContexte;

class CPravettoDoc : public CDocument {
    DECLARE_DYNCREATE(CPravettoDoc)
public:
    CPravettoDoc() = default;
    BOOL OnNewDocument() override;
};

class CPravettoView : public CVueSprite {
    DECLARE_SERIAL(CPravettoView)
public:
    CPravettoView();

    BOOL HasTaskBar() override { return FALSE; }
    CString GetCaption() override { return CString(); }
    CString GetTitle() override { return CString(); }
    BOOL Deactivate() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
};

// The credits timer.
constexpr UINT kCreditsTimer = 40;
// Layout rectangles and sprite of the "CREDI" screen file.
constexpr int kCreditsScrollArea = 1750;
constexpr int kCreditsPicture = 1751;
constexpr int kCreditsIntroText = 1752;

class CVueCredit : public CVueSprite {
    DECLARE_DYNCREATE(CVueCredit)
public:
    CVueCredit();
    ~CVueCredit() override;

    BOOL KeepInHistory() override { return FALSE; }
    void SetContext(CContexte* context) override;
    CContexte* GetContext() override;
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    void BuildSprites(StorageStack* screenFile) override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void Draw(const RECT* clip) override;

    const RECT& GetScrollArea() const { return m_scrollArea; }
    int GetScrollPosition() const { return m_nScrollPosition; }
    int GetPictureHeight() const { return m_nPictureHeight; }

    // The fields, in the class's order.
    CContexte* m_pContext = nullptr;
    RECT m_scrollArea{};
    int32_t m_nScrollPosition = 0;
    int32_t m_nPictureHeight = 0;
    DWORD m_dwStartTime = 0;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()
};
