#pragma once
// The lesson screens created only by their names, made known before
// start-up, and the stored-dialogue seam of the statistics screen.
namespace kestrova::lessons {
void RegisterLessonClasses();
}
