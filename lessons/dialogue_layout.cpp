// CDialogue: the screen file's elements, the answer font fitted to the
// longest question of the course, the question, part and response texts
// with their colours, the picture and the frames.
#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/course/course_file.h"
#include "core/session/cursor_mode.h"
#include "core/session/session_host.h"
#include "core/storage/storage_stack.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "lessons/dialogue.h"
#include "lessons/dialogue_rules.h"
#include "media/reco_front.h"
#include "media/son.h"
#include "media/xmedia.h"

using namespace kestrova::lessons;
using namespace kestrova::session;

namespace {
constexpr UINT kScratchText = 1049;
constexpr int kAlignLeft = 0;
constexpr int kVideoShow = 5;

CRect Inflated(const CRect& r, int by) {
    CRect out = r;
    out.InflateRect(by, by);
    return out;
}
}  // namespace

int CDialogue::GetMaxAnswerCount() {
    CBaseCours* course = Course();
    return course ? course->GetMaxAnswerCount() : 0;
}

// The base class builds its part first, then three rectangles are read from the same screen file.
// If a read throws, the exception ends here: rectangles already read keep their new values and the
// others keep the ones they had.
void CDialogue::BuildSprites(StorageStack* screenFile) {
    CVueAvecReco::BuildSprites(screenFile);
    try {
        m_rcPicture = screenFile->GetLayoutRect(1054);
        m_rcText = screenFile->GetLayoutRect(1057);
        m_rcPanel = screenFile->ReadRect("PaveReco");
    } catch (CException* e) {
        e->Delete();
    }
    if (m_flow.m_recognition && g_pReco) g_pReco->AttachPanel(this, GetBackBuffer(), &m_rcPanel, FALSE, this);
}

CFenTexte* CDialogue::MakeTextWindow(const CRect& rect, UINT id) {
    return GetTextWindows().CreateFenTexte(&rect, id, this, kAlignLeft, TRUE, FALSE, TRUE);
}

CFenTexte* CDialogue::MakeScratchWindow(const CRect& rect) {
    return GetTextWindows().CreateFenTexte(&rect, kScratchText, this, kAlignLeft, FALSE, FALSE, TRUE);
}

// The lines the window laid the text out in: its height holds the face's
// line gap once more than the lines, and tells no count.
int CDialogue::LineCount(CFenTexte* scratch, const CString& text) {
    // An empty text counts 0 lines and leaves the window untouched. Any other text is really set
    // into the window, so its former text is lost and the count depends on the window's width and
    // the current answer font.
    if (!scratch || text.IsEmpty()) return 0;
    scratch->SetText(text, m_pAnswerFont.get(), kScratchText, FALSE, nullptr, FALSE, FALSE);
    return static_cast<int>(scratch->m_Lignes.GetSize());
}

void CDialogue::PrepareQuestionTexts(int& questionLines, int& answerLines, int& commentLines, const CRect& column) {
    questionLines = answerLines = commentLines = 0;
    CBaseCours* course = Course();
    CFenTexte* scratch = MakeScratchWindow(column);
    if (!course || !scratch) return;
    for (WORD q = 1; q <= QuestionCount(); ++q) {
        questionLines = std::max(questionLines, LineCount(scratch, course->GetLessonTitle(q)));
        // Parts are summed over all answers of a question because they stand on the screen
        // together; comments take the maximum because one response is shown at a time.
        int parts = 0;
        for (WORD a = 1; a <= course->GetAnswerCount(q); ++a) {
            commentLines = std::max(commentLines, LineCount(scratch, course->GetAnswerComment(q, a)));
            for (WORD p = 1; p <= course->GetPartCount(q, a); ++p)
                parts += LineCount(scratch, course->GetPartText(q, a, p));
        }
        answerLines = std::max(answerLines, parts);
    }
    // Layout calls this method for each font size it tries, so a scratch window left here would
    // pile up with every trial.
    GetTextWindows().Destroy(scratch);
}

