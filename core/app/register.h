#pragma once
// The classes of the application that are created only by their names (the
// frame's screens, the template's classes), made known before start-up.
// Later areas add their own registration call beside this one.
namespace kestrova::app {
void RegisterApplicationClasses();
}
