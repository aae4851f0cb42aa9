#pragma once
// CInformation: the system's own message box, titled with the course's
// format name, with a bitmap icon, bitmap buttons and a text window that can
// show any interface language. The static show operations build the title
// and the text and run the box modally.
//
// Each show goes through the message-box door of platform/base (a test's
// hook answers first); the door's slot for Source::information is filled by
// UseInformationBoxes, which start-up calls once the display runs. Without
// it the request is traced and answered with the default of the buttons
// this box shows (OK, and Cancel for MB_OKCANCEL).
#include <memory>

#include "display/widgets/dialog_256.h"
#include "platform/base/cstring.h"
#include "platform/base/message_box.h"
#include "platform/base/win_types.h"

class CWnd;
class CException;
class CImage;
class CFenTexte;
class DibButton;

// Interface texts of the box.
constexpr UINT kTextErrorNumber = 4746;
constexpr UINT kTextLoadError = 4748;
// The box's dialog template and its controls.
constexpr UINT kInformationTemplate = 119;
constexpr UINT kIconPlace = 1447;
constexpr UINT kTextPlace = 1450;

class CInformation : public CDialogue256 {
public:
    CInformation(CString title, CString text, UINT type, CWnd* parent, UINT help_id);
    ~CInformation() override;
    // The box itself, modal on the user-interface thread, with the title
    // and text as given: IDOK, IDCANCEL, or -1 when it could not be made.
    INT_PTR DoModal() override;
    INT_PTR RunBox();

    static int ShowMessage(UINT text_id, UINT type, UINT help_id);
    static int ShowMessageText(CString text, UINT type, BOOL realize_palette, UINT help_id);
    static int ShowMessageF(UINT text_id, CString extra, UINT type, UINT help_id);
    static int ShowErrorNumber(int number, UINT type);
    static int ShowErrorNumberAlt(int number, UINT type);
    static int ShowMessageTitled(CString subtitle, CString text, UINT type, UINT help_id);
    static int ShowMessageTitledId(UINT title_id, UINT text_id, UINT type, UINT help_id);
    static int ShowLoadError(LPCTSTR name, UINT help_id);
    static int ShowTestMessage(CString text);
    static int ShowTestException(CException* e);

    // The icon bits a type shows (its own, else the default of its button
    // kind), and the picture id of those bits (0: none).
    static UINT IconOf(UINT type);
    static UINT IconPicture(UINT iconBits);
    // A text with one "%d"/"%s"-like place filled by value; every other '%'
    // stays as it stands.
    static CString FormatOne(const CString& format, const CString& value);

    // Fills the door's slot for Source::information with the real box.
    static void UseInformationBoxes();
    // The box for a request of the door (runs on the user-interface thread).
    // A request carries the text id and only the argument part of the text
    // (" extra" of ShowMessageF, the number or name that 4746 and 4748
    // take), and the subtitle or its id: the box composes title and text.
    static int ShowRequest(const kestrova::MessageBoxRequest& request);
    static CString TitleOf(const kestrova::MessageBoxRequest& request);
    static CString TextOf(const kestrova::MessageBoxRequest& request);

    const CString& GetTitle() const { return m_title; }
    const CString& GetText() const { return m_text; }
    const RECT& GetIconRect() const { return m_iconRect; }

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnPaint();
    afx_msg void OnHelp();
    DECLARE_MESSAGE_MAP()

private:
    void LayOutButtons(BOOL cancelShown, BOOL helpShown);
    // The request of a box and its passage through the door.
    static int Run(UINT text_id, const CString& title, const CString& text, UINT type, UINT help_id,
                   UINT title_id = 0, BOOL realize_palette = FALSE);
    BOOL m_bRealizePalette = FALSE;

    std::unique_ptr<DibButton> m_ok;
    std::unique_ptr<DibButton> m_cancel;
    std::unique_ptr<DibButton> m_help;
    CString m_title;
    CString m_text;
    UINT m_type;
    UINT m_helpId;
    std::unique_ptr<CImage> m_icon;
    RECT m_iconRect{};
    std::unique_ptr<CFenTexte> m_textWindow;
};
