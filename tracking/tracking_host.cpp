#include "tracking/tracking_host.h"

#include "platform/base/message_box.h"
#include "platform/registry/app_profile.h"
#include "platform/registry/user_folders.h"

namespace {
TrackingHost g_defaultHost;
TrackingHost* g_host = nullptr;
}  // namespace

CString TrackingHost::GetWritableFolder() { return CString((kestrova::user_data_folder() + "/").c_str()); }

int TrackingHost::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
    return static_cast<int>(kestrova::profile_get_int(section, entry, defaultValue));
}

void TrackingHost::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
    kestrova::profile_write_int(section, entry, value);
}

INT_PTR TrackingHost::RunNameDialog(const CString&, BOOL, CString&, CString&) { return IDCANCEL; }

TrackingHost& GetTrackingHost() { return g_host ? *g_host : g_defaultHost; }

void SetTrackingHost(TrackingHost* host) { g_host = host; }
