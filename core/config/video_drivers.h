#pragma once
// The MCI video devices installed on the machine, as the registry lists
// them, and the entries that make our own devices known there.
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"

// What the device listing needs of a wide-character list box; the list box
// of the options screens implements it.
class IVideoDriverList {
public:
    virtual ~IVideoDriverList() = default;
    virtual void ResetContent() = 0;
    virtual int AddString(const CStringW& text) = 0;
};

// Fills `names` (always given) with the device types and `list` (may be
// null) with their display names: from the MCI media resources
// ("ActiveMovie", "MPEGVIDEO", "MPEGVIDEO1", "MPEGVIDEO2" with their
// "FriendlyName"), else from the MCI32 driver list. An entry containing
// "ACTIVEMOVIE" stands for the ActiveMovie player, any other for an MCI
// device type.
void EnumVideoDrivers(IVideoDriverList* list, CStringArray* names);

// The keys the program writes at its first start, below HKEY_LOCAL_MACHINE,
// for the video devices it provides:
//   System\CurrentControlSet\control\MediaResources\mci\MPEGVIDEO
//       FriendlyName = "MPEG video"
//   System\CurrentControlSet\control\MediaResources\mci\ActiveMovie
//       FriendlyName = "ActiveMovie video"
//   SOFTWARE\Microsoft\Windows NT\CurrentVersion\MCI32
//       MPEGVideo = "mcimpeg.dll", ActiveMovie = "mciqtz32.dll"
// Values already there are kept. FALSE when a key cannot be written.
BOOL SeedVideoDeviceKeys();

constexpr const char* kMciMediaResourcesKey = "System\\CurrentControlSet\\control\\MediaResources\\mci";
constexpr const char* kMci32Key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\MCI32";