// Loads the screen file, fits the answer font to the longest texts, divides the text area by line
// counts and shows the current question again. Freeze at the start needs an Unfreeze on both ways
// out.
void CDialogue::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                       int originY) {
    Freeze();
    DestroyVideo();
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    // Loading the screen destroys its text windows and buttons.
    m_pQuestionText = m_pResponseText = m_pTrQuestionText = m_pTrResponseText = nullptr;
    // These lists hold pointers to windows that the loading destroys. Left filled, they would make
    // CreateAnswerTexts destroy the same windows a second time.
    m_partTexts.clear();
    m_trPartTexts.clear();
    // A damaged screen file: the dialogue cannot go on.
    if (!TryLoadScreen(g_CourseConfig.MakeScreenFileName("Dial"))) {
        m_flow.Abort();
        Unfreeze();
        if (out) out->SetRectEmpty();
        return;
    }
    // The screen file's buttons come at picture 1: a dialogue standing still
    // keeps its paused one.
    if (m_bPausePicture) ShowPausePicture(true);
    const int width = GetViewRect().Width();
    const bool small = width == 640;
    m_rcMargins = small ? CRect(4, 0, 4, 0) : CRect(6, 0, 6, 0);
    m_rcPictureMargins = small ? CRect(30, 0, 4, 0) : CRect(48, 0, 6, 0);
    // A wider video on the small screen leaves no room for the speakers.
    const int videoWidth = g_Parametres.VideoType != 0 ? 352 : 320;
    // With width 352 the sum is 356, above 350, so the column takes 352 + 26 = 378 pixels; with
    // 320 it is 324 and the column stays at 346.
    const bool wideVideo = small && videoWidth + 4 > 350;
    const int pictureColumn = small ? (wideVideo ? videoWidth + 26 : 346) : 538;
    m_nPictureWidth = small ? 320 : 512;
    const CRect& columnMargins = wideVideo ? m_rcMargins : m_rcPictureMargins;
    const CRect& t = m_rcText;
    // On the small screen with t.right at 640, the normal case gives 640 - 2 - 4 - 30 - 346 = 258
    // pixels. The wide video uses the narrow margins and gives 640 - 2 - 4 - 4 - 378 = 252.
    m_nColumnWidth = t.right - 2 - columnMargins.right - columnMargins.left - pictureColumn;
    // A text area too narrow for the picture column would give a tiny or negative width; the
    // column then falls back to the area's own width less 8, and never below 40.
    if (m_nColumnWidth < 40) m_nColumnWidth = std::max(40, t.Width() - 8);

    const int rows = std::max(1, GetMaxAnswerCount());
    const FitTable table = FitTableFor(width);
    double size = table.firstSize;
    // A later layout starts the fit from the size reached before. GetSize counts in tenths, hence
    // the 0.1, and dividing by the ratio takes the scaling out again. The test also keeps a zero
    // ratio out of the division.
    if (m_pAnswerFont && m_pAnswerFont->GetRatio() > 0) {
        size = m_pAnswerFont->GetSize() * 0.1 / m_pAnswerFont->GetRatio();
    } else {
        m_pAnswerFont = std::make_unique<CPolice>();
        m_pAnswerFont->CreateCopy(TableFont(9), 1.0f);
    }
    const CRect column(t.right - m_nColumnWidth - 2, t.top, t.right - 2, t.bottom);
    int q = 0, n = 0, c = 0, available = 0;
    // The sizes are the screen's own (the table has one pair per width, and
    // the estimate measures screen pixels): they are not scaled again.
    size = FitAnswerFont(size, table.limit, [&](double s) {
        // The font must have the tried size before the lines are counted, since a larger face
        // wraps into more lines.
        m_pAnswerFont->SetSize(s, FALSE, FALSE);
        const int gap = static_cast<int>(0.5 * s);
        // Room for lines alone: a height of 400 with size 12 and 3 answers has gaps of 6, so 400 -
        // 12 - 12 = 376 pixels remain. The gap count uses the largest number of answers in the
        // course.
        available = t.Height() - gap * (rows - 1) - 12;
        PrepareQuestionTexts(q, n, c, column);
        const int total = LineTotal(q, n, c);
        // The division is in whole pixels: 376 over 20 lines gives 18 pixels a line, and 0.8 of
        // that in points is the estimate. The captured q, n, c and available are used again after
        // the fit.
        return 0.8 * PixelsToPoints(static_cast<double>(available / total));
    });
    m_pAnswerFont->SetSize(size, FALSE, FALSE);
    const int total = LineTotal(q, n, c);
    const int x = t.right - m_nColumnWidth - (m_rcMargins.left + m_rcMargins.right) - 2;
    const int w = m_nColumnWidth + m_rcMargins.left + m_rcMargins.right;
    // Question and response each get the share of the room that their longest text has in the line
    // total. At least one line and one pixel are kept, so a course without comments still gets a
    // response window.
    const int questionHeight = std::max(1, available * std::max(q, 1) / total);
    const int responseHeight = std::max(1, available * std::max(c, 1) / total);
    if (!m_pQuestionText) m_pQuestionText = MakeTextWindow(CRect(x, t.top + 2, x + w, t.top + 2 + questionHeight), kQuestionText);
    if (!m_pResponseText)
        m_pResponseText = MakeTextWindow(CRect(x, t.bottom - 2 - responseHeight, x + w, t.bottom - 2), kResponseText);
    for (CFenTexte* text : {m_pQuestionText, m_pResponseText})
        if (text) text->m_rcMargins = m_rcMargins;
    // The answers fill what is left between the two windows. Those windows stand 2 pixels inside
    // the text area, so the 6 leaves 4 pixels between each of them and the answers.
    m_rcAnswers = CRect(x, t.top + questionHeight + 6, t.right - 2, t.bottom - responseHeight - 6);
    if (IsTranslationShown()) {
        // The text windows keep their places; only the left edges of the areas move out by the
        // wider picture margins. t refers to m_rcText, so its left edge changes here too.
        m_rcText.left = t.right - m_rcPictureMargins.right - m_rcPictureMargins.left - m_nColumnWidth - 4;
        m_rcAnswers.left = m_rcText.left + 2;
    }
    CRect client;
    GetClientRect(&client);
    // A window without a size yet reports a client width of 0; the view's width then stands in.
    // For 640 the translation runs from 10 to 315.
    const int clientWidth = client.Width() > 0 ? client.Width() : width;
    m_rcTranslation = CRect(10, m_rcAnswers.top, (clientWidth - 10) / 2, m_rcAnswers.bottom);
    // A new layout while a question is on the screen shows it again.
    if (m_flow.m_question != 0) {
        // The translation takes the place of the picture, so the picture is loaded only while no
        // translation is shown.
        if (!IsTranslationShown()) LoadQuestionPicture();
        ShowQuestion(m_flow.m_question);
    }
    Unfreeze();
    if (out) *out = GetViewRect();
}

