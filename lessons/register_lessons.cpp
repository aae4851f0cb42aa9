#include "lessons/register_lessons.h"

#include "lessons/dialogue.h"
#include "lessons/dialogue_compre.h"
#include "lessons/dialogue_script.h"

namespace kestrova::lessons {
void RegisterLessonClasses() {
    (void)RUNTIME_CLASS(CDialogue);
    (void)RUNTIME_CLASS(CDialogueCompre);
    InstallDialogueStore(true);
}
}  // namespace kestrova::lessons
