#pragma once
// CVueOptions: the options screen (screen file "Opt") with its three tabs:
// recognition and picture and word (CVueOptionsReco, sub-storage "OptRe"),
// audio, video speed and exercise options (CVueOptionsAudioVideo, "OptAV")
// and dialogues (CVueOptionsDial, "OptDl"). The screen holds the values
// several tabs show, so that a change on one tab shows on the others; the
// tabs write the settings only on OK.
//
// COptionPage is the tabs' common base: check boxes and radio groups drawn
// with sprite buttons (variant 2 on, 1 off), sliders (a track rectangle and
// a thumb button whose id is the track's + 22), labels, the options lock,
// the title and the page's own sub-storage of "Opt". CVueMesureBruit adds
// the noise measurement (button 10360 and its level bar).
#include <memory>
#include <vector>

#include "display/screens/tab_screen.h"
#include "display/text/font_table.h"

class CContexte;

// The screen's orders to its tabs (SendMessage, wParam and lParam 0).
constexpr UINT WM_OPTIONSSTORE = WM_USER + 37;
constexpr UINT WM_OPTIONSAPPLY = WM_USER + 38;

class CVueOptions : public CVueAOnglet {
    DECLARE_DYNCREATE(CVueOptions)
public:
    CVueOptions();

    BOOL KeepInHistory() override { return FALSE; }
    BOOL Enter() override;
    void SetContext(CContexte* context) override;

    // The shared values, loaded by Enter from the settings.
    short m_nTiming = 0;        // MAIN Timing / 2 - 1
    BYTE m_bTone = 0;           // MAIN ToneEnable
    BYTE m_bReco = 0;           // MAIN RecoEnable
    BYTE m_bTimingEnabled = 0;  // MAIN TimingEnable
    DWORD m_nSpeed = 0;         // MAIN Speed
    short m_nVolume = 0;        // MAIN Volume, 0..10
    short m_nAccept = 0;        // MAIN AcceptLevel - 1
    short m_nCrossWord = 0;     // CrossWordDim - 5

protected:
    void OnOK();
    void OnCancel();
    // The noise button's command reaches the screen first: it goes on to
    // the tab that shows it.
    void OnMeasureNoise();
    DECLARE_MESSAGE_MAP()
};

class COptionPage : public CVueSprite {
    DECLARE_DYNAMIC(COptionPage)
public:
    // The page's own screen name is its sub-storage of "Opt".
    explicit COptionPage(LPCTSTR pageName);
    ~COptionPage() override;

    CString GetTitle() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    void EnterViewStorage(StorageStack* screenFile) override;

    // The options screen holding the page, null outside one.
    CVueOptions* Options() const;

    BOOL Deactivate() override;

    // A slider of the page: its track's layout id, its largest index,
    // whether it is an acceptance-level slider (never below AcceptLevelMini).
    struct Slider {
        UINT track;
        int max;
        bool acceptance;
    };

    std::vector<Slider> m_sliders;
    std::vector<WORD> m_values;  // one index per slider
    UINT m_nDragThumb = 0;
    BYTE m_bDragging = 0;
    BOOL m_bLocked = FALSE;
    BYTE m_bTimingEnabled = 0;  // the timing check box, on every page
    CPolice m_labelFont;
    std::unique_ptr<CContexte> m_pContext;

protected:
    COptionPage();
    // The layout of the page from "Opt" (its sub-storage), without the bar.
    void LoadPageScreen(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                        int originY);
    void SetLabel(UINT window, UINT text);
    void SetLabelGrey(UINT window, BOOL grey);
    void EnableControl(UINT id, BOOL enable);
    BOOL IsButtonEnabled(UINT id);
    void ShowCheck(UINT id, BOOL on);
    void SelectRadio(UINT first, UINT last, UINT chosen);
    // Press on the button's picture or on its label (same id).
    BOOL IsPressOn(UINT id, CPoint point);
    // The radio of first..last under the point, 0 none.
    UINT RadioUnder(UINT first, UINT last, CPoint point);
    // A check box pressed: its variant flips; TRUE when it is now on.
    BOOL ToggleCheck(UINT id);

    int SliderOf(UINT track) const;
    CRect TrackRect(int slider);
    void PlaceThumb(int slider);
    void PlaceThumbs();
    // Press on the slider's thumb (the drag starts) or in its track (one
    // step); FALSE when the press is on neither.
    BOOL PressThumb(int slider, CPoint point);
    BOOL PressTrack(int slider, CPoint point);
    int AcceptMini() const;
    // The timing check box and the timing thumb as m_bTimingEnabled says.
    void ShowTiming();
    // A press on the timing check box flips it and enables the timing thumb
    // with it; FALSE when the press is elsewhere.
    BOOL PressTimingCheck(CPoint point);

    // The page's values kept in the screen, for the other tabs and for OK:
    // on leaving the page and on the screen's store order.
    virtual void StoreValues() {}
    afx_msg LRESULT OnStoreValues(WPARAM, LPARAM);
    // The screen's OK: the page writes its settings.
    virtual void ApplyValues() {}
    afx_msg LRESULT OnApplyValues(WPARAM, LPARAM);

    afx_msg void OnMouseMove(UINT flags, CPoint point);
    afx_msg void OnLButtonUp(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CVueMesureBruit : public COptionPage {
    DECLARE_DYNCREATE(CVueMesureBruit)
public:
    explicit CVueMesureBruit(LPCTSTR pageName);
    ~CVueMesureBruit() override;

    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    void Draw(const RECT* clip) override;

    // A running measurement ends: the timer, the acquisition, the bar.
    void StopMeasure();
    BOOL IsMeasuring() const { return m_nTimer != 0; }

    UINT_PTR m_nTimer = 0;
    CString m_strScreen = "Opt";
    CRect m_rcBar;
    DWORD m_nLevel = 0;
    BYTE m_nSamples = 0;

    afx_msg void OnMeasureNoise();

protected:
    CVueMesureBruit();
    afx_msg void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

class CVueOptionsReco : public CVueMesureBruit {
    DECLARE_DYNCREATE(CVueOptionsReco)
public:
    CVueOptionsReco();

    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Activate() override;

    BYTE m_bImageWordMode = 0;
    BYTE m_bReco = 0;
    DWORD m_nPictureCount = 0;  // ImageWordNbActif - 2
    BYTE m_bTone = 0;

protected:
    void StoreValues() override;
    void ApplyValues() override;
    void ShowRecoDependants();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CVueOptionsAudioVideo : public COptionPage {
    DECLARE_DYNCREATE(CVueOptionsAudioVideo)
public:
    CVueOptionsAudioVideo();

    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Activate() override;

    DWORD m_nCrossWordMode = 0;
    DWORD m_nDictationMode = 0;
    DWORD m_nSpeed = 0;

protected:
    void StoreValues() override;
    void ApplyValues() override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CVueOptionsDial : public CVueMesureBruit {
    DECLARE_DYNCREATE(CVueOptionsDial)
public:
    CVueOptionsDial();

    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Activate() override;

    DWORD m_nVideoType = 0;
    BYTE m_bSubtitles = 1;
    DWORD m_nWrongAnswers = 0;  // DialogNbFalse - 1
    BYTE m_bVoiceAnswers = 1;   // NOT DialogMode
    BYTE m_bQcm = 0;
    BYTE m_bTone = 0;
    BYTE m_bVideoChoice = 1;
    DWORD m_nSpeed = 0;

protected:
    void StoreValues() override;
    void ApplyValues() override;
    void ShowVoiceGroup();
    void ShowQcmGroup();
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
