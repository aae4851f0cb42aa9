#pragma once
// The classes of the application that are created only by their names (the
// frame's screens, the template's classes), made known before start-up.
// Later areas add their own registration call beside this one.
namespace kestrova::app {
void RegisterApplicationClasses();
// What the platform asks of the layers above it, installed before the
// display starts: the drives kept in the registry, the resource strings and
// the drawing layer's answers to the window system; and the video devices
// and input hook the media layer opens by name.
void InstallPlatformHosts();
}
