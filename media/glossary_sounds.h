#pragma once
// Gives the course glossary its word sounds: CGlossaire reaches CSon through
// a seam (the course data sits below the sound layer), which start-up fills
// once with these.

namespace kestrova {
void InstallGlossarySounds();
}  // namespace kestrova
