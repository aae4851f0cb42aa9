/*
 * Holds the installed host pointer and falls back to a static default while it is null.
 */
#include "display/screens/display_host.h"

namespace {
DisplayHost g_defaultHost;
DisplayHost* g_host = nullptr;
}  // namespace

DisplayHost& GetDisplayHost() { return g_host ? *g_host : g_defaultHost; }

void SetDisplayHost(DisplayHost* host) { g_host = host; }
