#pragma once
// The digital-video devices of the MCI interpreters: "AVIVIDEO" (".avi"),
// "MPEGVIDEO" (".mpg", ".mpeg") and "digitalvideo", all over the one video
// player. Each device has its own window: a child of the parent given at
// open (a hidden popup without one), at the parent's origin in the film's
// natural size until placed; it shows when the film plays or is told to.
// Start-up and test fixtures call the registration explicitly.
namespace kestrova::video {

void register_video_mci_drivers();
void unregister_video_mci_drivers();

}  // namespace kestrova::video
