#include "reference/register_options.h"

#include "reference/course_choice_screen.h"
#include "reference/options_screen.h"

namespace kestrova::reference {
void RegisterOptionsClasses() {
    // Naming each class makes it known to CRuntimeClass::FromName.
    (void)RUNTIME_CLASS(CVueOptions);
    (void)RUNTIME_CLASS(CVueOptionsReco);
    (void)RUNTIME_CLASS(CVueOptionsAudioVideo);
    (void)RUNTIME_CLASS(CVueOptionsDial);
    (void)RUNTIME_CLASS(CVueXCours);
}
}  // namespace kestrova::reference
