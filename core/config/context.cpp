/*
 * Builds, tests and describes the 32-bit code of a place in the course. The setters write bit
 * fields that overlap between kinds, so the kind decides how the bits are read. The Is... tests
 * also look at bits a kind leaves unused, and form_count adds the tests up for IsValid.
 * SetExercise and SetVideoParagraph clear the whole context, so they come before the setters that
 * add detail.
 */
#include "core/config/context.h"

IMPLEMENT_DYNAMIC(CContexte, CObject)
IMPLEMENT_DYNAMIC(CContexteExercice, CContexte)
IMPLEMENT_DYNAMIC(CContextePronon, CContexte)
IMPLEMENT_DYNAMIC(CContexteSynthese, CContexte)

namespace {

// mask(29, 3) is 7 << 29, or 0xE0000000. The count must stay below 32, the width of the shifted
// value.
constexpr DWORD mask(int first, int count) { return ((1u << count) - 1) << first; }
constexpr DWORD kKindBits = mask(29, 3);

}  // namespace

CContexte::CContexte(int sentence) {
    Reset();
    SetSentence(sentence);
}

// The argument's type picks the constructor: the int 5 names sentence 5 (code 0x500), while a
// DWORD 5 is taken as the finished code.
CContexte::CContexte(DWORD code) {
    Reset();
    m_dwCode = code;
}

void CContexte::Reset() {
    m_dwCode = 0;
    m_nGlossaryIndex = -1;
    m_bFlag = 0;
    m_strText.Empty();
}

CContexte* CContexte::Clone() const { return new CContexte(*this); }

// A value too large for its field loses its upper bits and leaves the neighbours alone: sentence
// 65 in 6 bits is stored as 1.
void CContexte::set_bits(int first, int count, int value) {
    const DWORD m = mask(first, count);
    m_dwCode = (m_dwCode & ~m) | ((static_cast<DWORD>(value) << first) & m);
}

void CContexte::SetKind(int kind) {
    if (kind == 8)
        m_dwCode |= 1u << 14;
    else if (kind == 9)
        m_dwCode |= 1u << 15;
    else if (kind == 10)
        m_dwCode &= ~kKindBits;
    else
        set_bits(29, 3, kind);
}

// Non-zero kind bits win, since bits 14 and 15 then belong to an answer, a locution, a paragraph
// or a column. Only with kind 0 do they mean a title.
int CContexte::GetKind() const {
    const int kind = bits(29, 3);
    if (kind != 0) return kind;
    if (m_dwCode & (1u << 14)) return 8;
    if (m_dwCode & (1u << 15)) return 9;
    return 10;
}

// SetExercise(10, 3) gives 0xB4060000: kind 5 << 29, type 10 << 25, number 3 << 17.
void CContexte::SetExercise(int type, int number) {
    Reset();
    set_bits(29, 3, 5);
    set_bits(25, 4, type);
    set_bits(17, 8, number);
}

void CContexte::SetExerciseCell(int column, int line) {
    SetColumn(column);
    set_bits(8, 6, line);
}

// The sub-item shares bits 11-13 with the upper half of a cell's line, so a later SetExerciseCell
// overwrites it. IsType10Item reads it in column 2 only, hence the column set here.
void CContexte::SetSubItem(int subItem) {
    set_bits(11, 3, subItem);
    SetColumn(2);
}

// Items 1 to 8 are stored as 0 to 7; item 0 would wrap and read back as 8. Column 2 and its word
// are kept, any other column becomes 1, and column 1 gets word 1.
void CContexte::SetItemNumber(int item) {
    set_bits(8, 3, item - 1);
    if (GetColumn() != 1 && GetColumn() != 2) SetColumn(1);
    if (GetColumn() == 1) SetWord(1);
}

void CContexte::SetVideoParagraph(int paragraph) {
    Reset();
    set_bits(29, 3, 4);
    set_bits(14, 8, paragraph);
}

// A code below 1 << 14 has no kind, title, answer or column bits, which leaves just sentence and
// word.
BOOL CContexte::IsSentence() const { return m_dwCode < (1u << 14) && GetSentence() != 0 && GetWord() == 0; }

BOOL CContexte::IsQuestion() const {
    return bits(29, 3) == 2 && (m_dwCode & mask(14, 15)) == 0 && GetSentence() != 0;
}

BOOL CContexte::IsStudentAnswer() const {
    return bits(29, 3) == 1 && (m_dwCode & mask(18, 11)) == 0 && GetSentence() != 0 && GetAnswer() != 0;
}

BOOL CContexte::IsLocution() const {
    return bits(29, 3) == 3 && (m_dwCode & mask(19, 10)) == 0 && GetSentence() != 0 && GetLocution() != 0;
}

