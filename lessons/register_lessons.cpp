/*
 * Refers to the runtime class of seven lesson screens, which makes the linker keep their code so
 * that they can be created by name, then installs the dialogue store; call it before that.
 */
#include "lessons/register_lessons.h"

#include "lessons/dialogue.h"
#include "lessons/dialogue_compre.h"
#include "lessons/dialogue_script.h"
#include "lessons/pron_choice.h"
#include "lessons/pron_training.h"
#include "lessons/slide_show.h"
#include "lessons/video_exercise.h"
#include "lessons/video_screen.h"

namespace kestrova::lessons {
void RegisterLessonClasses() {
    (void)RUNTIME_CLASS(CDialogue);
    (void)RUNTIME_CLASS(CDialogueCompre);
    (void)RUNTIME_CLASS(CVueChoixPronon);
    (void)RUNTIME_CLASS(CEntraineDlg);
    (void)RUNTIME_CLASS(CVueVideo);
    (void)RUNTIME_CLASS(CVueVideoEx);
    (void)RUNTIME_CLASS(CDiaporama);
    InstallDialogueStore(true);
}
}  // namespace kestrova::lessons
