#include "lessons/register_lessons.h"

#include "lessons/dialogue.h"
#include "lessons/dialogue_compre.h"
#include "lessons/dialogue_script.h"
#include "lessons/pron_choice.h"
#include "lessons/pron_training.h"

namespace kestrova::lessons {
void RegisterLessonClasses() {
    (void)RUNTIME_CLASS(CDialogue);
    (void)RUNTIME_CLASS(CDialogueCompre);
    (void)RUNTIME_CLASS(CVueChoixPronon);
    (void)RUNTIME_CLASS(CEntraineDlg);
    InstallDialogueStore(true);
}
}  // namespace kestrova::lessons
