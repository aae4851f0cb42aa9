#pragma once
// The program's three traces:
// - TracePrintf: printf-style text appended to "TRACE.OUT" while the
//   trace_out switch is on (start-up opens and closes the file);
// - DebugTrace: the debug trace of recognition, sound, resources and device
//   waits, which prints nothing;
// - the debug streams, whose text goes to the optional trace library
//   "Trace.dll" when it is there and is dropped otherwise.
#include <cstdio>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// The trace_out switch of the command line.
extern BOOL g_bTraceOut;
// "TRACE.OUT", open for appending while tracing; null otherwise.
extern FILE* g_pTraceFile;

// Writes to the trace file and flushes it when the switch is on and the file
// open; the caller supplies any line feed. Write errors are ignored.
void TracePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

class CxDebugStream {
public:
    CxDebugStream() = default;
    virtual ~CxDebugStream() = default;
    virtual void Output(CString text) = 0;

protected:
    CString m_strText;
};

// A debug stream of one level (0, 1 or 2) writing to "Trace.dll".
class CTraceDebugStream : public CxDebugStream {
public:
    // Binds "Trace.dll" unless it is bound already.
    explicit CTraceDebugStream(UINT level);
    void Output(CString text) override;
    UINT GetLevel() const { return m_nLevel; }

protected:
    DWORD m_dwReserved = 0;
    UINT m_nLevel;
};

// The entry points of "Trace.dll" as the streams call them.
using TRACEINITPROC = void (*)(int);
using TRACECLOSEPROC = void (*)();
using TRACEMESSAGEPROC = void (*)(int kind, const char* source_file, int line, const char* text);
using TRACESHOWTRACELISTPROC = void (*)();

// The shared binding: all null while "Trace.dll" is not bound.
extern HMODULE g_hTraceDll;
extern TRACEINITPROC g_pfnTraceInit;
extern TRACECLOSEPROC g_pfnTraceClose;
extern TRACEMESSAGEPROC g_pfnTraceMessage;
extern TRACESHOWTRACELISTPROC g_pfnTraceShowTraceList;

namespace kestrova {

// The three program-wide streams, built on first use in the order of their
// levels 2, 1, 0 and destroyed after the program ends.
struct TraceStreams {
    CTraceDebugStream level2{2};
    CTraceDebugStream level1{1};
    CTraceDebugStream level0{0};
};
TraceStreams& trace_streams();

// Frees a bound "Trace.dll" and clears the binding, so the next stream binds
// again (the program itself never releases it).
void trace_unbind_for_tests();

}  // namespace kestrova