// Rebuilds the part windows in two passes: the first creates them and counts their lines, the
// second shares out the height and sets the final texts. The windows form one flat list, answer
// after answer, which colouring, clicks and test numbers walk in the same order.
void CDialogue::CreateAnswerTexts() {
    CListeFenTexte* list = &GetTextWindows();
    for (CFenTexte* text : m_partTexts)
        if (list) list->Destroy(text);
    // The number of old buttons is known only from the old list, so they are removed before it is
    // cleared.
    for (size_t i = 0; i < m_partTexts.size(); ++i) RemoveButton(static_cast<UINT>(kFirstPartButton + i));
    m_partTexts.clear();
    CBaseCours* course = Course();
    if (!m_bShowParts || !course || !list) return;
    const WORD question = m_flow.m_question;
    const WORD answers = course->GetAnswerCount(question);
    // Measured from the right edge, because Layout moves the left edge of m_rcAnswers outwards
    // when the translation is shown.
    const int x = m_rcAnswers.right - m_nColumnWidth - m_rcMargins.left - m_rcMargins.right;
    const int w = m_nColumnWidth + m_rcMargins.left + m_rcMargins.right;
    std::vector<int> lines;
    int total = 0;
    for (WORD a = 1; a <= answers; ++a)
        for (WORD p = 1; p <= course->GetPartCount(question, a); ++p) {
            // As tall as the answers' room while its lines are counted: the
            // layout keeps only the lines its window holds.
            CFenTexte* text = MakeTextWindow(CRect(x, m_rcAnswers.top, x + w, m_rcAnswers.bottom), 0);
            if (!text) continue;
            text->m_rcMargins = m_rcMargins;
            m_partTexts.push_back(text);
            // An empty part counts as one line, so that its window still gets a height. Windows
            // and line counts are added together, so lines[i] belongs to m_partTexts[i].
            const int n = std::max(1, LineCount(text, course->GetPartText(question, a, p)));
            lines.push_back(n);
            total += n;
        }
    const double points = m_pAnswerFont ? m_pAnswerFont->GetSize() * 0.1 : 12.0;
    const int gap = static_cast<int>(0.5 * points);
    const int height = m_rcAnswers.Height() - gap * std::max(0, answers - 1);
    total = std::max(total, 1);
    int y = m_rcAnswers.top;
    size_t i = 0;
    for (WORD a = 1; a <= answers; ++a) {
        for (WORD p = 1; p <= course->GetPartCount(question, a) && i < m_partTexts.size(); ++p, ++i) {
            // Rounding down keeps the parts within the room: a height of 300 for 1, 2 and 4 lines
            // gives 42, 85 and 171, together 298.
            const int h = lines[i] * height / total;
            CFenTexte* text = m_partTexts[i];
            text->MoveWindow(x, y, w, h, FALSE);
            CContexte context(static_cast<int>(question));
            context.SetKind(3);
            // The number runs on through all answers of the question: after an answer of two
            // parts, the first part of the next one is 3. The sentence id below uses the same
            // number.
            context.SetLocution(static_cast<int>(i + 1));
            text->SetText(course->GetSentenceText(course->GetSentenceId(question, static_cast<WORD>(i + 1))),
                          m_pAnswerFont.get(), context.GetCode(), FALSE, nullptr, TRUE, FALSE);
            SetTextPressable(text, TRUE);
            y += h;
        }
        y += gap;
    }
}