// Paragraph 0 is accepted here, unlike sentence 0 in the tests above.
BOOL CContexte::IsVideo() const {
    return bits(29, 3) == 4 && (m_dwCode & mask(8, 6)) == 0 && (m_dwCode & mask(22, 7)) == 0;
}

BOOL CContexte::IsExercise() const { return bits(29, 3) == 5; }

BOOL CContexte::IsType10Item() const {
    if (!IsExercise() || GetExerciseType() != 10 || GetExerciseNumber() == 0) return FALSE;
    return GetColumn() == 1 || (GetColumn() == 2 && GetSubItem() != 0);
}

// Exactly one form makes a code valid. With both title bits set the count is 2, and an all-zero
// code counts 0.
int CContexte::form_count() const {
    const int kind = bits(29, 3);
    int forms = 0;
    if (kind == 0 && (m_dwCode & (1u << 14))) ++forms;  // short title
    if (kind == 0 && (m_dwCode & (1u << 15))) ++forms;  // long title
    if (kind == 0 && (m_dwCode & mask(14, 15)) == 0 && GetSentence() != 0 && GetWord() == 0) ++forms;
    if (IsStudentAnswer()) ++forms;
    if (IsQuestion()) ++forms;
    if (IsLocution()) ++forms;
    if (IsVideo()) ++forms;
    if (IsExercise()) ++forms;
    return forms;
}

// A glossary word is valid whatever the code holds.
BOOL CContexte::IsValid() const { return form_count() == 1 || m_nGlossaryIndex >= 0; }

// The glossary index is looked at before the zero code, because a glossary context may well have
// code 0. IsValid is virtual, so a CContextePronon is judged by its own narrower rule.
CString CContexte::GetDebugText(const CContexte* context) {
    if (context == nullptr) return "No context";
    CString body;
    if (context->m_nGlossaryIndex >= 0) {
        body.Format("Index de mot du glossaire : %d", context->m_nGlossaryIndex);
    } else if (context->m_dwCode == 0) {
        return "context nul";
    } else {
        switch (context->GetKind()) {
            case 8: body = "Short title"; break;
            case 9: body = "Long title"; break;
            case 10: body.Format("general question\nNumber: %d", context->GetSentence()); break;
            case 1:
                body.Format("Computer message\nQuestion: %d, StudentAnswer:%d", context->GetSentence(),
                            context->GetAnswer());
                break;
            case 2: body.Format("Question\nNumber: %d", context->GetSentence()); break;
            case 3: body.Format("Locution\n Question: %d, Number: %d", context->GetSentence(), context->GetLocution()); break;
            case 4: body.Format("Video\n Paragraphe: %d", context->GetVideoParagraph()); break;
            case 5:
                body.Format("Exercice %d\nNumber: %d,\nColumn: %d, Sentence: %d", context->GetExerciseType(),
                            context->GetExerciseNumber(), context->GetColumn(), context->bits(8, 6));
                break;
            default: body = "Not supported"; break;
        }
    }
    CString text;
    text.Format("%lX: ", context->m_dwCode);
    text += body;
    if (context->GetWord() != 0) text.AppendFormat("\nWord: %d", context->GetWord());
    if (!context->IsValid()) text += "\nNot Valid";
    return text;
}

CContextePronon& CContextePronon::operator=(const CContexte& other) {
    CContexte::operator=(other);
    m_dwMode = 1;
    m_dwSecond = 0;
    return *this;
}

bool CContextePronon::operator==(const CContextePronon& other) const {
    return m_dwCode == other.m_dwCode && m_nGlossaryIndex == other.m_nGlossaryIndex && m_bFlag == other.m_bFlag &&
           m_strText == other.m_strText && m_dwMode == other.m_dwMode && m_dwSecond == other.m_dwSecond;
}

BOOL CContextePronon::IsValid() const { return m_nGlossaryIndex >= 0 || IsLocution() || IsType10Item(); }

// The order and widths must match operator>> below. A flag of 2 is written as 1, so it does not
// come back equal under operator==.
CArchive& operator<<(CArchive& ar, const CContextePronon& c) {
    ar << c.m_dwCode << c.m_nGlossaryIndex << static_cast<DWORD>(c.m_bFlag ? 1 : 0);
    ar << c.m_strText;
    ar << c.m_dwMode << c.m_dwSecond;
    return ar;
}

CArchive& operator>>(CArchive& ar, CContextePronon& c) {
    DWORD flag = 0;
    ar >> c.m_dwCode >> c.m_nGlossaryIndex >> flag;
    c.m_bFlag = flag == 1 ? 1 : 0;
    ar >> c.m_strText;
    ar >> c.m_dwMode >> c.m_dwSecond;
    return ar;
}
