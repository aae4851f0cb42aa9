#include "exercises/exercise_windows.h"

#include <algorithm>

#include "core/config/context.h"
#include "display/text/font_table.h"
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

int FitOneFont(CListeFenTexte& list, CWnd* parent, CPolice& font, CSize box, const std::vector<CString>& texts,
               int alignment) {
    if (!parent || !parent->m_hWnd || box.cx <= 0 || box.cy <= 0 || !font.m_hObject) return 0;
    const CRect rect(0, 0, box.cx, box.cy);
    CFenTexte* scratch = list.CreateFenTexte(&rect, 0, parent, alignment, TRUE, FALSE, TRUE);
    if (!scratch) return 0;
    scratch->Show(0);
    int widest = 0;
    for (const CString& text : texts) {
        widest = std::max(widest, static_cast<int>(scratch->SetText(text, &font, 0, TRUE, nullptr, FALSE, FALSE).cx));
        CPolice* fitted = scratch->GetPolice();
        if (fitted && fitted != &font) {
            // The shrunk copy's size in points, kept as it is (no second
            // scaling to the screen).
            const double points = fitted->GetSize() * 0.1 / std::max(0.01, static_cast<double>(fitted->GetRatio()));
            font.CreateCopy(*fitted);
            font.SetSize(points, FALSE, TRUE);
        }
        scratch->Clear(FALSE);
    }
    list.Destroy(scratch);
    return widest;
}

}  // namespace exo