void CDialogue::ColourAnswerParts() {
    if (!m_bShowParts) return;
    CBaseCours* course = Course();
    if (!course) return;
    const WORD question = m_flow.m_question;
    const WORD chosen = m_flow.m_answer;
    const WORD expected = m_flow.m_part;
    size_t i = 0;
    for (WORD a = 1; a <= course->GetAnswerCount(question); ++a) {
        for (WORD p = 1; p <= course->GetPartCount(question, a) && i < m_partTexts.size(); ++p, ++i) {
            CFenTexte* text = m_partTexts[i];
            // Before an answer is chosen, or while its first part is still expected, every first
            // part is black and the others are grey.
            if (chosen == 0 || expected == 1) {
                text->SetColors(p == 1 ? kBlack : kGrey, CFenTexte::kNoColor, p != 1);
            } else if (a != chosen) {
                text->SetColors(kGrey, CFenTexte::kNoColor, TRUE);
            } else if (p == expected) {
                text->SetColors(kBlack, CFenTexte::kNoColor);
            } else if (p + 1 == expected) {
                // With answer 2 chosen and part 3 expected, part 1 is magenta, part 2 is magenta
                // with green, and part 3 is black. A part after the expected one matches no branch
                // and keeps its colours.
                text->SetColors(kMagenta, kGreen, TRUE);
            } else if (p < expected) {
                text->SetColors(kMagenta, CFenTexte::kNoColor, TRUE);
            }
        }
    }
    Refresh(nullptr);
}

// The flow's m_question must already be this question, because CreateAnswerTexts and
// ColourAnswerParts read it there and not from the parameter. Colouring comes after creation since
// it works on the new windows.
void CDialogue::ShowQuestion(WORD question) {
    CBaseCours* course = Course();
    if (m_bShowTexts && m_pQuestionText && course) {
        CContexte context(static_cast<int>(question));
        context.SetKind(2);
        m_pQuestionText->SetText(course->GetLessonTitle(question), m_pAnswerFont.get(), context.GetCode(), FALSE,
                                 nullptr, TRUE, FALSE);
        SetTextPressable(m_pQuestionText, TRUE);
    }
    CreateAnswerTexts();
    CreateSpeakerButtons();
    ColourAnswerParts();
    if (IsTranslationShown()) ShowTranslationTexts();
}

// Returns false before changing anything when there is no comment, no response window, or the
// texts are switched off. A missing translation does not change the result.
bool CDialogue::ShowResponse(WORD question, WORD answer) {
    CBaseCours* course = Course();
    if (!course || !m_bShowTexts || !m_pResponseText) return false;
    const CString comment = course->GetAnswerComment(question, answer);
    if (comment.IsEmpty()) return false;
    // GreyResponse may have left the window grey from an earlier response, so the colour is set
    // back to black.
    m_pResponseText->SetColors(kBlack, CFenTexte::kNoColor);
    CContexte context(static_cast<int>(question));
    context.SetKind(1);
    context.SetAnswer(answer);
    m_pResponseText->SetText(comment, m_pAnswerFont.get(), context.GetCode(), FALSE, nullptr, TRUE, FALSE);
    SetTextPressable(m_pResponseText, TRUE);
    CreateSpeakerButtons();
    if (m_pTrResponseText) {
        if (CBaseCours* language = kestrova::session::GetSessionHost().LanguageCourse())
            m_pTrResponseText->SetText(language->GetAnswerComment(question, answer),
                                       m_pTranslationFont.get(), 0, TRUE, nullptr, TRUE, FALSE);
    }
    return true;
}

