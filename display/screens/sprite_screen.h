#pragma once
// CVueSprite: the screen class nearly every screen derives from. It builds
// the screen from its screen-layout file (background, sprite buttons, text
// windows, help maps, the screen's own sprites), draws them through the
// back buffer's dirty rectangles, follows the cursor over its buttons,
// posts button commands to the main window, shows tooltips and the
// right-click menu and answers context-help questions.
//
// Screen file, the parts read here: IMAGE (the background, BMP or PCX);
// MAPID/MCTRL (u32 n, n x {u32 control id, u32 help id}; id 0 is the
// screen's own topic; a later record replaces an earlier one) and
// MAPID/VRECT (u32 n, n x {i32 l, t, r, b, u32 help id}); Bouton1, Bouton2,
// ... up to the first gap; Texte1, Texte2, ... (the text windows).
#include <map>
#include <memory>
#include <vector>

#include "core/storage/storage_stack.h"
#include "display/screens/buffer_view.h"
#include "display/screens/sprite_list.h"
#include "platform/base/coll_array.h"

class CBoutonDeSprite;
class CFenTexte;
class CListeFenTexte;
class CMonMenu;
class CSprite;
class ToolTip;

// The help hit kinds.
enum : int32_t { kHelpHitControl = 0, kHelpHitButton = 1, kHelpHitPoint = 2 };

// A rectangle of the client area with its help id (VRECT).
struct HelpRect {
    RECT rect;
    UINT helpId;
};

// MCTRL into the map and VRECT into the list: the count is bounded by what
// the stream holds and reading stops at its end. The task bar reads its
// help maps with the same functions.
void ReadControlHelpMap(CFile& stream, std::map<UINT, UINT>& map);
void ReadRectHelpList(CFile& stream, std::vector<HelpRect>& list);
// Both, from the MAPID storage of a screen file; the file's exception passes
// on when that storage or a stream of it is missing.
void ReadHelpMaps(const StorageStack& file, std::map<UINT, UINT>& controls, std::vector<HelpRect>& rects);

class CVueSprite : public CBufferView {
    DECLARE_DYNAMIC(CVueSprite)
public:
    CVueSprite(LPCTSTR name, UINT idd);
    ~CVueSprite() override;

    // 21..25.
    virtual void BuildSprites(StorageStack* screenFile);
    virtual void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y);
    virtual void OnContextMenuCommand(UINT* command);
    virtual void EnterViewStorage(StorageStack* screenFile);
    virtual void PaintTo(CDC* dc, const RECT* r);

    BOOL Enter() override;
    BOOL Leave() override;
    void Draw(const RECT* clip) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // TRUE, or the exception passes on (after the test-mode report) with
    // the freeze count given back.
    BOOL LoadScreen(CString fileName);
    // FALSE for a screen file that is missing or damaged, the exception
    // dealt with here: for screens that cannot go on without theirs.
    BOOL TryLoadScreen(CString fileName);
    // The same from a file opened elsewhere (the stack is copied).
    BOOL LoadScreenStorage(const StorageStack& file);
    void ResetScreen();
    void LoadSprite(StorageStack* screenFile, int id);
    void AddSprite(CSprite* sprite);
    void RemoveSprite(UINT id);
    CSprite* FindSprite(UINT id);
    CBoutonDeSprite* FindButton(UINT command);
    void RemoveButton(UINT command);
    CWnd* GetControl(UINT id);
    void SetPaletteFrom(CSprite* sprite);
    void SetPaletteFromDib(CDib* picture);
    DWORD GetHelpId();
    DWORD GetContextHelp(UINT* command);

    // (x, y) in client coordinates; window is the window under the cursor.
    void UpdateHover(int x, int y, CWnd* window);


    CListeSprite& GetSprites() { return m_sprites; }
    CListeFenTexte& GetTextWindows() { return *m_pTextWindows; }
    StorageStack& GetScreenFile() { return m_screenFile; }
    ToolTip* GetToolTip() const { return m_pToolTip; }

    // The fields, in the class's order.
    CListeSprite m_sprites;
    StorageStack m_screenFile;
    CArray<CBoutonDeSprite*, CBoutonDeSprite*> m_buttons;  // owned
    CBoutonDeSprite* m_pHovered = nullptr;
    std::unique_ptr<CListeFenTexte> m_pTextWindows;
    ToolTip* m_pToolTip = nullptr;  // owned
    std::map<UINT, UINT> m_controlHelp;
    std::vector<HelpRect> m_rectHelp;
    int32_t m_nHelpHitKind = kHelpHitPoint;
    UINT m_nHelpHitId = 0;
    POINT m_helpHitPoint{0, 0};

protected:
    CVueSprite();

    // The loading, from the named file or from the stack given.
    BOOL LoadScreenFrom(const CString* fileName, const StorageStack* opened);
    // Step 7 of the loading: "Bouton1", "Bouton2", ... up to the first gap.
    void LoadButtons();
    // The help id of a client point by the rectangle list; FALSE when no
    // rectangle holds it.
    BOOL FindRectHelp(POINT p, UINT* helpId) const;
    // Id 0 of the control help map, `absent` when there is none.
    UINT OwnHelpId(UINT absent) const;
    // This screen or one of its children.
    BOOL IsOwnWindow(HWND hwnd) const;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg LRESULT OnHelpHitTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetToolTipText(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDisableAllButtons();
    afx_msg void OnEnableAllButtons();
    DECLARE_MESSAGE_MAP()
};

// The commands a screen answers by disabling or enabling all its buttons.
constexpr UINT ID_DISABLE_ALL_BUTTONS = 130;
constexpr UINT ID_ENABLE_ALL_BUTTONS = 131;
