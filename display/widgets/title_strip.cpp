/*
 * Shows the owner's caption and title, with a language flag, in a strip of a screen. Layout reads
 * the places from the screen file, reloads the flag if the language has changed and rebuilds the
 * text windows; Draw then fills those windows and draws them and the flag into the buffer. The two
 * share the record of the texts last shown: Layout empties it, and Draw sets a text again only
 * when it differs. A new language code therefore has no effect before the next Layout.
 */
#include "display/widgets/title_strip.h"

#include "core/config/course_config.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/text/font_table.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr int kCaptionFont = 7;
constexpr int kTitleFont = 5;

struct TextWindowPlace {
    UINT id;
    int alignment;  // 0 left, 1 centred, 2 right
    BOOL spread;
};
constexpr TextWindowPlace kWindows[] = {
    {CTitreVue::kCaptionCentred, 1, TRUE},
    {CTitreVue::kCaptionLeft, 0, FALSE},
    {CTitreVue::kTitle, 2, FALSE},
};

// Accepts a match on either the stored id or the control id. Gives null when Layout could not make
// that window, and ShowText then does nothing.
CFenTexte* FindWindow(CListeFenTexte& list, UINT id) {
    for (INT_PTR i = 0; i < list.GetCount(); ++i)
        if (list.GetAt(i)->m_nId == id || list.GetAt(i)->GetDlgCtrlID() == static_cast<int>(id)) return list.GetAt(i);
    return nullptr;
}

}  // namespace

CTitreVue::CTitreVue()
    : m_pTexts(std::make_unique<CListeFenTexte>()), m_pFlag(std::make_unique<CSprite>(kFlag, nullptr)) {}

CTitreVue::~CTitreVue() = default;

void CTitreVue::LoadFlag(StorageStack& file) {
    if (m_strLanguage.IsEmpty()) {
        m_pFlag->ReleaseDib();
        m_strLoadedLanguage.Empty();
        return;
    }
    StorageStack language(file);
    if (!language.OpenStorage(m_strLanguage, FALSE, FALSE)) {
        m_pFlag->ReleaseDib();
        return;
    }
    // Recorded before the picture is read, so a flag that fails to load is not tried again at
    // every layout in the same language.
    m_strLoadedLanguage = m_strLanguage;
    try {
        language.OpenStorage("2053", FALSE, TRUE);
        const SpriteInfo info = ReadSpriteInfo(&language);
        m_pFlag->LoadFromStorage(&language, TRUE);
        m_pFlag->Start();
        m_pFlag->MoveTo(info.position.x, info.position.y);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        CInformation::ShowTestException(e);
        m_pFlag->ReleaseDib();
    }
}

void CTitreVue::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                       int originY) {
    CInterfaceControle::Layout(out, buffer, left, top, right, bottom, originX, originY);
    StorageStack file;
    try {
        file.OpenFile(g_CourseConfig.MakeScreenFileName("Titre"), FALSE, TRUE, FALSE);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        CInformation::ShowTestException(e);
        // With the owner and buffer cleared, Draw returns at once and does not touch texts or a
        // flag left from an earlier layout.
        m_pOwner = nullptr;
        m_pBuffer = nullptr;
        return;
    }
    // The codes are compared without regard to case. The second test catches a picture still held
    // while the language is empty, when both codes may be equal.
    if (m_strLanguage.CompareNoCase(m_strLoadedLanguage) != 0 || (m_strLanguage.IsEmpty() && m_pFlag->m_pDib))
        LoadFlag(file);
    // The windows are made anew below and hold no text, so the shown texts are forgotten too;
    // otherwise Draw would find them unchanged and leave the new windows blank.
    m_pTexts->RemoveAll();
    m_strShownCaption.Empty();
    m_strShownTitle.Empty();
    if (!m_pOwner) return;
    for (const TextWindowPlace& place : kWindows) {
        CString name;
        name.Format("%u", place.id);
        CRect rect;
        try {
            rect = file.ReadRect(name);
        } catch (CException* e) {
            CaughtException<CException> owner(e);
            // A rectangle that cannot be read costs only its own window; the others are still
            // made.
            continue;
        }
        if (CFenTexte* w = m_pTexts->CreateFenTexte(&rect, place.id, m_pOwner, place.alignment, place.spread, FALSE, TRUE))
            w->SetColors(kWhite, CFenTexte::kNoColor);
    }
}

void CTitreVue::ShowText(UINT id, const CString& text, int fontEntry, const RECT* clip) {
    CFenTexte* w = FindWindow(*m_pTexts, id);
    if (!w) return;
    // Cleared and laid out without marking the window dirty: the text is
    // drawn here, in the part being drawn, and a mark would draw the strip
    // again later, over a tab screen that lies in front of it.
    w->Clear(FALSE);
    w->SetText(text, &TableFont(fontEntry), 0, TRUE, nullptr, FALSE, FALSE);
    if (!m_pOwner || !w->m_hWnd) return;
    CRect rect;
    w->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, while the clip and DrawBackground work in the
    // owner's client area.
    m_pOwner->ScreenToClient(&rect);
    // Only inside the part being drawn: elsewhere the buffer may hold what
    // lies in front of the strip (a tab screen over a tabbed screen's
    // strip), and the next drawing there starts from the background anyway.
    if (clip && !rect.IntersectRect(&rect, clip)) return;
    m_pOwner->DrawBackground(&rect);
}

void CTitreVue::Draw(const RECT* clip) {
    if (!m_pOwner || !m_pBuffer) return;
    const CString caption = m_pOwner->GetCaption();
    const CString title = m_pOwner->GetTitle();
    // Without a caption nothing is drawn, neither a title nor the flag.
    if (caption.IsEmpty()) return;
    if (title.IsEmpty()) {
        if (caption != m_strShownCaption) {
            ShowText(kCaptionCentred, caption, kCaptionFont, clip);
            m_strShownCaption = caption;
        }
        // Forgotten so that the same title, coming back later, is set again.
        m_strShownTitle.Empty();
    } else {
        if (caption != m_strShownCaption) {
            ShowText(kCaptionLeft, caption, kCaptionFont, clip);
            m_strShownCaption = caption;
        }
        if (title != m_strShownTitle) {
            ShowText(kTitle, title, kTitleFont, clip);
            m_strShownTitle = title;
        }
    }
    POINT origin{0, 0};
    m_pTexts->DrawAll(m_pBuffer, &origin, clip, nullptr);
    if (m_pFlag->m_pDib) m_pFlag->Draw(m_pBuffer, &origin, clip, nullptr);
}
