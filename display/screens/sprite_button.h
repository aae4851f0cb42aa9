#pragma once
// CBoutonDeSprite: a button drawn in its screen's back buffer: a command id,
// a position, a tooltip text id and one sprite showing the picture of the
// current state (0 up, 1 pressed, 2 hover, 3 disabled; -1 none).
//
// Button storage ("Bouton%d" of a screen file): INFO (16 bytes: u32 command
// id, i32 x, i32 y, u32 tooltip text id), UP, and optionally DOWN (which
// makes a push button), FOCUS, DISABLED and the variants "%s%d" (UP2,
// FOCUS2, ...). Each state storage is a sprite storage whose position is
// relative to the button's.
//
// CTextePourBt: a label drawn centred over the button's picture each time
// the sprite is drawn, bold for even picture variants.
#include "core/storage/storage_stack.h"
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/object.h"

class CDib;
class CDibDC;
class CPolice;
class CSprite;
class CVueSprite;
class CWnd;

class CTextePourBt {
public:
    CTextePourBt(int left, int top, int right, int bottom, CString text, CPolice* font);
    virtual ~CTextePourBt() = default;
    // Draws the text into the back buffer; clip and background are not
    // used. `screen` is the window whose DC measures the text when no
    // window is active (the owner screen).
    virtual BOOL Draw(CDibDC* buffer, const POINT* origin, const RECT* clip, CDib* background, BOOL bold);

    CString m_strText;
    int32_t m_nLeft, m_nTop, m_nRight, m_nBottom;
    CPolice* m_pFont;  // not owned
    // The screen of the button that carries the label (its DC stands in
    // for the active window's when none is active).
    CWnd* m_pScreen = nullptr;
};

class CBoutonDeSprite : public CObject {
    DECLARE_DYNAMIC(CBoutonDeSprite)
public:
    enum : int32_t { kNone = -1, kUp = 0, kDown = 1, kFocus = 2, kDisabled = 3 };

    CBoutonDeSprite();
    ~CBoutonDeSprite() override;
    CBoutonDeSprite(const CBoutonDeSprite&) = delete;
    CBoutonDeSprite& operator=(const CBoutonDeSprite&) = delete;

    // FALSE when the storage does not exist; an INFO missing or shorter
    // than 16 bytes throws CFileException after the button is released.
    BOOL Create(CVueSprite* owner, StorageStack* screenFile, CString name);
    void Release();
    // TRUE when done (or already shown); FALSE when no picture loaded.
    BOOL SetState(int state, int variant);
    // Acts only when the enabled-ness changes.
    BOOL Enable(BOOL enable);
    // Unconditionally up or disabled.
    BOOL SetEnabled(BOOL enable);
    void SetLabel(int left, int top, int right, int bottom, CString text, CPolice* font);

    BOOL IsPushButton() const { return m_bPushButton; }
    UINT GetCommand() const { return m_nCommand; }
    int GetState() const { return m_nState; }
    CSprite* GetSprite() const { return m_pSprite; }

    // The fields, in the class's order.
    CSprite* m_pSprite = nullptr;  // owned; also in the owner's list
    int32_t m_nState = kNone;
    CVueSprite* m_pOwner = nullptr;
    StorageStack m_screenFile;
    CString m_strName;
    UINT m_nCommand = 0;
    POINT m_position{0, 0};
    BOOL m_bPushButton = TRUE;
    int32_t m_nVariant = 0;
    UINT m_nTextId = 0;
    CTextePourBt* m_pLabel = nullptr;  // owned
    BYTE m_bRectHover = 1;

private:
    void LoadStateImage(StorageStack* storage);
    void LoadStillImage(StorageStack* storage, BOOL opaque);
    void LoadAnimatedImage(StorageStack* storage);
    // Takes the sprite out of the owner's list (refreshing when it was
    // there) and deletes it.
    void DropSprite();
    // A new sprite of this button into the owner's list.
    void AdoptSprite(CSprite* sprite);
};
