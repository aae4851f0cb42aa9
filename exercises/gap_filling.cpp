#include "exercises/gap_filling.h"

#include <algorithm>

#include "core/config/context.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/exercise_catalogue.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "exercises/exercise_files.h"
#include "exercises/exercise_windows.h"
#include "media/reco_front.h"
#include "platform/base/crt_rand.h"
#include "platform/base/ctime.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "tracking/exercise_content.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

IMPLEMENT_SERIAL(CType7, CTypeBase, 1)

BEGIN_MESSAGE_MAP(CType7, CTypeBase)
    ON_MESSAGE(WM_TEXTCLICK, OnTextClick)
    ON_COMMAND_RANGE(50100, 50150, OnChoiceCommand)
END_MESSAGE_MAP()

namespace {

constexpr UINT kChoiceText = 50000;
constexpr UINT kChoiceButton = 50100;
constexpr UINT kSentenceStart = 100000;
constexpr UINT kGap = 100001;
constexpr UINT kSentenceEnd = 100002;
constexpr UINT kMarkerButton = 3101;
constexpr UINT kVoiceMarker = 3100;
constexpr COLORREF kRight = RGB(0, 128, 0);
constexpr COLORREF kWrong = RGB(255, 0, 0);
constexpr COLORREF kSelected = RGB(255, 0, 255);
constexpr double kSmallestPoints = 6.0;

CPolice* copy_of(const CPolice& font) {
    auto* copy = new CPolice;
    if (font.m_hObject) copy->CreateCopy(font, font.GetRatio());
    return copy;
}

}  // namespace

CType7::CType7() : m_bRecoAvailable(g_Parametres.RecoEnable ? 1 : 0) {}
CType7::~CType7() = default;

CString CType7::GetTitle() {
    CString s;
    LoadUiText(s, 5020);
    return s;
}

BOOL CType7::LoadExercise() {
    crt_srand(static_cast<unsigned>(kestrova::crt_time()));
    exo::GapFillingFile file;
    exo::LoadFailure failure;
    if (!exo::LoadGapFillingFile(m_strPath, file, failure)) {
        ReportUnusableFile(failure.section, failure.key);
        return FALSE;
    }
    m_bVoiceAsked = file.voiceAsked ? 1 : 0;
    m_bRecoUsed = file.reco != 0 && m_bRecoAvailable;
    m_nLevel = m_bRecoUsed ? 1 : 0;
    m_strStart = file.start;
    m_strEnd = file.end;
    m_strLongest = file.longest;
    m_strCorrect = file.correct;
    m_choices = file.choices;
    m_nSelected = -1;
    return TRUE;
}

SuiviExo* CType7::CreateSuiviExo() {
    auto* content = new SuiviExo7;
    content->m_text = ReadIniString(m_strPath, "Type7", "TEXT");
    for (int n = 1; n <= exo::kMaxGapChoices; ++n) {
        CString key;
        key.Format("PART%d", n);
        const CString part = ReadIniString(m_strPath, "Type7", key);
        if (part.IsEmpty()) break;
        content->m_parts.push_back(part);
    }
    return content;
}

// ---- choosing

CString CType7::GapText() const {
    if (IsFinished()) return m_strCorrect;
    if (m_nSelected >= 0) return m_choices[static_cast<size_t>(m_nSelected)].text;
    CString blanks;
    for (int i = 0; i < m_strLongest.GetLength(); ++i) blanks += '_';
    return blanks;
}

COLORREF CType7::ChoiceColour(int i) const {
    if (i != m_nSelected) return 0;
    if (!IsFinished()) return kSelected;
    return m_bState == exo::kSolved ? kRight : kWrong;
}

void CType7::RecolourChoice(int i) {
    if (i < 0) return;
    if (CFenTexte* w = exo::FindTextWindow(GetTextWindows(), kChoiceText + static_cast<UINT>(i))) {
        w->SetColors(ChoiceColour(i), CFenTexte::kNoColor, ChoiceColour(i) != 0);
        if (w->m_hWnd) w->InvalidateRect(nullptr, FALSE);
    }
}

