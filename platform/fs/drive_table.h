#pragma once
// Drive letters on a machine that has none. Each letter names a native
// folder, its root. The user's own table is kept by the layer above (the
// registry hive, see platform/registry/registry_drives.h) and reaches this one
// through DriveHost: a root per letter ("C" = "/home/ann/courses"), and
// optionally a kind ("cdrom", "remote", "removable" or "fixed", the default)
// that GetDriveType reports.
//
// Without a stored mapping, two drives exist by default:
//   C:  the per-user data folder's "drive_c" (created 0700 when first used);
//   K:  the folder that holds the program itself, so that the program's own
//       path has a drive like any Windows program's.
// No drive is ever the file-system root: a relative root, and one that is
// "/" once links, "." and ".." are resolved ("/.", "/tmp/..", a link to "/"),
// is refused (the letter stays unmapped), because the system deletes and
// copies whole drive-relative trees. C: stays unmapped too when the per-user
// data folder fails the trusted-folder rule.
#include <optional>
#include <string>

#include "platform/base/win_types.h"

namespace kestrova::fs {

enum class DriveKind { fixed, cdrom, remote, removable };

struct Drive {
    char letter = 0;   // 'A'..'Z'
    std::string root;  // UTF-8 native folder, no trailing '/'
    DriveKind kind = DriveKind::fixed;
};

// The user's stored mapping of a letter, as text.
struct StoredDriveText {
    std::string root;                 // trailing '/' allowed
    std::optional<std::string> kind;  // nullopt: fixed
};

// Where the drive table finds the user's stored mappings. Installed by
// start-up (and by tests that read stored drives) before any thread resolves a
// path; never swapped while one may. The default stores nothing.
class DriveHost {
public:
    virtual ~DriveHost() = default;
    // The mapping stored for a letter ('A'..'Z'), or nullopt when none is.
    virtual std::optional<StoredDriveText> StoredDrive(char letter);
};

// The installed host, or the default one; never null.
DriveHost& GetDriveHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetDriveHost(DriveHost* host);

// Maps a letter for this process, over the stored mappings and the defaults (tests
// and the program's own set-up). An empty root drops that override again.
void set_drive(char letter, std::string native_root, DriveKind kind = DriveKind::fixed);

// The drive of a letter (either case), or nothing when it is not mapped.
std::optional<Drive> find_drive(char letter);

// The drive whose root holds the native path (the longest root wins), and
// the rest of the path below it ("" at the root itself, else starting with '/').
struct DriveHit {
    Drive drive;
    std::string rest;
};
std::optional<DriveHit> drive_of_native(const std::string& native);

// The folder of the running program, UTF-8, no trailing '/'.
std::string program_folder();

}  // namespace kestrova::fs
