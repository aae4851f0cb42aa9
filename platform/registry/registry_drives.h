#pragma once
// The drive table the user keeps in the registry hive, under
// HKEY_CURRENT_USER\Software\Kestrova\Drives: a REG_SZ value per letter
// ("C" = "/home/ann/courses"), and optionally "<letter>.Type" (REG_SZ
// "cdrom", "remote", "removable" or "fixed") for the kind GetDriveType
// reports. Start-up installs it with kestrova::fs::SetDriveHost.
#include "platform/fs/drive_table.h"

namespace kestrova {

// The host that reads the table above; one for the whole process.
fs::DriveHost& registry_drive_host();

}  // namespace kestrova