void CType7::ShowGap() {
    CFenTexte* gap = exo::FindTextWindow(GetTextWindows(), kGap);
    if (!gap) return;
    COLORREF colour = 0;
    if (IsFinished())
        colour = kRight;
    else if (m_nSelected >= 0)
        colour = kSelected;
    int line = 1;
    if (!IsFinished() && m_nSelected >= 0) line = m_choices[static_cast<size_t>(m_nSelected)].number + 1;
    const UINT code = IsFinished() || m_nSelected >= 0 ? exo::TextCode(7, GetExerciseNumber(), 1, line) : 0;
    gap->SetText(GapText(), copy_of(m_sentenceFont), code, FALSE, nullptr, FALSE, TRUE);
    gap->SetColors(colour, CFenTexte::kNoColor, colour != 0);
    if (code != 0)
        exo::MakePressable(gap);
    else
        gap->ClearSelection(FALSE);
    if (gap->m_hWnd) gap->InvalidateRect(nullptr, FALSE);
}

void CType7::SelectChoice(int i) {
    if (IsFinished()) return;
    if (m_bState == exo::kLoaded) SetState(exo::kAnswering);
    if (i < 0 || i >= static_cast<int>(m_choices.size()) || i == m_nSelected) return;
    const int previous = m_nSelected;
    m_nSelected = i;
    RecolourChoice(previous);
    if (previous >= 0)
        if (CBoutonDeSprite* b = FindButton(kChoiceButton + static_cast<UINT>(previous))) b->SetState(b->GetState() < 0 ? 0 : b->GetState(), 1);
    RecolourChoice(i);
    EvtExo7 picked;
    picked.m_value = static_cast<BYTE>(i);
    exo::SendEvent(picked);
    if (CBoutonDeSprite* b = FindButton(kChoiceButton + static_cast<UINT>(i))) b->SetState(b->GetState() < 0 ? 0 : b->GetState(), 2);
    ShowGap();
    OnCheck();
}

void CType7::OnChoiceButton(int i) {
    if (i < 0 || i >= static_cast<int>(m_choices.size())) return;
    if (m_bState == exo::kLoaded) SetState(exo::kAnswering);
    if (m_bState == exo::kAnswering) SelectChoice(i);
}

void CType7::OnChoiceCommand(UINT id) { OnChoiceButton(static_cast<int>(id - kChoiceButton)); }

LRESULT CType7::OnTextClick(WPARAM wParam, LPARAM) {
    if (m_bRecoUsed) return 0;
    // The click was posted: the window may have gone since.
    auto* clicked = reinterpret_cast<CFenTexte*>(wParam);
    CListeFenTexte& list = GetTextWindows();
    for (INT_PTR k = 0; k < list.GetCount(); ++k) {
        CFenTexte* w = list.GetAt(k);
        if (w != clicked || !w->m_hWnd) continue;
        const UINT id = static_cast<UINT>(w->GetDlgCtrlID());
        if (id >= kChoiceText && id < kChoiceText + static_cast<UINT>(m_choices.size()))
            SelectChoice(static_cast<int>(id - kChoiceText));
        break;
    }
    return 0;
}

void CType7::OnRecognition(int code) {
    if (IsFinished() || !g_pReco) return;
    if (code == 0) {
        SetState(exo::kAnswering);
        const CString accepted = g_pReco->GetAcceptedText(g_Parametres.AcceptLevel);
        const int n = accepted.IsEmpty() ? 0 : std::atoi(accepted);
        if (n >= 1 && n <= static_cast<int>(m_choices.size()))
            for (size_t i = 0; i < m_choices.size(); ++i)
                if (m_choices[i].number == n) {
                    SelectChoice(static_cast<int>(i));
                    return;
                }
    }
    g_pReco->ShowRejected();
}

void CType7::SendEndEvent() {
    EvtFinExo7 end;
    end.m_checks = static_cast<BYTE>(m_nChecks);
    end.m_score = static_cast<BYTE>(m_fScore * 100.0);
    end.m_state = m_bState;
    exo::SendEvent(end);
}

