/*
 * Turns the base dialogue into a multiple choice between answers of several questions. Enter loads
 * one record per question; SendQuestionEvent, called by the flow as it asks a question, draws
 * m_proposals from that record, and the texts, the recognizer's list, the colours and the scoring
 * all work from this list. A proposal is the sentence id of an answer's first part, and
 * LocateSentence leads from it back to the question and answer. The right proposal is the one that
 * leads to the current question. A wrong choice is remembered in m_nRejected so that it can be
 * coloured, while the flow's m_answer stays 0 until the right one is picked.
 */
#include "lessons/dialogue_compre.h"

#include "core/config/context.h"
#include "core/config/settings.h"
#include "core/config/trace.h"
#include "core/course/course_file.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "media/reco_front.h"
#include "platform/base/byte_order.h"
#include "platform/base/ctime.h"
#include "platform/fs/archive.h"
#include "platform/fs/file.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

using namespace kestrova::lessons;

IMPLEMENT_SERIAL(CDialogueCompre, CDialogue, 1)

BEGIN_MESSAGE_MAP(CDialogueCompre, CDialogue)
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CDialogueCompre::CDialogueCompre() { m_bCompre = TRUE; }

// The base class enters first. A failed load then ends the dialogue through Abort, which stops the
// current step and sends the home command, while Enter itself still returns TRUE.
BOOL CDialogueCompre::Enter() {
    CDialogue::Enter();
    if (!LoadAnswerFile()) m_flow.Abort();
    return TRUE;
}