void CDialogue::ClearResponse() {
    if (m_pResponseText) m_pResponseText->Clear(TRUE);
    if (m_pTrResponseText) m_pTrResponseText->Clear(TRUE);
    // The screen owns this sound. Setting the pointer to null makes a second call harmless, since
    // deleting null does nothing.
    delete m_pResponseSound;
    m_pResponseSound = nullptr;
    RemoveButton(1079);
}

void CDialogue::GreyResponse() {
    if (m_pResponseText) m_pResponseText->SetColors(kGrey, CFenTexte::kNoColor, TRUE);
}

void CDialogue::UpdateNavigation() {
    const WORD q = m_flow.m_question;
    // The flags are indexed by question number; the size is tested first, so a number beyond the
    // list disables the button instead of reading past the end.
    if (CBoutonDeSprite* help = FindButton(1071)) help->Enable(q < m_helpFlags.size() && m_helpFlags[q] != 0);
    // The cast comes before the subtraction, so an empty path gives -1 and not a huge unsigned
    // number. With three stored questions last is 2, and a replay at position 2 cannot go further.
    const int last = static_cast<int>(m_flow.m_path.size()) - 1;
    if (CBoutonDeSprite* next = FindButton(1052))
        next->Enable(q < QuestionCount() && (!m_flow.m_replay || m_flow.m_replayPosition < last));
    // In a replay the position decides; otherwise at least two asked questions are needed before
    // there is one to go back to.
    if (CBoutonDeSprite* previous = FindButton(1053))
        previous->Enable(m_flow.m_replay ? m_flow.m_replayPosition > 0 : m_flow.m_asked.size() >= 2);
}

// Only stores the numbers and asks for a redraw; DrawTestNumbersInto paints them at the end of
// Draw.
void CDialogue::DrawTestNumbers(int level, WORD answer) {
    m_nTestQuestion = m_flow.m_question;
    m_nTestLevel = level;
    m_nTestAnswer = answer;
    // The numbers stand over the texts: they are drawn with the screen, so
    // that the parts' own redrawing does not wipe them.
    CRect dirty(m_rcAnswers.left, m_rcText.top, m_rcAnswers.right, m_rcText.bottom);
    AddDirtyRect(&dirty);
    Refresh(nullptr);
}

// The last part text of an answer of the question on screen, or null.
namespace {
// Turns an answer number into an index of the flat part list. For answers of 2 and 3 parts, the
// last part of answer 2 is at 2 + 3 - 1 = 4.
CFenTexte* LastPartText(CBaseCours* course, WORD question, WORD answer, const std::vector<CFenTexte*>& texts) {
    if (!course || answer == 0 || answer > course->GetAnswerCount(question)) return nullptr;
    size_t index = 0;
    for (WORD a = 1; a < answer; ++a) index += course->GetPartCount(question, a);
    const WORD parts = course->GetPartCount(question, answer);
    // Without this test, an answer with no parts would lead to the last part of the answer before
    // it.
    if (parts == 0) return nullptr;
    index += parts - 1;
    return index < texts.size() ? texts[index] : nullptr;
}
}  // namespace

void CDialogue::DrawTestNumbersInto(CDibDC* buffer, const CPoint& origin) {
    // Numbers stored for an earlier question are not drawn once the flow has moved on, so they
    // need no clearing.
    if (!TestReco() || m_nTestQuestion == 0 || m_nTestQuestion != m_flow.m_question) return;
    const int saved = buffer->SaveDC();
    if (m_pAnswerFont && m_pAnswerFont->GetSafeHandle()) buffer->SelectObject(m_pAnswerFont.get());
    buffer->SetBkMode(TRANSPARENT);
    buffer->SetTextColor(kBlack);
    const auto drawRightAligned = [&](const CString& text, int right, int top) {
        // The text is placed by its measured width: a right edge of 630 and a width of 16 start it
        // at 614, before the buffer origin is added.
        const CSize size = buffer->GetTextExtent(text);
        buffer->TextOut(origin.x + right - size.cx, origin.y + top, text);
    };
    CString number;
    number.Format("%d", static_cast<int>(m_nTestQuestion));
    drawRightAligned(number, m_rcAnswers.right - 10, m_rcText.top);
    if (CFenTexte* last = LastPartText(Course(), m_flow.m_question, m_nTestAnswer, m_partTexts)) {
        const CRect r = last->GetRectInParent();
        CString level;
        level.Format("%d", m_nTestLevel);
        drawRightAligned(level, r.right - 10, r.top);
    }
    // Puts back the font, text colour and background mode, so that later drawing into the shared
    // buffer is not affected.
    buffer->RestoreDC(saved);
}

