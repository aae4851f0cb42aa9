#pragma once
// CChrono: the timer panel of the exercise screens, a child window hosted
// by a back-buffered screen as one of its controls. It shows a time bar (the
// time spent against a limit) and a question bar (questions done), each
// with a caption, over a background picture of the screen file. A worker
// ticks once a second so that the time bar moves, and reports time-up to the
// owner screen once per start.
//
// CCercle: a red circle of 40 x 40 pixels that an exercise screen puts
// around a point.
#include <atomic>
#include <memory>
#include <vector>

#include "display/screens/buffer_view.h"
#include "platform/afx/wnd.h"
#include "platform/base/sync.h"

class CPolice;
class CSprite;
class StorageStack;
class CWinThread;

constexpr UINT WM_CHRONOTICK = WM_USER + 34;
constexpr UINT WM_CHRONOTIMEUP = WM_USER + 35;

// Layout elements of the screen file.
constexpr UINT kChronoPanel = 3110;
constexpr UINT kChronoQuestionBarBoth = 3111;
constexpr UINT kChronoQuestionCaptionBoth = 3112;
constexpr UINT kChronoBar = 3114;
constexpr UINT kChronoCaption = 3115;
constexpr UINT kChronoFirstPicture = 3116;
// Interface texts of the captions.
constexpr UINT kTextChronoQuestions = 3111;
constexpr UINT kTextChronoTime = 3113;

class CChrono : public CWnd, public CInterfaceControle {
public:
    CChrono();
    ~CChrono() override;

    // CInterfaceControle
    void Attach(CBufferView* view) override;
    BOOL LoadFromScreen(CVueSprite* view, StorageStack* stack) override;
    void Draw(const RECT* clip) override;

    // mode bit 0: time bar, bit 1: question bar. limit 0: nothing counts.
    void Start(CSyncObject* stopEvent, int mode, DWORD limitMs, DWORD elapsedMs, int a, int b, BOOL withWorker);
    // The elapsed ms; 0 (nothing changed) when the event is not the running key.
    DWORD Stop(CSyncObject* stopEvent, BOOL waitForWorker);
    void SetValues(BOOL enable, int a, int b);

    // The time fraction (0 .. 1) and the question fraction the bars show.
    double TimeFraction() const;
    double QuestionFraction() const;
    // The time bar's colour for a fraction.
    static COLORREF TimeColour(double fraction);
    BOOL HasWorker() const { return m_pWorker.load() != nullptr; }
    int GetMode() const { return m_nMode; }
    const RECT& GetPanelRect() const { return m_panel; }
    const RECT& GetBarRect() const { return m_bar; }

protected:
    afx_msg void OnDestroy();
    afx_msg LRESULT OnChronoTick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnChronoTimeUp(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    static UINT WorkerProc(LPVOID self);
    void MarkDirty(const RECT& r);

    // Shared with the worker: atomics. Tick counts are signed 64-bit: no
    // wrap, and a start before the program clock's zero (elapsed time
    // carried in) stays ordered.
    std::atomic<CSyncObject*> m_pStopEvent{nullptr};
    std::atomic<long long> m_start{0};
    std::atomic<long long> m_end{0};
    std::atomic<long long> m_now{0};
    std::atomic<bool> m_bCounting{false};
    int m_nQuestionDone = 0;
    int m_nQuestionCount = 0;
    std::atomic<CWinThread*> m_pWorker{nullptr};
    std::vector<std::unique_ptr<CSprite>> m_pictures;
    CSprite* m_byMode[4]{};
    int m_nMode = 0;
    RECT m_panel{};
    RECT m_questionBarBoth{};
    RECT m_questionCaptionBoth{};
    RECT m_bar{};
    RECT m_caption{};
    std::unique_ptr<CPolice> m_pFont;
    // Wakes the worker at once when the count stops (the key may never be
    // signalled); the worker is joined, not waited for by a semaphore.
    CEvent m_wake{FALSE, TRUE};
    std::atomic<HWND> m_hWndShared{nullptr};
    std::atomic<bool> m_bViewGone{false};
    void JoinWorker();
};

class CCercle : public CWnd {
public:
    BOOL Create(UINT id, CWnd* parent);
    void ShowAt(int x, int y);

    BOOL m_bVisible = FALSE;
    RECT m_rect{};

protected:
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()
};
