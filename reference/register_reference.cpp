/*
 * Names the run-time class of each reference screen, which makes it available to
 * CRuntimeClass::FromName, and registers the text dictionary module; it must run before a screen
 * is created by name.
 */
#include "reference/register_reference.h"

#include "reference/glossary_screen.h"
#include "reference/grammar_screen.h"
#include "reference/help_screen.h"
#include "reference/presentation_screen.h"
#include "reference/reference_screen.h"
#include "reference/text_dictionary.h"

namespace kestrova::reference {
void RegisterReferenceClasses() {
    (void)RUNTIME_CLASS(CVueGramDico);
    (void)RUNTIME_CLASS(CVueDico);
    (void)RUNTIME_CLASS(CVueGlossaire);
    (void)RUNTIME_CLASS(CVueGrammaire);
    (void)RUNTIME_CLASS(CVueHelp);
    (void)RUNTIME_CLASS(CMarketing);
    RegisterTextDictionaryModule();
}
}  // namespace kestrova::reference
