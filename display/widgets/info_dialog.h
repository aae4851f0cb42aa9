#pragma once
// InfoDlg: a question dialog with an icon, a text and a row of text buttons
// given by the caller; its modal result is the command id of the button
// chosen (IDCANCEL for Escape or Close).
#include <memory>
#include <vector>

#include "display/widgets/dialog_256.h"
#include "platform/base/cstring.h"

class CBoutonTexte;
class CFenTexte;
class CImage;

constexpr UINT kInfoDlgTemplate = 128;
constexpr UINT kInfoDlgButtonArea = 10581;

// One button of the row: its command id and the interface text of its label.
// A list ends with a pair whose command id is 0.
struct InfoDlgButton {
    uint32_t commandId;
    uint32_t textId;
};

class InfoDlg : public CDialogue256 {
public:
    // Title: the course's format name; text: the interface text of textId.
    // The list holds at least one button.
    InfoDlg(UINT textId, const InfoDlgButton* buttons, UINT type, uint32_t buttonSizeIndex, CWnd* parent,
            UINT helpId);
    ~InfoDlg() override;

    // Where n buttons of width w stand in an area: x of the first one.
    static int FirstButtonX(const RECT& area, int n, int w);
    const std::vector<CBoutonTexte*>& GetButtons() const { return m_buttons; }

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<CBoutonTexte*> m_buttons;  // owned
    std::vector<InfoDlgButton> m_descriptions;
    CString m_title;
    CString m_text;
    uint32_t m_nSizeIndex;
    UINT m_type;
    UINT m_helpId;
    std::unique_ptr<CImage> m_icon;
    RECT m_iconRect{};
    std::unique_ptr<CFenTexte> m_textWindow;
};
