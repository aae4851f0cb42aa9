/*
 * Supplies the default host's folder, profile and name dialog answers, and keeps the slot through
 * which the rest of tracking reaches the current host. GetTrackingHost looks in the slot at each
 * call.
 */
#include "tracking/tracking_host.h"

#include "platform/base/message_box.h"
#include "platform/registry/app_profile.h"
#include "platform/fs/user_folders.h"
#include "platform/base/host_slot.h"

namespace {
kestrova::HostSlot<TrackingHost> g_tracking_host;
}  // namespace

CString TrackingHost::GetWritableFolder() { return CString((kestrova::user_data_folder() + "/").c_str()); }

int TrackingHost::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
    return static_cast<int>(kestrova::profile_get_int(section, entry, defaultValue));
}

void TrackingHost::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
    kestrova::profile_write_int(section, entry, value);
}

// Leaves both output strings untouched, so they mean nothing after IDCANCEL.
INT_PTR TrackingHost::RunNameDialog(const CString&, BOOL, CString&, CString&) { return IDCANCEL; }

TrackingHost& GetTrackingHost() { return g_tracking_host.get(); }

void SetTrackingHost(TrackingHost* host) { g_tracking_host.set(host); }
