#pragma once
// The reference screens are created only by their names (the frame's
// commands 3789, 3797 and 5010, the reference screen's tabs): this makes
// them known before start-up, with the built-in text dictionary module.
namespace kestrova::reference {
void RegisterReferenceClasses();
}
