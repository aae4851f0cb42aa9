#pragma once
// CTitreVue: the band at the top of the screens showing the screen's
// caption and title in white over the screen's background, with the flag
// of the current course's language, laid out from the screen file "Titre":
// streams "2050", "2051", "2052" (16-byte rectangles of the three text
// windows) and one storage per language code holding the flag storage
// "2053" (INFO: byte 0 unused, i32 x, i32 y; then a sprite's picture).
#include <memory>

#include "display/screens/buffer_view.h"
#include "platform/base/cstring.h"

class CListeFenTexte;
class CSprite;

class CTitreVue : public CInterfaceControle {
public:
    enum : UINT { kCaptionCentred = 2050, kCaptionLeft = 2051, kTitle = 2052, kFlag = 2053 };

    CTitreVue();
    ~CTitreVue() override;
    CTitreVue(const CTitreVue&) = delete;
    CTitreVue& operator=(const CTitreVue&) = delete;

    // The current course's language code, "" without a course.
    void SetLanguage(CString code) { m_strLanguage = code; }
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    void Draw(const RECT* clip) override;

    CSprite* GetFlag() const { return m_pFlag.get(); }
    CListeFenTexte& GetTexts() { return *m_pTexts; }

    // The fields, in the class's order.
    std::unique_ptr<CListeFenTexte> m_pTexts;
    std::unique_ptr<CSprite> m_pFlag;
    CString m_strLanguage;
    CString m_strLoadedLanguage;
    CString m_strShownCaption;
    CString m_strShownTitle;

private:
    void LoadFlag(StorageStack& file);
    // Window `id` gets `text` and its rectangle is repainted within clip.
    void ShowText(UINT id, const CString& text, int fontEntry, const RECT* clip);
};
