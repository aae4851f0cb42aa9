#pragma once
// The statistics screen: the student's progress in the current course as
// thirteen bars (seven exercise types, the crossword, video exercises, the
// two kinds of dialogue and of pronunciation training), a legend and the
// total score, with a replay of the last stored dialogue and a reset of the
// course's results. Laid out from the screen file "Synth".
#include <memory>
#include <vector>

#include "display/screens/sprite_screen.h"
#include "display/text/font_table.h"
#include "platform/base/geometry.h"

class CDialogueStatistiques;
class CSprite;

// Set by the reset; the exercise screens read it when an exercise comes
// back from the history and clear it when they are kept there.
extern BYTE g_bResultsReset;

// The three counts of a bar: total, middle, inner.
using StatGetter = void (CDialogueStatistiques::*)(int& total, int& middle, int& inner);

struct StatRow {
    UINT controlId;  // the bar's sprite in the screen file; 0 ends the table
    UINT textId;     // the label under the bar
    StatGetter getter;
};
extern const StatRow StatRowTable[14];

class StatInfo : public CInterfaceControle {
public:
    StatInfo(UINT controlId, UINT textId, StatGetter getter, int textHeight, CPolice* labelFont, CPolice* numberFont,
             CDialogueStatistiques* screen);
    ~StatInfo() override;
    StatInfo(const StatInfo&) = delete;
    StatInfo& operator=(const StatInfo&) = delete;

    void Draw(const RECT* clip) override;
    BOOL LoadFromScreen(CVueSprite* view, StorageStack* screenFile) override;
    void Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                int originY) override;

    // The parts of the bar for counts T, M, I (T already at least 1 or the
    // parts are empty at the bottom): inner, middle, filled.
    struct Parts {
        CRect inner, middle, filled;
        int yInner = 0, yMiddle = 0;
    };
    static Parts PartsOf(const CRect& sprite, int total, int middle, int inner);
    // The numbers a bar writes and where: the total above the sprite, the
    // middle and inner above their parts when they differ from the number
    // before, each moved down by its overlap with the one above it. None
    // when the total is 0.
    struct Number {
        int value;
        CRect rect;
    };
    static std::vector<Number> NumbersOf(const CRect& sprite, int textHeight, int total, int middle, int inner);
    // The counts as the bar shows them (a total below 1 takes the middle).
    void GetCounts(int& total, int& middle, int& inner) const;

    UINT GetControlId() const { return m_nControlId; }
    const CRect& GetLabelRect() const { return m_rcLabel; }
    CSprite* GetSprite() const { return m_pSprite; }
    CRect GetSpriteRect() const;

private:
    // The label's font: the screen's, made smaller until each word fits the
    // column's width and the lines its height.
    CPolice* LabelFont(CDC* dc);

    UINT m_nControlId;
    UINT m_nTextId;
    StatGetter m_getter;
    CRect m_rcLabel;
    int m_nTextHeight;
    CSprite* m_pSprite = nullptr;
    CPolice* m_pLabelFont;
    std::unique_ptr<CPolice> m_pFittedLabelFont;
    CPolice* m_pNumberFont;
    CDialogueStatistiques* m_pScreen;
};

class CDialogueStatistiques : public CVueSprite {
    DECLARE_DYNCREATE(CDialogueStatistiques)
public:
    static constexpr UINT kCommandReset = 3130;
    static constexpr UINT kCommandReplay = 3131;
    static constexpr UINT kCommandOpenDialogue = 3812;
    static constexpr COLORREF kGreen = RGB(7, 161, 7);  // the bars' and the score's
    static constexpr COLORREF kRed = RGB(255, 0, 0);
    static constexpr COLORREF kGreyBlue = RGB(138, 142, 180);

    CDialogueStatistiques();
    ~CDialogueStatistiques() override;

    BOOL KeepInHistory() override { return FALSE; }
    CString GetTitle() override;
    void Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                int originY) override;
    BOOL Enter() override;
    CContexte* GetContext() override;
    void Draw(const RECT* clip) override;
    void BuildSprites(StorageStack* screenFile) override;

    afx_msg void OnReplayDialogue();
    afx_msg void OnResetResults();

    // The getters of the rows.
    template <int Type>
    void GetExerciseStats(int& total, int& middle, int& inner);
    void GetCrosswordStats(int& total, int& middle, int& inner);
    void GetVideoStats(int& total, int& middle, int& inner);
    template <int Category>
    void GetDialogueStats(int& total, int& middle, int& inner);
    template <int Category>
    void GetPronunciationStats(int& total, int& middle, int& inner);

    const std::vector<std::unique_ptr<StatInfo>>& GetBars() const { return m_bars; }
    const std::vector<CRect>& GetHeaderRects() const { return m_headers; }
    const std::vector<CRect>& GetLegendRects() const { return m_legends; }
    int GetTotalScore() const { return m_nTotalScore; }
    BOOL IsReplayWanted() const { return m_bReplay != 0; }

protected:
    DECLARE_MESSAGE_MAP()

private:
    void EnableReplay();
    void RemoveBars();

    std::vector<std::unique_ptr<StatInfo>> m_bars;
    std::vector<CRect> m_headers;
    CPolice m_barLabelFont, m_headerFont, m_legendFont, m_scoreLabelFont, m_scoreFont, m_numberFont;
    std::vector<CRect> m_legends;
    CRect m_rcScore;
    CRect m_rcScoreLabel;
    BYTE m_bReplay = 0;
    int m_nTotalScore = 0;
};

// What the spoken-dialogue screens keep of a course's stored dialogue. The
// placeholder finds none and deletes nothing.
class DialogueStoreHost {
public:
    virtual ~DialogueStoreHost() = default;
    // A stored dialogue of the current course with a non-empty path.
    virtual BOOL HasStoredDialogue() { return FALSE; }
    // The stored dialogue script and the folder of the student's recordings.
    virtual void DeleteDialogueRecordings() {}
};
DialogueStoreHost& GetDialogueStoreHost();
void SetDialogueStoreHost(DialogueStoreHost* host);
