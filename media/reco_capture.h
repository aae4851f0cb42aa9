#pragma once
// Level measuring: the engine opens the capture itself (it is asked to
// measure while no wave input of ours is open). These hooks give it the
// wave input; the wrapper installs them when it starts.
void InstallAsrCaptureHooks();
