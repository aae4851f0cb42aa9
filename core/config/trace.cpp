#include "core/config/trace.h"

#include <cstdarg>
#include <iterator>

#include "platform/resources/library.h"

BOOL g_bTraceOut = FALSE;
FILE* g_pTraceFile = nullptr;

HMODULE g_hTraceDll = nullptr;
TRACEINITPROC g_pfnTraceInit = nullptr;
TRACECLOSEPROC g_pfnTraceClose = nullptr;
TRACEMESSAGEPROC g_pfnTraceMessage = nullptr;
TRACESHOWTRACELISTPROC g_pfnTraceShowTraceList = nullptr;

void TracePrintf(const char* format, ...) {
    if (!g_bTraceOut || !g_pTraceFile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(g_pTraceFile, format, args);
    va_end(args);
    std::fflush(g_pTraceFile);
}

void DebugTrace(const char*, ...) {}

namespace {

void clear_binding() {
    g_hTraceDll = nullptr;
    g_pfnTraceInit = nullptr;
    g_pfnTraceClose = nullptr;
    g_pfnTraceMessage = nullptr;
    g_pfnTraceShowTraceList = nullptr;
}

// Entry points come back as FARPROC; going through void(*)() is the
// sanctioned way to turn one function pointer type into another.
template <class Proc>
Proc entry(HMODULE library, const char* name) {
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// Binds the library only when it has all four entry points; a partial one
// is freed so that the next stream tries again.
void bind_trace_library() {
    if (g_hTraceDll) return;
    HMODULE library = LoadLibraryA("Trace.dll");
    if (!library) return;
    auto init = entry<TRACEINITPROC>(library, "TraceInit");
    auto close = entry<TRACECLOSEPROC>(library, "TraceClose");
    auto message = entry<TRACEMESSAGEPROC>(library, "TraceMessage");
    auto show = entry<TRACESHOWTRACELISTPROC>(library, "TraceShowTraceList");
    if (!init || !close || !message || !show) {
        FreeLibrary(library);
        clear_binding();
        return;
    }
    g_hTraceDll = library;
    g_pfnTraceInit = init;
    g_pfnTraceClose = close;
    g_pfnTraceMessage = message;
    g_pfnTraceShowTraceList = show;
    g_pfnTraceInit(0);
}

}  // namespace

CTraceDebugStream::CTraceDebugStream(UINT level) : m_nLevel(level) { bind_trace_library(); }

void CTraceDebugStream::Output(CString text) {
    if (!g_pfnTraceMessage) return;
    // The library's message kind and the line it is told the text came from.
    struct Route {
        int kind;
        int line;
    };
    static constexpr Route kRoutes[] = {{1, 122}, {2, 118}, {0, 126}};
    if (m_nLevel >= std::size(kRoutes)) return;
    g_pfnTraceMessage(kRoutes[m_nLevel].kind, "Trace", kRoutes[m_nLevel].line, text);
}

namespace kestrova {

TraceStreams& trace_streams() {
    static TraceStreams streams;
    return streams;
}

void trace_unbind_for_tests() {
    if (g_hTraceDll) FreeLibrary(g_hTraceDll);
    clear_binding();
}

}  // namespace kestrova
