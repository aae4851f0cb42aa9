#pragma once
// The video players of the video screens: CXMedia, the abstract player;
// CXMMci, which drives an MCI digital-video device by command strings on
// the alias "Movies"; CXMAmovie, which builds a filter graph through COM.
// ChooseEngine picks the file's extension and the engine, Create makes the
// player. While any player exists the AVI driver's "DefaultOptions" value
// is held at 0 and restored afterwards. Times are milliseconds.
#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/base/win_types.h"
#include "platform/ui/ui_types.h"

struct IGraphBuilder;
struct IVideoWindow;
struct IMediaControl;
struct IMediaPosition;

class CXMedia {
public:
    CXMedia();
    virtual ~CXMedia();
    CXMedia(const CXMedia&) = delete;
    CXMedia& operator=(const CXMedia&) = delete;

    // Completes `path` (without extension) with ".avi" or ".mpg" and picks
    // the engine; FALSE (path unchanged) when neither file is chosen.
    static BOOL ChooseEngine(CString& path, BOOL* avi);
    // A CXMAmovie when the ActiveMovie flag is set, else a CXMMci.
    static CXMedia* Create();

    virtual DWORD Open(LPCSTR file, const RECT* unused) = 0;
    virtual DWORD Close() = 0;
    virtual DWORD GetLastError() = 0;
    virtual void GetErrorText(CString& text) = 0;
    virtual BOOL IsCapable() = 0;
    virtual DWORD SetTimeFormatMs() = 0;
    virtual DWORD SetRect(const CRect& rect, BOOL window) = 0;
    virtual DWORD SetSpeed(int speed) = 0;  // 0 normal, 1 slower, 2 slowest
    virtual double GetSpeed() = 0;
    virtual DWORD Play(int mode) = 0;  // 3: full screen
    virtual DWORD Pause() = 0;
    virtual DWORD Stop(LONG position) = 0;  // -1: where it is
    virtual DWORD Show(int mode) = 0;
    virtual DWORD GetStart() = 0;
    virtual DWORD GetLength() = 0;
    virtual DWORD Seek(DWORD ms) = 0;
    virtual DWORD GetPosition() = 0;
    virtual DWORD SetNotifyWindow(HWND window) = 0;
    virtual DWORD Release() = 0;
    virtual DWORD SetWindowHandle(HWND window);
    virtual DWORD SetFlag();
    virtual DWORD ClearFlag();

    // "Ended": the position reached the length, or the device stopped by
    // itself (a position may stop short of the length or pass it).
    BOOL IsAtEnd();

    HWND m_hNotify = nullptr;
    int m_nFlag = 0;
    CString m_strFile;
    DWORD m_dwSavedAviOptions = 0;

protected:
    // Sizing shared by both players: screen width × natural width / 640
    // when it fits, else the rectangle's width (height likewise against
    // 480), centred in the rectangle.
    static CRect PlaceIn(const CRect& rect, int natural_width, int natural_height);
    virtual BOOL IsStoppedDevice() { return FALSE; }
};

// The ActiveMovie flag (set by ChooseEngine) and the MCI device type.
extern BYTE g_bActiveMovie;
extern CString g_strMciDeviceType;

class CXMMci : public CXMedia {
public:
    CXMMci();
    ~CXMMci() override;

    DWORD Open(LPCSTR file, const RECT* unused) override;
    DWORD Close() override;
    DWORD GetLastError() override { return m_dwLastError; }
    void GetErrorText(CString& text) override;
    BOOL IsCapable() override;
    DWORD SetTimeFormatMs() override;
    DWORD SetRect(const CRect& rect, BOOL window) override;
    DWORD SetSpeed(int speed) override;
    double GetSpeed() override { return m_dSpeed; }
    DWORD Play(int mode) override;
    DWORD Pause() override;
    DWORD Stop(LONG position) override;
    DWORD Show(int mode) override;
    DWORD GetStart() override;
    DWORD GetLength() override;
    DWORD Seek(DWORD ms) override;
    DWORD GetPosition() override;
    DWORD SetNotifyWindow(HWND window) override;
    DWORD Release() override { return Close(); }
    DWORD SetWindowHandle(HWND window) override;

    char m_szReply[260] = "";
    CString m_strCommand;
    DWORD m_dwLastError = 0;
    HWND m_hVideo = nullptr, m_hFirstParent = nullptr;
    double m_dSpeed = 1000;
    CRect m_rect;
    int m_nNaturalWidth = 0, m_nNaturalHeight = 0;
    BOOL m_bFullScreen = FALSE;

protected:
    BOOL IsStoppedDevice() override;

private:
    DWORD Send(const CString& command);
    BOOL IsAvi() const;
    void WaitReady();
    void SendPaletteCommands();
    DWORD ReadNumber(const CString& command);
};

class CXMAmovie : public CXMedia {
public:
    CXMAmovie();
    ~CXMAmovie() override;

    DWORD Open(LPCSTR file, const RECT* unused) override;
    DWORD Close() override;
    DWORD GetLastError() override { return static_cast<DWORD>(m_hrLast); }
    void GetErrorText(CString& text) override;
    BOOL IsCapable() override;
    DWORD SetTimeFormatMs() override;
    DWORD SetRect(const CRect& rect, BOOL window) override;
    DWORD SetSpeed(int speed) override;
    double GetSpeed() override { return m_dRate; }
    DWORD Play(int mode) override;
    DWORD Pause() override;
    DWORD Stop(LONG position) override;
    DWORD Show(int mode) override;
    DWORD GetStart() override { return 0; }
    DWORD GetLength() override;
    DWORD Seek(DWORD ms) override;
    DWORD GetPosition() override;
    DWORD SetNotifyWindow(HWND window) override;
    DWORD Release() override { return Close(); }

    BYTE m_bFlags = 0;  // bit 0: full screen
    CRect m_rect;
    LONG m_nNaturalHeight = 0, m_nNaturalWidth = 0;
    double m_dRate = 1.0;
    HRESULT m_hrLast = 0;
    IGraphBuilder* m_pGraph = nullptr;
    IVideoWindow* m_pWindow = nullptr;
    IMediaControl* m_pControl = nullptr;
    IMediaPosition* m_pPosition = nullptr;

protected:
    BOOL IsStoppedDevice() override;

private:
    BOOL MakeGraph();
    BOOL m_bComStarted = FALSE;
};
