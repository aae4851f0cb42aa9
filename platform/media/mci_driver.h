#pragma once
// The MCI driver table: device types other than the built-in "waveaudio"
// and "sequencer" come from drivers registered here by higher layers (the
// video layer registers its digital-video types), so the interpreters
// never depend on what plays the device. Start-up and test fixtures
// register drivers explicitly before the first open.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/mmsystem.h"

namespace kestrova::media {

// One open device of a registered driver. Commands arrive in their command
// form, outside the audio lock; MCI_CLOSE is the driver's last call before
// the device is destroyed. A device posts its own MM_MCINOTIFY for the end
// of a play it was asked to notify; the interface posts the others.
class MciDevice {
public:
    virtual ~MciDevice() = default;
    virtual MCIERROR command(UINT message, DWORD_PTR flags, DWORD_PTR params) = 0;
    // Lets the device know its id (for the notifications it posts).
    virtual void set_id(MCIDEVICEID id) { (void)id; }
};

struct MciDriver {
    std::string type;                     // matched ignoring case
    std::vector<std::string> extensions;  // without the dot, ignoring case: opens by file name
    // Opens the element; `params` is the MCI_OPEN_PARMSA (or a larger block
    // the flags announce) of the caller.
    std::function<MCIERROR(DWORD_PTR flags, MCI_OPEN_PARMSA* params, std::unique_ptr<MciDevice>& device)> open;
};

// Adds a driver (replacing one of the same type).
void register_mci_driver(MciDriver driver);
void unregister_mci_driver(const std::string& type);

}  // namespace kestrova::media
