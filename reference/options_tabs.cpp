/*
 * Picks the options tab from the context's kind, then its exercise type; the null test must
 * precede GetKind.
 */
#include "reference/options_tabs.h"

#include "core/config/context.h"

namespace kestrova::reference {

int FirstOptionsTab(const CContexte* context) {
    if (context == nullptr || context->GetKind() != 5) return 3;
    switch (context->GetExerciseType()) {
        case 5:
        case 11: return 2;
        case 10: return 3;
        default: return 1;
    }
}

}  // namespace kestrova::reference
