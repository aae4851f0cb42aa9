#include "tracking/tracking_host.h"

#include "platform/base/message_box.h"
#include "platform/registry/user_folders.h"

namespace {
TrackingHost g_defaultHost;
TrackingHost* g_host = nullptr;
}  // namespace

CString TrackingHost::GetWritableFolder() { return CString((kestrova::user_data_folder() + "/").c_str()); }

INT_PTR TrackingHost::RunNameDialog(const CString&, BOOL, CString&, CString&) { return IDCANCEL; }

TrackingHost& GetTrackingHost() { return g_host ? *g_host : g_defaultHost; }

void SetTrackingHost(TrackingHost* host) { g_host = host; }
