/*
 * Sorts the program's arguments into named values and flags. IsSwitchParam settles whether an
 * argument is a switch and ParseParam stores it; m_nPending carries the state from one call to the
 * next, so arguments must arrive in command-line order.
 */
#include "core/config/command_line.h"

#include <strings.h>

#include "core/config/trace.h"

namespace {

// A switch tested in ParseParam but absent here works after '-' only; after '/' it passes for a
// path.
const char* const kSwitches[] = {"version", "LanFile", "trace_out", "test", "test_reco", "keep_res", "wait_in", "wait_out"};

bool is_switch_name(LPCSTR name) {
    for (const char* s : kSwitches)
        if (strcasecmp(name, s) == 0) return true;
    return false;
}

}  // namespace

BOOL PravettoCommandLineInfo::IsSwitchParam(LPCSTR pszParam) const {
    if (pszParam == nullptr) return FALSE;
    if (pszParam[0] == '-') return TRUE;
    return pszParam[0] == '/' && is_switch_name(pszParam + 1);
}

void PravettoCommandLineInfo::ParseParam(LPCSTR pszParam, BOOL bFlag, BOOL bLast) {
    const char* p = pszParam ? pszParam : "";
    if (bFlag) {
        // Each switch first drops a pending value: in "-version -test X", X does not become the
        // version.
        m_nPending = 2;
        if (strcasecmp(p, "version") == 0)
            m_nPending = 0;
        else if (strcasecmp(p, "LanFile") == 0)
            m_nPending = 1;
        else if (strcasecmp(p, "trace_out") == 0)
            g_bTraceOut = TRUE;  // at once: tracing starts before the settings are read
        else if (strcasecmp(p, "test") == 0)
            m_bTest = 1;
        else if (strcasecmp(p, "test_reco") == 0)
            m_bTestReco = 1;
        else if (strcasecmp(p, "keep_res") == 0)
            m_bKeepResolution = 1;
        else if (strcasecmp(p, "wait_in") == 0)
            m_bWaitIn = 1;
        else if (strcasecmp(p, "wait_out") == 0)
            m_bWaitOut = 1;
    } else {
        if (m_nPending == 0)
            m_strVersion = p;
        else if (m_nPending == 1)
            m_strLanguageFile = p;
        // One value per switch: a second plain parameter reaches only the base class.
        m_nPending = 2;
    }
    CCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
