#include "exercises/exercise_windows.h"

#include "core/config/context.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

namespace exo {

void SendEvent(const EvtSuivi& event) {
    if (CSuiviEleve* record = GetTrackingHost().GetStudentRecord()) record->OnEvent(event);
}

CFenTexte* FindTextWindow(CListeFenTexte& list, UINT id) {
    for (INT_PTR i = 0; i < list.GetCount(); ++i) {
        CFenTexte* w = list.GetAt(i);
        if (w && w->m_hWnd && static_cast<UINT>(w->GetDlgCtrlID()) == id) return w;
    }
    return nullptr;
}

UINT TextCode(int type, int number, int column, int line) {
    CContexte context;
    context.SetExercise(type, number);
    context.SetExerciseCell(column, line);
    return static_cast<UINT>(context.GetCode());
}

void MakePressable(CFenTexte* window) {
    if (!window) return;
    window->ClearSelection(TRUE);
    if (window->m_pGroup && window->m_pGroup->m_pSelected == window) window->m_pGroup->m_pSelected = nullptr;
    window->m_dwStyle |= CFenTexte::kPressable;
}

}  // namespace exo
