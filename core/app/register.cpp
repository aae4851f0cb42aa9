#include "core/app/register.h"

#include "core/app/home.h"
#include "core/app/main_frame.h"

namespace kestrova::app {

void RegisterApplicationClasses() {
    // Naming each class makes it known to CRuntimeClass::FromName.
    (void)RUNTIME_CLASS(CMainFrame);
    (void)RUNTIME_CLASS(CPravettoDoc);
    (void)RUNTIME_CLASS(CPravettoView);
    (void)RUNTIME_CLASS(CVueCredit);
}

}  // namespace kestrova::app
