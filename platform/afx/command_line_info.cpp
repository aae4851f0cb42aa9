/*
 * Sorts command line parameters, handed in one at a time, into a shell command, run flags and
 * names. ParseParam sends a parameter to the switch branch or the plain-name branch, and both
 * write the same record. Order matters: a plain parameter is read in the light of the switches
 * before it, and the last one settles what depends on the whole line.
 */
#include "platform/afx/command_line_info.h"

#include <strings.h>

#include <cstring>

void CCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) {
    if (pszParam == nullptr) pszParam = "";
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

BOOL CCommandLineInfo::IsSwitchParam(LPCSTR pszParam) const {
    return pszParam != nullptr && (pszParam[0] == '/' || pszParam[0] == '-');
}

// An unknown switch matches no branch and changes nothing; a later command switch replaces an
// earlier one.
void CCommandLineInfo::ParseParamFlag(LPCSTR pszParam) {
    // "pt" and "p" are compared with case, the others without.
    if (std::strcmp(pszParam, "pt") == 0) {
        m_nShellCommand = FilePrintTo;
    } else if (std::strcmp(pszParam, "p") == 0) {
        m_nShellCommand = FilePrint;
    } else if (strcasecmp(pszParam, "Unregister") == 0 || strcasecmp(pszParam, "Unregserver") == 0) {
        m_nShellCommand = AppUnregister;
    } else if (std::strcmp(pszParam, "dde") == 0) {
        m_bShowSplash = FALSE;
        m_nShellCommand = FileDDE;
    } else if (strcasecmp(pszParam, "Embedding") == 0) {
        m_bShowSplash = FALSE;
        m_bRunEmbedded = TRUE;
    } else if (strcasecmp(pszParam, "Automation") == 0) {
        m_bShowSplash = FALSE;
        m_bRunAutomated = TRUE;
    }
}

void CCommandLineInfo::ParseParamNotFlag(LPCSTR pszParam) {
    // The first plain parameter names the document; with "pt" the next three
    // name the printer, its driver and its port.
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
    if (!bLast) return;
    // FileNew is the default, so here no switch chose a command: "a.txt" alone becomes FileOpen,
    // while "/p a.txt" stays FilePrint.
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty()) m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}