void CType7::Check() {
    EvtExo7 checked;
    checked.m_value = m_nSelected < 0 ? BYTE(255) : static_cast<BYTE>(m_nSelected);
    exo::SendEvent(checked);
    if (m_nSelected >= 0 && m_choices[static_cast<size_t>(m_nSelected)].text == m_strCorrect) {
        StopRecognition();
        if (!m_bRecoUsed)
            for (size_t i = 0; i < m_choices.size(); ++i)
                if (CBoutonDeSprite* b = FindButton(kChoiceButton + static_cast<UINT>(i))) b->Enable(FALSE);
        SetState(exo::kSolved);
        m_fScore = 1.0f;
        SendEndEvent();
    }
    const COLORREF colour = m_bState == exo::kSolved ? kRight : kWrong;
    if (m_nSelected >= 0)
        if (CFenTexte* w = exo::FindTextWindow(GetTextWindows(), kChoiceText + static_cast<UINT>(m_nSelected))) {
            w->SetColors(colour, CFenTexte::kNoColor, TRUE);
            if (w->m_hWnd) w->InvalidateRect(nullptr, FALSE);
        }
    if (CFenTexte* gap = exo::FindTextWindow(GetTextWindows(), kGap)) {
        gap->SetColors(colour, CFenTexte::kNoColor, colour != 0);
        if (gap->m_hWnd) gap->InvalidateRect(nullptr, FALSE);
    }
}

void CType7::ShowSolution() {
    StopRecognition();
    EvtExo7 none;
    none.m_value = 255;
    exo::SendEvent(none);
    const BOOL right = m_nSelected >= 0 && m_choices[static_cast<size_t>(m_nSelected)].text == m_strCorrect;
    SetState(right ? exo::kSolved : exo::kSolutionShown);
    m_fScore = right ? 1.0f : 0.0f;
    RecolourChoice(m_nSelected);
    ShowGap();
    if (!m_bRecoUsed)
        for (size_t i = 0; i < m_choices.size(); ++i)
            if (CBoutonDeSprite* b = FindButton(kChoiceButton + static_cast<UINT>(i))) b->Enable(FALSE);
    SendEndEvent();
}

// ---- screen

void CType7::BuildSprites(StorageStack* screenFile) {
    CTypeBase::BuildSprites(screenFile);
    m_rcSentence = screenFile->GetLayoutRect(3095);
    m_rcChoices = screenFile->GetLayoutRect(3098);
}

void CType7::RemoveMarkers() {
    for (int i = 0; i < m_nMarkers; ++i) {
        RemoveSprite(kChoiceButton + static_cast<UINT>(i));
        RemoveButton(kChoiceButton + static_cast<UINT>(i));
        GetTextWindows().DestroyById(kChoiceText + static_cast<UINT>(i));
    }
    m_nMarkers = 0;
}

