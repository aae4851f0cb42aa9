#pragma once
// CVueVideo: the video lesson screen "Video". It plays the course's video
// cut into segments, with the current segment's subtitle below it (text
// window 1806) and its translation on demand (1807). The student pauses,
// moves to the next or previous segment, starts again (3792 while this
// screen is current) or plays full screen until a key or button press;
// the end of the video sends him on to the video exercise (3902).
#include <memory>
#include <vector>

#include "display/screens/sprite_screen.h"
#include "lessons/video_segments.h"
#include "platform/base/geometry.h"

class CContexte;
class CFenTexte;
class CMonMenu;
class CPolice;
class CXMedia;

// Posted by the screen to itself with the position in lParam.
constexpr UINT WM_SHOWSEGMENT = WM_USER + 36;

class CVueVideo : public CVueSprite {
    DECLARE_SERIAL(CVueVideo)
public:
    static constexpr UINT kVideoRect = 1805;
    static constexpr UINT kSubtitleText = 1806;
    static constexpr UINT kTranslationText = 1807;
    static constexpr UINT kNextButton = 1800;
    static constexpr UINT kPreviousButton = 1801;
    static constexpr UINT kPauseButton = 1802;
    static constexpr UINT kFullScreenButton = 1803;
    static constexpr UINT kPollTimer = 10;

    CVueVideo();
    ~CVueVideo() override;

    void Serialize(CArchive& ar) override;
    BOOL KeepInHistory() override;
    CString GetTitle() override;
    BOOL CanTranslate() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    BOOL Leave() override;
    BOOL Activate() override;
    BOOL Deactivate() override;
    CContexte* GetContext() override;
    void SetContext(CContexte* context) override;
    BOOL ShowTranslation(BOOL show) override;
    void BuildSprites(StorageStack* screenFile) override;
    void AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd* clicked, int x, int y) override;
    void OnContextMenuCommand(UINT* command) override;

    // Shows the texts of the segment the position has reached.
    void OnShowSegment(DWORD position);
    // OnShowSegment until the segment the position lies in is shown.
    void CatchUp(DWORD position);

    const kestrova::lessons::VideoSegments& Segments() const { return m_segments; }
    CXMedia* Player() const { return m_pPlayer; }
    BOOL IsPaused() const { return m_bPaused; }
    BOOL IsFullScreen() const { return m_bFullScreen; }
    DWORD GetKeptPosition() const { return m_dwPosition; }
    const CRect& GetVideoRect() const { return m_rcVideo; }
    int GetTolerance() const { return m_nTolerance; }
    const std::vector<CString>& GetSubtitleTexts() const { return m_subtitleTexts; }

protected:
    afx_msg void OnNextSegment();
    afx_msg void OnPreviousSegment();
    afx_msg void OnPause();
    afx_msg void OnFullScreen();
    afx_msg void OnRestart();
    afx_msg LRESULT OnEndFullScreen(WPARAM, LPARAM);
    afx_msg LRESULT OnShowSegmentMessage(WPARAM, LPARAM position);
    afx_msg void OnTimer(UINT_PTR id);
    afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    void OpenPlayer();
    void WriteSegmentTexts(long index);
    void ColourTextsForTheirBand();
    void ShowSegmentTranslation(long index);
    void SendToExercise();
    void PlayInWindow();
    void SetPauseVariant(int variant);
    void EnableButton(UINT command, BOOL enable);
    CFenTexte* TextWindow(UINT id);
    void PostFrameCommand(UINT command);
    // A screen that goes while the film plays full screen gives the mouse
    // and the keyboard back to the screens after it.
    void ReleaseFullScreen();

    // The film could not be opened: the screen is on its way back, and its
    // activation does not try (and report) again.
    BOOL m_bOpenFailed = FALSE;
    BOOL m_bTranslationAvailable = TRUE;
    BOOL m_bActiveMovie = FALSE;
    CXMedia* m_pPlayer = nullptr;  // owned
    CString m_strError;
    CRect m_rcVideo;
    BOOL m_bKeepInHistory = TRUE;
    BOOL m_bPaused = FALSE;
    // The student's own pause, apart from the screen's while it is not
    // active: a layout again keeps the film held and its button paused;
    // activation, Restart and Full screen clear it.
    BOOL m_bStudentPaused = FALSE;
    BOOL m_bLeft = FALSE;
    BOOL m_bFullScreen = FALSE;
    int m_nSpeed = 0;
    DWORD m_dwPosition = 0;
    int m_nTolerance = 300;
    CString m_strBase;
    kestrova::lessons::VideoSegments m_segments;
    std::vector<CString> m_subtitleTexts;
    std::vector<int32_t> m_translationStarts;
    std::vector<CString> m_translationTexts;
    CPolice* m_pTranslationFont = nullptr;  // the font table's
    CPolice* m_pSubtitleFont = nullptr;
    std::unique_ptr<CContexte> m_pMenuContext;
};

// The word menu of both video screens: the clicked word's neutral form in
// the glossary and its pronunciation training, each when the glossary has
// it and the view allows the command.
void AppendVideoWordItems(CVueBase& view, CMonMenu* menu, CContexte* context);

// The program-wide video full-screen flag (the main frame reads it).
void SetVideoFullScreenFlag(BOOL on);
BOOL GetVideoFullScreenFlag();
