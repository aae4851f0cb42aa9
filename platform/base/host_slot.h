#pragma once
// The store behind a seam's SetXxxHost / GetXxxHost (docs/ARCHITECTURE.md):
// the installed host, else a default one that lives as long as the program.
// The host is installed before any thread that reads it starts and never
// swapped while one runs, so it is read without a lock.
//
//     kestrova::HostSlot<DriveHost> g_drive_host;
//     DriveHost& GetDriveHost() { return g_drive_host.get(); }
//     void SetDriveHost(DriveHost* host) { g_drive_host.set(host); }
namespace kestrova {

template <class Host>
class HostSlot {
public:
    // Constant-initialised: a seam reads its default even from another
    // file's static objects, whatever order they are made in.
    constexpr HostSlot() = default;
    Host& get() { return installed_ ? *installed_ : default_; }
    // Null puts the default back; the caller keeps the host alive.
    void set(Host* host) { installed_ = host; }

private:
    Host default_;
    Host* installed_ = nullptr;
};

}  // namespace kestrova
