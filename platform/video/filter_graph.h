#pragma once
// The COM-style player: CoInitialize/CoUninitialize and CoCreateInstance of
// the one class registered here, the filter graph (CLSID_FilterGraph). Its
// object answers IGraphBuilder (RenderFile), IVideoWindow, IMediaControl and
// IMediaPosition (times in seconds), over the same video player as the MCI
// devices. Other classes (the full-screen renderer among them) are not
// registered: CoCreateInstance answers REGDB_E_CLASSNOTREG.
#include "platform/base/unknown.h"
#include "platform/base/win_types.h"

using OAHWND = LONG_PTR;
using OAFilterState = LONG;
using REFTIME = double;

#define OATRUE (-1)
#define OAFALSE 0
#define State_Stopped 0
#define State_Paused 1
#define State_Running 2

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC 0x3u
#define CLSCTX_ALL 0x17u

#define REGDB_E_CLASSNOTREG (static_cast<HRESULT>(0x80040154u))
#define CLASS_E_NOAGGREGATION (static_cast<HRESULT>(0x80040110u))
#define CO_E_NOTINITIALIZED (static_cast<HRESULT>(0x800401F0u))
#define VFW_E_NOT_CONNECTED (static_cast<HRESULT>(0x80040209u))
#define VFW_E_INVALID_FILE_FORMAT (static_cast<HRESULT>(0x8004022Fu))
#define VFW_E_WRONG_STATE (static_cast<HRESULT>(0x80040227u))

extern const CLSID CLSID_FilterGraph;
extern const CLSID CLSID_ModexRenderer;
extern const IID IID_IUnknown;
extern const IID IID_IGraphBuilder;
extern const IID IID_IVideoWindow;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaPosition;
extern const IID IID_IFullScreenVideo;

struct IGraphBuilder : IUnknown {
    // Builds the graph that plays a file (the second argument is ignored).
    virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR play_list) = 0;
};

struct IVideoWindow : IUnknown {
    virtual HRESULT put_Owner(OAHWND owner) = 0;
    virtual HRESULT get_Owner(OAHWND* owner) = 0;
    virtual HRESULT put_WindowStyle(LONG style) = 0;
    virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
    virtual HRESULT get_Width(LONG* width) = 0;
    virtual HRESULT get_Height(LONG* height) = 0;
    virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
    virtual HRESULT put_FullScreenMode(LONG mode) = 0;
    virtual HRESULT get_FullScreenMode(LONG* mode) = 0;
    virtual HRESULT put_BackgroundPalette(LONG on) = 0;
    virtual HRESULT put_Visible(LONG visible) = 0;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeout_ms, OAFilterState* state) = 0;
};

struct IMediaPosition : IUnknown {
    virtual HRESULT get_Duration(REFTIME* length) = 0;
    virtual HRESULT put_CurrentPosition(REFTIME time) = 0;
    virtual HRESULT get_CurrentPosition(REFTIME* time) = 0;
    virtual HRESULT get_StopTime(REFTIME* time) = 0;
    virtual HRESULT put_StopTime(REFTIME time) = 0;
    virtual HRESULT get_PrerollTime(REFTIME* time) = 0;
    virtual HRESULT put_PrerollTime(REFTIME time) = 0;
    virtual HRESULT put_Rate(double rate) = 0;
    virtual HRESULT get_Rate(double* rate) = 0;
    virtual HRESULT CanSeekForward(LONG* can) = 0;
    virtual HRESULT CanSeekBackward(LONG* can) = 0;
};

// Per-thread initialisation counts, as COM keeps them: S_OK for the first
// call of a thread, S_FALSE for the next ones.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* out);