void CType7::Layout(CRect* out, CDibDC* buffer, int left, int top, int right, int bottom, int originX,
                    int originY) {
    Freeze();
    CTypeBase::Layout(out, buffer, left, top, right, bottom, originX, originY);
    RemoveMarkers();
    StorageStack& file = GetScreenFile();
    m_marker = CSize(0, 0);
    if (m_bRecoUsed) {
        if (file.IsStorageOpen()) {
            std::unique_ptr<CSprite> probe(CSprite::CreateFromStorage(&file, static_cast<int>(kVoiceMarker)));
            if (probe) {
                CRect r;
                probe->GetRect(&r, FALSE);
                m_marker = r.Size();
            }
        }
    } else if (CBoutonDeSprite* b = FindButton(kMarkerButton)) {
        if (CSprite* s = b->GetSprite()) {
            CRect r;
            s->GetRect(&r, FALSE);
            m_marker = r.Size();
        }
    }
    RemoveButton(kMarkerButton);
    if (!IsFinished()) SetTextById(1290, m_bRecoUsed ? 3092 : 3091);

    // The proposals' font and rows.
    const int k = static_cast<int>(m_choices.size());
    m_nRowHeight = exo::GapRowHeight(m_rcChoices.Height(), k);
    if (TableFont(9).m_hObject) {
        m_choiceFont.CreateCopy(TableFont(9), TableFont(9).GetRatio());
        m_choiceFont.SetSize(15, TRUE, FALSE);
        m_sentenceFont.CreateCopy(TableFont(9), TableFont(9).GetRatio());
        m_sentenceFont.SetSize(15, TRUE, FALSE);
    }
    // One font for every proposal, smaller until each fits a row.
    const int usable = m_rcChoices.right - m_marker.cx - m_rcChoices.left - 2;
    std::vector<CString> texts;
    for (const exo::GapChoice& c : m_choices) texts.push_back(c.text);
    const int widest = exo::FitOneFont(GetTextWindows(), this, m_choiceFont, CSize(usable, m_nRowHeight), texts, 0);
    m_nChoiceWidth = widest + 10;
    const int x0 = (m_rcChoices.Width() - m_nChoiceWidth) / 2;
    const int y0 = (m_rcChoices.Height() - (m_nRowHeight + 3) * k + 3) / 2;
    for (int i = 0; i < k && m_hWnd; ++i) {
        const int rowTop = m_rcChoices.top + y0 + i * (m_nRowHeight + 3);
        const CPoint at(m_rcChoices.left + x0, rowTop + (m_nRowHeight - m_marker.cy) / 2);
        const UINT id = kChoiceButton + static_cast<UINT>(i);
        if (m_bRecoUsed) {
            if (file.IsStorageOpen())
                if (CSprite* s = CSprite::CreateFromStorage(&file, static_cast<int>(kVoiceMarker))) {
                    s->m_nId = id;
                    s->MoveTo(at.x, at.y);
                    AddSprite(s);
                }
        } else if (file.IsStorageOpen()) {
            auto button = std::make_unique<CBoutonDeSprite>();
            if (button->Create(this, &file, "Bouton2")) {
                button->m_nCommand = id;
                button->m_position = at;
                button->m_nState = CBoutonDeSprite::kNone;
                button->SetState(IsFinished() ? CBoutonDeSprite::kDisabled : CBoutonDeSprite::kUp,
                                 i == m_nSelected ? 2 : 1);
                m_buttons.Add(button.release());
            }
        }
        CRect text(m_rcChoices.left + x0 + 2 + m_marker.cx, rowTop,
                   m_rcChoices.left + x0 + 2 + m_marker.cx + m_nChoiceWidth, rowTop + m_nRowHeight);
        if (CFenTexte* w = GetTextWindows().CreateFenTexte(&text, kChoiceText + static_cast<UINT>(i), this, 0, TRUE,
                                                             FALSE, TRUE)) {
            w->SetText(m_choices[static_cast<size_t>(i)].text, copy_of(m_choiceFont),
                       exo::TextCode(7, GetExerciseNumber(), 1, m_choices[static_cast<size_t>(i)].number), TRUE, nullptr,
                       FALSE, TRUE);
            w->SetColors(ChoiceColour(i), CFenTexte::kNoColor, ChoiceColour(i) != 0);
            exo::MakePressable(w);
        }
    }
    m_nMarkers = k;

    // The sentence: start, gap and end side by side, centred.
    int startWidth = 0, gapWidth = widest + 10, endWidth = 0;
    if (buffer && m_sentenceFont.m_hObject) {
        CFont* previous = buffer->SelectObject(&m_sentenceFont);
        // Smaller until the sentence fits with the longest of its proposals.
        for (;;) {
            int widest = 0;
            for (const exo::GapChoice& c : m_choices)
                widest = std::max(widest, static_cast<int>(buffer->GetTextExtent(m_strStart + c.text + m_strEnd).cx));
            if (widest <= m_rcSentence.Width() || m_sentenceFont.GetSize() / 10.0 - 1.0 < kSmallestPoints) break;
            m_sentenceFont.SetSize(m_sentenceFont.GetSize() / 10.0 - 1.0, FALSE, TRUE);
            buffer->SelectObject(&m_sentenceFont);
        }
        startWidth = static_cast<int>(buffer->GetTextExtent(m_strStart + "W").cx);
        endWidth = static_cast<int>(buffer->GetTextExtent("W" + m_strEnd).cx);
        gapWidth = 10;
        for (const exo::GapChoice& c : m_choices)
            gapWidth = std::max(gapWidth, static_cast<int>(buffer->GetTextExtent(c.text).cx) + 10);
        // The blank is a "_" for each letter of the longest choice: in many a
        // face that row is wider than the choice, and the gap holds it whole.
        CString blanks;
        for (int i = 0; i < m_strLongest.GetLength(); ++i) blanks += '_';
        gapWidth = std::max(gapWidth, static_cast<int>(buffer->GetTextExtent(blanks).cx) + 10);
        if (previous) buffer->SelectObject(previous);
    }
    const int sx = m_rcSentence.left + (m_rcSentence.Width() - startWidth - gapWidth - endWidth) / 2;
    const CRect parts[3] = {CRect(sx, m_rcSentence.top, sx + startWidth, m_rcSentence.bottom),
                            CRect(sx + startWidth, m_rcSentence.top, sx + startWidth + gapWidth, m_rcSentence.bottom),
                            CRect(sx + startWidth + gapWidth, m_rcSentence.top, sx + startWidth + gapWidth + endWidth,
                                  m_rcSentence.bottom)};
    const UINT ids[3] = {kSentenceStart, kGap, kSentenceEnd};
    const int aligns[3] = {2, 1, 0};
    for (int p = 0; p < 3; ++p) {
        GetTextWindows().DestroyById(ids[p]);
        CFenTexte* w = GetTextWindows().CreateFenTexte(&parts[p], ids[p], this, aligns[p], TRUE, FALSE, FALSE);
        if (!w) continue;
        const UINT code = exo::TextCode(7, GetExerciseNumber(), 0, 0);
        if (p == 0) w->SetText(m_strStart + " ", copy_of(m_sentenceFont), code, FALSE, nullptr, FALSE, TRUE);
        if (p == 2) w->SetText(" " + m_strEnd, copy_of(m_sentenceFont), code, FALSE, nullptr, FALSE, TRUE);
        if (p != 1) exo::MakePressable(w);
    }
    ShowGap();
    UpdateButtons();
    Unfreeze();
}

