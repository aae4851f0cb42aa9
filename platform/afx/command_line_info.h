#pragma once
// CCommandLineInfo: the framework's record of the command line, filled by
// CWinApp::ParseCommandLine one parameter at a time.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CCommandLineInfo {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;

    // One parameter, in order: `bFlag` when it was a switch (its '/' or '-'
    // already taken off), `bLast` for the last one.
    virtual void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast);

    // Whether a parameter as typed is a switch. The framework's rule is a
    // leading '/' or '-'; a record may narrow it (on Linux a path begins with
    // '/', so a record that knows its switches can take "/home/x" as a name).
    virtual BOOL IsSwitchParam(LPCSTR pszParam) const;

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(LPCSTR pszParam);
    void ParseParamNotFlag(LPCSTR pszParam);
    void ParseLast(BOOL bLast);
};
