#pragma once
// The program's command-line record: two named values ("version",
// "LanFile") and six switches, filled by CWinApp::ParseCommandLine.
#include "platform/afx/command_line_info.h"
#include "platform/base/cstring.h"

class PravettoCommandLineInfo : public CCommandLineInfo {
public:
    PravettoCommandLineInfo() = default;

    void ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) override;

    // '-' always introduces a switch; '/' only when the rest is one of the
    // switches below (ignoring case), so that a path such as
    // "/home/x/course" stays a plain parameter.
    BOOL IsSwitchParam(LPCSTR pszParam) const override;

    // 0: the next plain parameter is the version; 1: the language code; 2: nothing.
    int m_nPending = 2;
    CString m_strVersion = "Ver40";
    CString m_strLanguageFile;
    BYTE m_bTest = 0;
    BYTE m_bTestReco = 0;
    BYTE m_bKeepResolution = 0;
    BYTE m_bWaitIn = 0;
    BYTE m_bWaitOut = 0;
};