void CDialogue::Draw(const RECT* clip) {
    CVueAvecReco::Draw(clip);
    if (m_flow.m_recognition && g_pReco) g_pReco->DrawPanel(clip);
    CDibDC* buffer = GetBackBuffer();
    if (!buffer) return;
    // Sunken frames around the question, the answers, the response and the
    // picture (or, with the translation, its column).
    std::vector<CRect> frames;
    for (CFenTexte* text : {m_pQuestionText, m_pResponseText}) {
        if (!text || !text->GetSafeHwnd()) continue;
        CRect r = text->GetRectInParent();
        // The question and response frames start at the left edge of the answers, so the three
        // line up even when the translation has moved that edge.
        r.left = m_rcAnswers.left;
        frames.push_back(r);
    }
    frames.push_back(m_rcAnswers);
    frames.push_back(IsTranslationShown() ? m_rcTranslation : m_rcPicture);
    const CPoint origin = GetBufferOrigin();
    // Each rectangle is a copy. It is compared with the clip in view coordinates first and only
    // then moved by the buffer origin; a null clip draws every frame that is not empty.
    for (CRect r : frames) {
        if (r.IsRectEmpty()) continue;
        CRect meet;
        if (clip && !meet.IntersectRect(Inflated(r, 2), clip)) continue;
        r.OffsetRect(origin);
        Draw3DFrame(buffer, r);
    }
    DrawTestNumbersInto(buffer, origin);
}

void CDialogue::OnDraw(CDC* dc) {
    CVueAvecReco::OnDraw(dc);
    // The video shows itself again after the screen's picture; a video
    // window that is visible repaints itself (showing it again would ask
    // for one more paint of the screen, and so on).
    if (!m_pVideo) return;
    auto* mci = dynamic_cast<CXMMci*>(m_pVideo);
    // A video of another class, or one without a window, cannot be tested for visibility and is
    // shown at each paint.
    if (!mci || !mci->m_hVideo || !::IsWindowVisible(mci->m_hVideo)) m_pVideo->Show(kVideoShow);
}

void CDialogue::OnMouseMove(UINT flags, CPoint point) {
    // The hand appears over the whole answer area and over the question and response windows,
    // whose screen rectangles are first converted to client coordinates.
    bool over = m_rcAnswers.PtInRect(point);
    for (CFenTexte* text : {m_pQuestionText, m_pResponseText}) {
        if (!text || !text->GetSafeHwnd()) continue;
        CRect r;
        text->GetWindowRect(&r);
        ScreenToClient(&r);
        over = over || r.PtInRect(point);
    }
    SetCursorMode(over ? kCursorHand : kCursorArrow);
    CVueAvecReco::OnMouseMove(flags, point);
}

void CDialogue::OnLButtonDown(UINT flags, CPoint point) {
    CBaseCours* course = Course();
    // Clicks answer only in a live dialogue without recognition, and only during the answer step.
    if (course && !m_flow.m_replay && !m_flow.m_recognition && m_flow.m_step == kStepAnswer) {
        size_t i = 0;
        const WORD question = m_flow.m_question;
        for (WORD a = 1; a <= course->GetAnswerCount(question); ++a)
            for (WORD p = 1; p <= course->GetPartCount(question, a) && i < m_partTexts.size(); ++p, ++i) {
                CRect r;
                m_partTexts[i]->GetWindowRect(&r);
                ScreenToClient(&r);
                // The flow decides whether the click counts. If it refuses, the search goes on and
                // the click finally reaches the base class; an accepted click ends here.
                if (r.PtInRect(point) && m_flow.OnClickPart(a, p)) return;
            }
    }
    CVueAvecReco::OnLButtonDown(flags, point);
}