BOOL CType7::IsCommandEnabled(UINT command) {
    if (command == 3789) return IsFinished() && CTypeBase::IsCommandEnabled(command);
    return CTypeBase::IsCommandEnabled(command);
}

CContexte* CType7::GetContext() {
    if (m_pKeptContext) return m_pKeptContext->Clone();
    CListeFenTexte& list = GetTextWindows();
    CFenTexte* selected = list.m_pSelected;
    CContexte* context = selected ? selected->GetContext() : nullptr;
    if (!context) return CTypeBase::GetContext();
    if (selected->m_hWnd && static_cast<UINT>(selected->GetDlgCtrlID()) == kSentenceEnd)
        if (CFenTexte* start = exo::FindTextWindow(list, kSentenceStart)) {
            int words = 0;
            for (INT_PTR l = 0; l < start->m_Lignes.GetSize(); ++l)
                for (INT_PTR m = 0; m < start->m_Lignes[l].m_Mots.GetSize(); ++m)
                    if (start->m_Lignes[l].m_Mots[m].m_nId >= 0) ++words;
            context->SetWord(context->GetWord() + words);
        }
    return context;
}

BOOL CType7::Enter() {
    EvtDebutExo7 start;
    start.m_pView = this;
    start.m_number = static_cast<BYTE>(GetExerciseNumber());
    start.m_flag = m_bRecoUsed;
    for (const exo::GapChoice& c : m_choices) start.m_order.push_back(static_cast<BYTE>(c.number));
    exo::SendEvent(start);
    return CVueAvecReco::Enter();
}

BOOL CType7::Leave() {
    StopRecognition();
    SendEndEvent();
    return CTypeBase::Leave();
}

BOOL CType7::Activate() {
    StartRecognition(0, nullptr);
    return CTypeBase::Activate();
}

BOOL CType7::Deactivate() {
    PauseRecognition();
    return CTypeBase::Deactivate();
}

// ---- history

void CType7::Serialize(CArchive& ar) {
    CTypeBase::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_strStart << m_strLongest << m_strEnd << static_cast<DWORD>(m_nSelected) << m_strCorrect
           << static_cast<DWORD>(m_choices.size());
        for (const exo::GapChoice& c : m_choices) ar << c.text << static_cast<DWORD>(c.number);
        ar << static_cast<DWORD>(g_Parametres.RecoEnable ? 1 : 0);
        return;
    }
    DWORD selected = 0, count = 0;
    ar >> m_strStart >> m_strLongest >> m_strEnd >> selected >> m_strCorrect >> count;
    if (count > static_cast<DWORD>(exo::kMaxGapChoices) || count == 0 ||
        (static_cast<int>(selected) != -1 && selected >= count))
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_nSelected = static_cast<int>(selected);
    m_choices.assign(count, exo::GapChoice{});
    for (exo::GapChoice& c : m_choices) {
        DWORD number = 0;
        ar >> c.text >> number;
        c.number = static_cast<int>(number);
    }
    DWORD stored = 0;
    ar >> stored;
    const BYTE now = g_Parametres.RecoEnable ? 1 : 0;
    m_bRecoAvailable = now;
    if ((stored != 0) != (now != 0)) {
        m_bVoiceAsked = std::atoi(ReadIniString(m_strPath, "Type7", "RECO")) > 0 ? 1 : 0;
        m_nRechoose = now && !m_bVoiceAsked ? 2 : 1;
    }
}
