#pragma once
// CVueAOnglet: a screen with a row of tab buttons and one area in which it
// shows one of several tab screens. Each tab is a whole screen of its own
// class, created the first time it is selected, kept while the container
// lives, drawn into the container's back buffer inside the tab area and
// archived with the container in the back history. The current tab's button
// shows its second picture variant and sits in front of the others.
//
// Subclasses pass the screen name and the command range to the constructor,
// add one runtime class per tab, and route the command range to OnTabCommand
// in their message map (ON_COMMAND_RANGE(first, last, OnTabCommand)).
#include "display/screens/sprite_screen.h"
#include "platform/base/coll_array.h"

class CContexte;

class CVueAOnglet : public CVueSprite {
    DECLARE_SERIAL(CVueAOnglet)
public:
    CVueAOnglet();  // dynamic creation: empty name, commands 0 and 0
    CVueAOnglet(LPCTSTR name, UINT firstCommand, UINT lastCommand);
    ~CVueAOnglet() override;

    void Serialize(CArchive& ar) override;
    BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    CString GetTitle() override;
    BOOL CanTranslate() override;
    BOOL ShowTranslation(BOOL show) override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    void BuildSprites(StorageStack* screenFile) override;

    // tab is 1-based. FALSE when the tab cannot be made.
    virtual BOOL SelectTab(int tab);
    // tab 0 stands for 1; returns the number of the tab created. Throws the
    // framework's user exception when the tab's window cannot be made.
    virtual int CreateTab(int tab);
    virtual void DestroyTab(int tab);

    // The tab buttons' command handler.
    afx_msg void OnTabCommand(UINT id);

    int GetTabCount() const { return static_cast<int>(m_Tabs.GetSize()); }
    CVueBase* GetTab(int index) const { return m_Tabs[index]; }
    int GetCurrentTab() const { return m_nCurrent; }

    CArray<CRuntimeClass*, CRuntimeClass*> m_TabClasses;  // index 0 = tab 1
    CArray<CVueBase*, CVueBase*> m_Tabs;                  // null until created
    int m_nCurrent = -1;                                  // index of the tab shown, -1 none
    CRect m_rcTabArea;                                    // stream UTILE
    CContexte* m_pContext = nullptr;                      // own copy, handed to new tabs
    UINT m_nFirstCommand = 0;
    UINT m_nLastCommand = 0;
    CRect m_rcButtonBand;  // layout rectangle 2054, redrawn at every tab change

protected:
    // The look of a tab's button: selected (variant one up, two in front) or not.
    void MarkButton(int index, BOOL selected);
    // The tab's layout into the container's back buffer at the tab area.
    void LayoutTab(CVueBase* tab);
    // The tab windows end with the container's: their slots are emptied
    // first, so that nothing reaches a tab after its window took it away.
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};
