#pragma once
// Level measuring: the engine opens the capture itself (it is asked to
// measure while no wave input of ours is open). This host
// (kestrova::speech::CaptureHost) gives it the wave input; the wrapper
// installs it when it starts.
void InstallAsrCaptureHooks();