BOOL CDialogueCompre::LoadAnswerFile() {
    m_nWrong = WrongAnswerCount(g_Parametres.GetProfileInt("EXERCISES", "DialogNbFalse", 0), TestReco());
    // Records are indexed by question number, which starts at 1, so there is one more than there
    // are questions and record 0 belongs to none. The table is sized before anything can fail, so
    // it holds empty records after a FALSE.
    const size_t count = static_cast<size_t>(QuestionCount()) + 1;
    m_records.assign(count, CCompreInfo{});
    CBaseCours* course = Course();
    if (!course) return FALSE;
    CFile file;
    if (!file.Open(course->GetFolder() + "QcmAnswe.lst", CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    std::vector<uint8_t> bytes(count * kCompreRecordBytes);
    // Only records read in full are decoded: with two and a half records in the file, records 0
    // and 1 are filled. Each one gives 19 little-endian words, which take its first 38 bytes.
    const UINT read = file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    // A short file leaves the missing records empty.
    for (size_t q = 0; q < count && (q + 1) * kCompreRecordBytes <= read; ++q)
        for (size_t w = 0; w < 19; ++w)
            m_records[q].words[w] = kestrova::load_le16(&bytes[q * kCompreRecordBytes + 2 * w]);
    return TRUE;
}

int CDialogueCompre::GetMaxAnswerCount() { return m_nWrong + 1; }

// With 0 here OnListen heads for the end of the dialogue instead of waiting for an answer. This
// relies on OnAskQuestion setting m_question and calling SendQuestionEvent, which fills
// m_proposals, before it asks for the count.
WORD CDialogueCompre::AnswerCount(WORD question) {
    // A question the record gives no right answer for has nothing to propose.
    if (question == m_flow.m_question && m_proposals.empty()) return 0;
    return CDialogue::AnswerCount(question);
}

// Gives the zero-based place of the first proposal that belongs to the current question, or -1
// when there is none or no course. ScorePart adds 1 to get the choice number.
int CDialogueCompre::RightIndex() const {
    CBaseCours* course = Course();
    for (size_t i = 0; course && i < m_proposals.size(); ++i) {
        WORD q = 0;
        course->LocateSentence(m_proposals[i], &q, nullptr, nullptr);
        if (q == m_flow.m_question) return static_cast<int>(i);
    }
    return -1;
}

// Besides sending the event, this draws the proposals, and it does so before looking for a student
// record, so the choice also works when no student is tracked.
void CDialogueCompre::SendQuestionEvent(WORD question) {
    m_nRejected = 0;
    CBaseCours* course = Course();
    if (!course) return;
    if (course->GetAnswerCount(question) == 0) {
        m_proposals.clear();
        return;
    }
    // Proposals read back by Serialize are kept only if their number still fits the setting: with
    // three wrong answers there must be four. Otherwise a new set is drawn.
    if (!m_bRestored || m_proposals.size() != static_cast<size_t>(m_nWrong) + 1) {
        const CCompreInfo record = question < m_records.size() ? m_records[question] : CCompreInfo{};
        const ProposalPick pick =
            PickProposals(record, question, m_nWrong, course->GetAnswerCount(question),
                          static_cast<unsigned>(kestrova::crt_time()),
                          [course](WORD q, WORD a) { return course->GetPartId(q, a, 1); });
        m_proposals = pick.proposals;
        if (m_proposals.empty()) {
            TracePrintf("QcmAnswe.lst: question %u lists no right answer\n", static_cast<unsigned>(question));
            m_bRestored = FALSE;
            return;
        }
    }
    // The restored list serves one question; the next one draws its own.
    m_bRestored = FALSE;
    CSuiviEleve* student = CurrentStudentRecord();
    if (!student) return;
    EvtQuestionDialogue event;
    event.m_question = question;
    const int right = RightIndex();
    event.m_expected = static_cast<BYTE>(right < 0 ? 0 : right);
    // The lists go out in the order of the proposals, so m_expected is an index into them.
    for (WORD sentence : m_proposals) {
        WORD q = 0, a = 0;
        course->LocateSentence(sentence, &q, &a, nullptr);
        std::vector<WORD> parts;
        for (WORD p = 1; p <= course->GetPartCount(q, a); ++p) parts.push_back(course->GetPartId(q, a, p));
        event.m_answers.push_back(parts);
    }
    student->OnEvent(event);
}

// For the first part the recognizer listens for all proposals at once, and the phrase number it
// returns is a place in this list counted from 1. Later parts belong to an answer already chosen,
// so the base class prepares them.
bool CDialogueCompre::RecoPrepareAnswerPart(WORD answer, WORD part) {
    if (part != 1) return CDialogue::RecoPrepareAnswerPart(answer, part);
    if (!g_pReco) return false;
    CWordArray sentences;
    for (WORD s : m_proposals) sentences.Add(s);
    return g_pReco->PrepareAnswerList(sentences);
}

// Rates a spoken or clicked part and sends it to the student record. By voice, a choice outside
// the list gives -1 and a level that is too low is returned as it is; neither sends an event.
// Without recognition the returned level stays 0, which ProcessAnswerPart does not test in that
// mode.
int CDialogueCompre::ScorePart() {
    CBaseCours* course = Course();
    const int right = RightIndex();
    const bool chosen = m_flow.m_answer != 0;
    int level = 0;
    int choice = 0;
    int score = 0;
    if (m_flow.m_recognition) {
        // Once an answer is chosen, the choice is fixed to the right proposal and only the level
        // is taken from the recognizer.
        WORD phrase = chosen ? static_cast<WORD>(right + 1) : 0;
        level = RecoGetResult(phrase);
        choice = chosen ? right + 1 : phrase;
        // A choice past the proposals is no choice.
        if (choice < 1 || choice > static_cast<int>(m_proposals.size()) || level < AcceptLevel() || !course) {
            m_nRejected = 0;
            RecoShowRejected();
            return choice < 1 || choice > static_cast<int>(m_proposals.size()) ? -1 : level;
        }
        WORD q = 0, a = 0;
        course->LocateSentence(m_proposals[choice - 1], &q, &a, nullptr);
        if (q == m_flow.m_question) {
            m_nRejected = 0;
            m_flow.m_answer = a;
            score = CompreScore(m_nWrong, level, true);
        } else {
            m_nRejected = m_proposals[choice - 1];
            // A wrong proposal heard clearly is reported as a negative level, which the flow
            // rejects: 60 becomes -60, below an accept level of 40. The event is still sent, with
            // score 0.
            level = -level;
        }
    } else if (chosen) {
        choice = right + 1;
        score = CompreScore(m_nWrong, 0, false);
    } else {
        // A click on a wrong proposal left its sentence in m_nRejected; its place in the list
        // becomes the choice that is sent.
        for (size_t i = 0; i < m_proposals.size(); ++i)
            if (m_proposals[i] == m_nRejected) choice = static_cast<int>(i) + 1;
    }
    SendAnswerEvent(static_cast<WORD>(choice), m_flow.m_part, score);
    return level;
}

void CDialogueCompre::CreateAnswerTexts() {
    CListeFenTexte& list = GetTextWindows();
    // The windows and their buttons go before the lists are cleared, since both loops run over the
    // old m_partTexts. The three lists filled below grow together, so one index serves a text, its
    // origin and its line count.
    for (CFenTexte* text : m_partTexts) list.Destroy(text);
    // The speakers of the parts before go with their texts.
    for (size_t i = 0; i < m_partTexts.size(); ++i) RemoveButton(static_cast<UINT>(kFirstPartButton + i));
    m_partTexts.clear();
    m_parts.clear();
    CBaseCours* course = Course();
    if (!m_bShowParts || !course) return;
    const int x = m_rcAnswers.right - m_nColumnWidth - m_rcMargins.left - m_rcMargins.right;
    const int w = m_nColumnWidth + m_rcMargins.left + m_rcMargins.right;
    std::vector<int> lines;
    int total = 0;
    for (WORD sentence : m_proposals) {
        WORD q = 0, a = 0;
        course->LocateSentence(sentence, &q, &a, nullptr);
        for (WORD p = 1; p <= course->GetPartCount(q, a); ++p) {
            // As tall as the answers' room while its lines are counted: the
            // layout keeps only the lines its window holds.
            CFenTexte* text = MakeTextWindow(CRect(x, m_rcAnswers.top, x + w, m_rcAnswers.bottom), 0);
            if (!text) continue;
            text->m_rcMargins = m_rcMargins;
            m_partTexts.push_back(text);
            m_parts.push_back({q, a, p});
            // An empty text still counts as one line, so it gets some height.
            const int n = std::max(1, LineCount(text, course->GetPartText(q, a, p)));
            lines.push_back(n);
            total += n;
        }
    }
    const double points = m_pAnswerFont ? m_pAnswerFont->GetSize() * 0.1 : 12.0;
    // The gap is half the font size: a GetSize of 120 gives 12.0 and a gap of 6. One gap fewer
    // than there are proposals is taken off the height.
    const int gap = static_cast<int>(0.5 * points);
    const int height = m_rcAnswers.Height() - m_nWrong * gap;
    total = std::max(total, 1);
    int y = m_rcAnswers.top;
    for (size_t i = 0; i < m_partTexts.size(); ++i) {
        const PartOf& part = m_parts[i];
        // The height is shared out by line count: 200 pixels over texts of 1, 2 and 1 lines give
        // 50, 100 and 50. The division rounds down, so the shares never add up to more than the
        // height.
        const int h = lines[i] * height / total;
        m_partTexts[i]->MoveWindow(x, y, w, h, FALSE);
        CContexte context(static_cast<int>(part.question));
        context.SetKind(3);
        // The place is counted from the first sentence of the text's own question: if that has id
        // 40, id 43 gives 4.
        context.SetLocution(course->GetPartId(part.question, part.answer, part.part) -
                            course->GetPartId(part.question, 1, 1) + 1);
        m_partTexts[i]->SetText(course->GetPartText(part.question, part.answer, part.part), m_pAnswerFont.get(),
                                context.GetCode(), FALSE, nullptr, TRUE, FALSE);
        SetTextPressable(m_partTexts[i], TRUE);
        y += h;
        // A next text with part 1 starts another proposal, so the gap falls between proposals and
        // not between the parts of one.
        if (i + 1 == m_partTexts.size() || m_parts[i + 1].part == 1) y += gap;
    }
}

// Before a choice, first parts are black and later parts grey. After it, with part 3 expected,
// part 1 is magenta, part 2 magenta with kGreen, part 3 black, and a part further on keeps the
// colour it had. The flow advances m_part before calling this, so the part before the expected one
// is the one just given.
void CDialogueCompre::ColourAnswerParts() {
    if (!m_bShowParts) return;
    CBaseCours* course = Course();
    const WORD chosen = m_flow.m_answer;
    const WORD expected = m_flow.m_part;
    for (size_t i = 0; i < m_partTexts.size() && course; ++i) {
        const PartOf& part = m_parts[i];
        CFenTexte* text = m_partTexts[i];
        if (chosen == 0) {
            const bool rejected = part.part == 1 && m_nRejected != 0 &&
                                  course->GetPartId(part.question, part.answer, 1) == m_nRejected;
            text->SetColors(rejected ? kRed : part.part == 1 ? kBlack : kGrey, CFenTexte::kNoColor,
                            rejected || part.part != 1);
        } else if (part.question != m_flow.m_question || part.answer != chosen) {
            text->SetColors(kGrey, CFenTexte::kNoColor, TRUE);
        } else if (part.part == expected) {
            text->SetColors(kBlack, CFenTexte::kNoColor);
        } else if (part.part + 1 == expected) {
            text->SetColors(kMagenta, kGreen, TRUE);
        } else if (part.part < expected) {
            text->SetColors(kMagenta, CFenTexte::kNoColor, TRUE);
        }
    }
    Refresh(nullptr);
}

// Finds the largest line counts over the questions so that one layout fits them. For the answers
// it adds the longest right answer and the m_nWrong longest wrong ones: a right one of 3 lines
// with wrong ones of 2, 5, 1 and 4 and two wrong answers shown gives 3 + 5 + 4 = 12.
void CDialogueCompre::PrepareQuestionTexts(int& questionLines, int& answerLines, int& commentLines,
                                           const CRect& column) {
    questionLines = answerLines = commentLines = 0;
    CBaseCours* course = Course();
    CFenTexte* scratch = MakeScratchWindow(column);
    if (!course || !scratch) return;
    auto answerLinesOf = [&](WORD q, WORD a) {
        int n = 0;
        for (WORD p = 1; p <= course->GetPartCount(q, a); ++p) n += LineCount(scratch, course->GetPartText(q, a, p));
        return n;
    };
    for (WORD q = 1; q <= QuestionCount() && q < m_records.size(); ++q) {
        if (course->GetAnswerCount(q) == 0) continue;
        const CCompreInfo& record = m_records[q];
        questionLines = std::max(questionLines, LineCount(scratch, course->GetLessonTitle(q)));
        int right = 0;
        // The right answers, like the wrong ones below, end at the first 0 or after six entries.
        for (int i = 0; i < 6 && record.Right(i) != 0; ++i) {
            right = std::max(right, answerLinesOf(q, record.Right(i)));
            commentLines = std::max(commentLines, LineCount(scratch, course->GetAnswerComment(q, record.Right(i))));
        }
        std::vector<int> wrong;
        for (int i = 0; i < 6 && record.Wrong(i) != 0; ++i)
            wrong.push_back(answerLinesOf(record.WrongQuestion(i), record.Wrong(i)));
        // Sorting through reverse iterators puts the longest first.
        std::sort(wrong.rbegin(), wrong.rend());
        for (int i = 0; i < m_nWrong && i < static_cast<int>(wrong.size()); ++i) right += wrong[i];
        answerLines = std::max(answerLines, right);
    }
    GetTextWindows().Destroy(scratch);
}

void CDialogueCompre::Serialize(CArchive& ar) {
    CDialogue::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteCount(m_proposals.size());
        for (WORD s : m_proposals) ar << s;
        return;
    }
    const DWORD_PTR count = ar.ReadCount();
    m_proposals.clear();
    // At most 64 proposals are taken from the archive, whatever count it gives.
    for (DWORD_PTR i = 0; i < count && i < 64; ++i) {
        WORD s = 0;
        ar >> s;
        m_proposals.push_back(s);
    }
    // Tells the next SendQuestionEvent to keep this list instead of drawing a new one, so that the
    // student finds the same choice again.
    m_bRestored = TRUE;
}

// Clicks count only while the flow waits for an answer without recognition. A click on the
// expected part of the current question's answer chooses or continues it; other clicks on a text
// matter only if they hit a first part before a choice is made.
void CDialogueCompre::OnLButtonDown(UINT flags, CPoint point) {
    CBaseCours* course = Course();
    if (course && !m_flow.m_recognition && m_flow.m_step == kStepAnswer && !m_partTexts.empty()) {
        for (size_t i = 0; i < m_partTexts.size(); ++i) {
            CRect r;
            m_partTexts[i]->GetWindowRect(&r);
            // GetWindowRect gives screen coordinates, while the click is in those of this window.
            ScreenToClient(&r);
            if (!r.PtInRect(point)) continue;
            const PartOf& part = m_parts[i];
            if (part.question == m_flow.m_question && part.part == m_flow.m_part) {
                m_flow.m_answer = part.answer;
                m_nRejected = 0;
                m_flow.ProcessAnswerPart();
                return;
            }
            if (m_flow.m_answer == 0 && part.part == 1) {
                // Set before ProcessAnswerPart, which reads it through ScorePart and the
                // colouring. With m_answer still 0 the flow does not advance; the wrong sentence
                // is then played, and the end of that sound brings the answer step back.
                m_nRejected = course->GetPartId(part.question, part.answer, 1);
                m_flow.ProcessAnswerPart();
                m_flow.PlayPhrase(m_nRejected);
                return;
            }
            break;
        }
    }
    CVueAvecReco::OnLButtonDown(flags, point);
}
