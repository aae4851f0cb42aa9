#pragma once
// The tracking area's classes that are created only by their names (the
// frame opens the statistics screen by its class name), made known before
// start-up.
namespace kestrova::tracking {
void RegisterTrackingClasses();
}
