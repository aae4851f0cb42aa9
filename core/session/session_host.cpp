/*
 * Routes getter and setter through one HostSlot, so both work on the same installed host.
 */
#include "core/session/session_host.h"

#include "platform/base/host_slot.h"

namespace kestrova::session {
namespace {
HostSlot<SessionHost> g_session_host;
}  // namespace

SessionHost& GetSessionHost() { return g_session_host.get(); }
void SetSessionHost(SessionHost* host) { g_session_host.set(host); }

}  // namespace kestrova::session
