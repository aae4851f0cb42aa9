#pragma once
// Makes the options screen with its tabs and the course choice screen known
// by class name (frame commands 3795 and 3786).
namespace kestrova::reference {
void RegisterOptionsClasses();
}  // namespace kestrova::reference
