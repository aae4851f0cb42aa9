#include "tracking/tracking_register.h"

#include "tracking/statistics.h"

namespace kestrova::tracking {

void RegisterTrackingClasses() {
    // Naming the class makes it known to CRuntimeClass::FromName.
    (void)RUNTIME_CLASS(CDialogueStatistiques);
}

}  // namespace kestrova::tracking
