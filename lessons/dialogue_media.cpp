// CDialogue: the picture or video of the question, the speaker buttons
// beside the texts, the pressable words and the translation column.
#include <algorithm>

#include "core/config/context.h"
#include "core/config/file_utils.h"
#include "core/config/settings.h"
#include "core/course/course_file.h"
#include "core/session/session_host.h"
#include "display/screens/sprite.h"
#include "display/screens/sprite_button.h"
#include "display/text/font_table.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/information.h"
#include "lessons/dialogue.h"
#include "media/xmedia.h"

using namespace kestrova::lessons;

namespace {
constexpr UINT kTextNoPicture = 4718;
constexpr UINT kRepeatQuestion = 1078, kRepeatResponse = 1079;
constexpr int kVideoPlay = 5;
constexpr int kAlignLeft = 0;

// Works on a copy, so the caller's rectangle keeps its size; InflateRect moves all four sides,
// making a 100 wide rectangle 104 wide for by = 2.
CRect Inflated(const CRect& r, int by) {
    CRect out = r;
    out.InflateRect(by, by);
    return out;
}

bool HoldsText(const CFenTexte* text) { return text && text->m_Lignes.GetSize() > 0; }

// A button moved so that its top left corner is at (x, y).
void PlaceButton(CBoutonDeSprite* button, int x, int y) {
    CSprite* sprite = button->GetSprite();
    // The sprite's distance from the button is taken before the move and kept: a button at (10,
    // 20) with its sprite at (12, 23), sent to (100, 50), puts the sprite at (102, 53).
    const int dx = sprite ? sprite->m_x - button->m_position.x : 0;
    const int dy = sprite ? sprite->m_y - button->m_position.y : 0;
    button->m_position = POINT{x, y};
    if (sprite) sprite->MoveTo(x + dx, y + dy);
}
}  // namespace

// ---- the text column ----

void CDialogue::PlaceTextColumn(const CRect& margins) {
    const CRect old = m_rcText;
    // The column is measured back from the right edge, which stays put. With right 600, margins 20
    // left and 10 right and a column of 300, left becomes 600 - 10 - 300 - 20 - 4 = 266 and the
    // answers start at 268.
    m_rcText.left = m_rcText.right - margins.right - m_nColumnWidth - margins.left - 4;
    m_rcAnswers.left = m_rcText.left + 2;
    CRect dirty;
    // The union of both rectangles is repainted, since the column may have grown or shrunk and the
    // strip it left must be redrawn too.
    dirty.UnionRect(&old, &m_rcText);
    AddDirtyRect(&dirty);
}

// ---- picture and video ----

void CDialogue::DestroyVideo() {
    // With no player this does nothing, so the loaders call it without testing first.
    if (!m_pVideo) return;
    // The flag stays up while Stop and Close run, the span in which m_pVideo still points to a
    // player on its way out. The pointer is cleared before the flag drops, because the other video
    // methods test only the pointer.
    m_bVideoDestroying = TRUE;
    m_pVideo->Stop(-1);
    m_pVideo->Close();
    delete m_pVideo;
    m_pVideo = nullptr;
    m_bVideoDestroying = FALSE;
    const CRect dirty = Inflated(m_rcPicture, 2);
    AddDirtyRect(&dirty);
}

BOOL CDialogue::LoadQuestionPicture() {
    CBaseCours* course = Course();
    if (!course) return FALSE;
    const int sizeClass = GetViewRect().Width() == 640 ? 1 : 3;
    const CString path = course->GetPicturePath(m_flow.m_question, sizeClass);
    // This test comes before anything is torn down: when there is no picture file, a running video
    // and the present sprite stay as they are. EndVideoStep relies on that to keep the video on
    // screen.
    if (path.IsEmpty() || !FileExists(path)) return FALSE;
    Freeze();
    DestroyVideo();
    RemoveSprite(kPictureSprite);
    auto* picture = new CSprite(kPictureSprite, nullptr);
    picture->LoadFromFile(path, TRUE);
    SetPaletteFrom(picture);
    // The area is marked for repainting at its old width and again at the new one, as a video may
    // have left it wider or narrower than m_nPictureWidth.
    const CRect old = Inflated(m_rcPicture, 2);
    m_rcPicture.right = m_rcPicture.left + m_nPictureWidth;
    AddDirtyRect(&old);
    const CRect now = Inflated(m_rcPicture, 2);
    AddDirtyRect(&now);
    CRect r;
    picture->GetRect(&r, FALSE);
    // Centres the picture in its area: 200 wide in 300 starts 50 from the left. A larger picture
    // gets a negative offset, and the clip rectangle cuts what sticks out.
    picture->MoveTo(m_rcPicture.left + (m_rcPicture.Width() - r.Width()) / 2,
                    m_rcPicture.top + (m_rcPicture.Height() - r.Height()) / 2);
    picture->SetClipRect(&m_rcPicture);
    AddSprite(picture);
    PlaceTextColumn(m_rcPictureMargins);
    Unfreeze();
    return TRUE;
}

BOOL CDialogue::LoadQuestionVideo(BOOL play) {
    // The earlier player goes first, so after a failed load m_pVideo is null and the FALSE agrees
    // with HasVideo.
    DestroyVideo();
    CBaseCours* course = Course();
    if (!course) return FALSE;
    const CString file = course->GetVideoPath(m_flow.m_question);
    // The last four characters, an ending such as ".avi", are cut off before the engine is chosen.
    // A name of four characters or fewer would leave nothing.
    if (file.GetLength() <= 4) return FALSE;
    CString path = file.Left(file.GetLength() - 4);
    BOOL avi = FALSE;
    if (!CXMedia::ChooseEngine(path, &avi)) return FALSE;
    m_pVideo = CXMedia::Create();
    if (!m_pVideo) return FALSE;
    m_pVideo->SetNotifyWindow(GetSafeHwnd());
    const CRect old = Inflated(m_rcPicture, 2);
    const bool small = GetViewRect().Width() == 640;
    const bool aviDriver = avi && g_strMciDeviceType.CompareNoCase("AVIVIDEO") == 0;
    // Only the width depends on the screen and driver: at 640 it is 320 for an AVI played by the
    // AVIVIDEO driver and 352 otherwise; at other widths it is 512. It must be set before Open,
    // which receives the rectangle.
    m_rcPicture.right = m_rcPicture.left + (small ? (aviDriver ? 320 : 352) : 512);
    AddDirtyRect(&old);
    const CRect now = Inflated(m_rcPicture, 2);
    AddDirtyRect(&now);
    PlaceTextColumn(m_rcMargins);
    if (m_pVideo->Open(path, &m_rcPicture) != 0) {
        CString error;
        // The error text has to be fetched from the player before it is deleted. The picture
        // sprite is still in place here, as it is removed only after a successful Open.
        m_pVideo->GetErrorText(error);
        delete m_pVideo;
        m_pVideo = nullptr;
        CInformation::ShowMessageText(error, MB_OK, FALSE, 0);
        return FALSE;
    }
    m_pVideo->SetRect(m_rcPicture, TRUE);
    m_pVideo->SetTimeFormatMs();
    // Speeds 1 and 2 are passed on; a setting outside these becomes 0.
    m_pVideo->SetSpeed(g_Parametres.Speed == 1 || g_Parametres.Speed == 2 ? g_Parametres.Speed : 0);
    RemoveSprite(kPictureSprite);
    if (play) m_pVideo->Play(kVideoPlay);
    return TRUE;
}

// Returns whether the question can be presented. A video is enough without sound; sound needs a
// video or a picture with it, and lacking both brings up the message. With neither sound nor video
// it returns false silently, without trying the picture.
bool CDialogue::ShowQuestionMedia(WORD, bool hasSound) {
    if (IsTranslationShown()) return hasSound;  // the column stands where the picture would
    const bool video = LoadQuestionVideo(FALSE) != FALSE;
    if (!hasSound && !video) return false;
    if (hasSound && !video && !LoadQuestionPicture()) {
        CInformation::ShowMessageF(kTextNoPicture, "*.pcx", 0, 0);
        return false;
    }
    return true;
}

bool CDialogue::HasVideo() { return m_pVideo != nullptr; }
void CDialogue::PlayVideo() {
    if (m_pVideo) m_pVideo->Play(kVideoPlay);
}
// Having no player counts as ended, so a caller waiting for the end is not held up by a question
// without video.
bool CDialogue::VideoEnded() { return !m_pVideo || m_pVideo->IsAtEnd(); }
void CDialogue::PauseVideo() {
    if (m_pVideo) m_pVideo->Pause();
}
void CDialogue::ResumeVideo() {
    if (m_pVideo) m_pVideo->Play(kVideoPlay);
}

// Leaves the screen in one of three states: no video while the translation is shown, the picture
// with its buttons, or the video itself when there is no picture to replace it.
void CDialogue::EndVideoStep() {
    if (IsTranslationShown()) {
        DestroyVideo();
        return;
    }
    if (LoadQuestionPicture()) {
        // LoadQuestionPicture has just destroyed the player, so this call creates the buttons;
        // with m_pVideo still set it would remove them.
        CreateSpeakerButtons();
        return;
    }
    if (m_pVideo) {
        m_pVideo->Stop(static_cast<LONG>(m_pVideo->GetLength()));
        m_pVideo->Show(kVideoPlay);
    }
}

// ---- speaker buttons ----

void CDialogue::CreateSpeakerButtons() {
    std::vector<std::pair<UINT, CFenTexte*>> wanted;
    // Part i answers to command kFirstPartButton + i, so a button is tied to its text by position
    // in m_partTexts.
    for (size_t i = 0; i < m_partTexts.size(); ++i)
        wanted.emplace_back(static_cast<UINT>(kFirstPartButton + i), m_partTexts[i]);
    // No speaker buttons stand beside a video. The list holds only the parts at this point, hence
    // the two separate removals before the loop.
    if (m_pVideo) {
        RemoveButton(kRepeatQuestion);
        RemoveButton(kRepeatResponse);
        for (const auto& [command, text] : wanted) RemoveButton(command);
        return;
    }
    // The question goes to the front and a non-empty response second, ahead of the parts.
    wanted.insert(wanted.begin(), {kRepeatQuestion, m_pQuestionText});
    if (HoldsText(m_pResponseText)) wanted.insert(wanted.begin() + 1, {kRepeatResponse, m_pResponseText});
    for (const auto& [command, text] : wanted) {
        // A text without a window has no rectangle to stand beside, so it gets no button.
        if (!text || !text->GetSafeHwnd()) continue;
        CBoutonDeSprite* button = FindButton(command);
        if (!button) {
            CString storage;
            // The part buttons share one storage, named after the first part's command; a command
            // below kFirstPartButton names its own. That is why m_nCommand is set by hand after
            // Create.
            storage.Format("%i", command < kFirstPartButton ? command : kFirstPartButton);
            button = new CBoutonDeSprite();
            bool made = false;
            try {
                made = button->Create(this, &GetScreenFile(), storage) != FALSE;
            } catch (CException* e) {
                e->Delete();
            }
            // A button that fails to load is dropped and the loop goes on, so one missing resource
            // does not cost the other buttons.
            if (!made || !button->GetSprite()) {
                delete button;
                continue;
            }
            button->m_nCommand = command;
            m_buttons.Add(button);
        }
        // Holds the place before the move, which is repainted below; the rectangle is then read
        // again for the new place.
        CRect r;
        button->GetSprite()->GetRect(&r, FALSE);
        const CRect around = text->GetRectInParent();
        // Centred in the left margin and at mid-height of the text: margin 40, button 24 wide and
        // m_rcText.left 300 give x = 8 + 2 + 300 = 310. PlaceTextColumn must therefore have run
        // before.
        PlaceButton(button, (m_rcPictureMargins.left - r.Width()) / 2 + 2 + m_rcText.left,
                    around.top + (around.Height() - r.Height()) / 2);
        if (command == kRepeatQuestion) button->Enable(m_pQuestionSound != nullptr);
        const CRect dirty = Inflated(r, 2);
        AddDirtyRect(&dirty);
        button->GetSprite()->GetRect(&r, FALSE);
        AddDirtyRect(&r);
    }
}

// ---- pressable words ----

void CDialogue::SetTextPressable(CFenTexte* text, BOOL pressable) {
    if (!text) return;
    // When this text holds its group's selection, the clearing goes through the group that records
    // it in m_pSelected; otherwise the text clears its own. This happens whether the words become
    // pressable or not.
    if (text->m_pGroup && text->m_pGroup->m_pSelected == text)
        text->m_pGroup->ClearSelection(TRUE);
    else
        text->ClearSelection(TRUE);
    if (pressable)
        text->m_dwStyle |= CFenTexte::kPressable;
    else
        text->m_dwStyle &= ~CFenTexte::kPressable;
}

void CDialogue::SetTextsPressable(bool pressable) {
    SetTextPressable(m_pQuestionText, pressable);
    SetTextPressable(m_pResponseText, pressable);
    for (CFenTexte* text : m_partTexts) SetTextPressable(text, pressable);
}

// ---- translation ----

BOOL CDialogue::ShowTranslation(BOOL show) {
    // Without a language course there is nothing to translate into, so the base class is switched
    // off even when show is TRUE.
    if (!kestrova::session::GetSessionHost().LanguageCourse()) {
        CVueAvecReco::ShowTranslation(FALSE);
        return FALSE;
    }
    // With neither texts nor parts on screen the request is ignored and the present state
    // returned.
    if (!m_bShowTexts && !m_bShowParts) return IsTranslationShown();
    Freeze();
    if (show) {
        CVueAvecReco::ShowTranslation(TRUE);
        // The video must go before CreateSpeakerButtons, which removes the buttons as long as a
        // player exists.
        DestroyVideo();
        RemoveSprite(kPictureSprite);
        const CRect old = Inflated(m_rcPicture, 2);
        AddDirtyRect(&old);
        // The picture area shrinks to zero width; the loaders widen it again from its left edge
        // when the translation is hidden.
        m_rcPicture.right = m_rcPicture.left;
        PlaceTextColumn(m_rcPictureMargins);
        CreateSpeakerButtons();
        ShowTranslationTexts();
    } else {
        CVueAvecReco::ShowTranslation(FALSE);
        DestroyTranslationTexts();
        const CRect column = Inflated(m_rcTranslation, 2);
        AddDirtyRect(&column);
        // The picture is preferred, and the video is loaded, and started at once, only when there
        // is none. Question 0 has no media to load.
        if (m_flow.m_question != 0 && !LoadQuestionPicture()) LoadQuestionVideo(TRUE);
        CreateSpeakerButtons();
    }
    Unfreeze();
    return IsTranslationShown();
}

void CDialogue::DestroyTranslationTexts() {
    CListeFenTexte& list = GetTextWindows();
    for (CFenTexte* text : m_trPartTexts) list.Destroy(text);
    m_trPartTexts.clear();
    if (m_pTrQuestionText) list.Destroy(m_pTrQuestionText);
    if (m_pTrResponseText) list.Destroy(m_pTrResponseText);
    // The pointers are cleared because ShowTranslationTexts creates a window only where it finds
    // null.
    m_pTrQuestionText = m_pTrResponseText = nullptr;
}

void CDialogue::ShowTranslationTexts() {
    CBaseCours* language = kestrova::session::GetSessionHost().LanguageCourse();
    CBaseCours* course = Course();
    if (!language || !course) return;
    if (!m_pTranslationFont) {
        m_pTranslationFont = std::make_unique<CPolice>();
        m_pTranslationFont->CreateCopy(TableFont(11), 1.0f);
        // Turns the answer font's size, in tenths, back into points without the screen ratio: 240
        // at ratio 2 gives 240 * 0.1 / 2 = 12. Without an answer font 12 points are used.
        const double points = m_pAnswerFont ? m_pAnswerFont->GetSize() * 0.1 / m_pAnswerFont->GetRatio() : 12.0;
        m_pTranslationFont->SetSize(points, FALSE, FALSE);  // already the screen's size
    }
    CListeFenTexte& list = GetTextWindows();
    const WORD question = m_flow.m_question;
    // Takes the height from the original text and the width from the translation column, so a
    // translation starts level with its source.
    auto rowsOf = [this](CFenTexte* text) {
        const CRect r = text->GetRectInParent();
        return CRect(m_rcTranslation.left, r.top, m_rcTranslation.right, r.bottom);
    };
    // The question and response windows are created once and reused; later calls only set their
    // text.
    if (!m_pTrQuestionText && m_pQuestionText) {
        const CRect r = rowsOf(m_pQuestionText);
        m_pTrQuestionText = list.CreateFenTexte(&r, 0, this, kAlignLeft, TRUE, TRUE, TRUE);
    }
    if (m_pTrQuestionText && m_bShowTexts && question != 0)
        m_pTrQuestionText->SetText(language->GetLessonTitle(question), m_pTranslationFont.get(), 0, TRUE, nullptr, TRUE,
                                   FALSE);
    if (!m_pTrResponseText && m_pResponseText) {
        const CRect r = rowsOf(m_pResponseText);
        m_pTrResponseText = list.CreateFenTexte(&r, 0, this, kAlignLeft, TRUE, TRUE, TRUE);
    }
    if (m_pTrResponseText && HoldsText(m_pResponseText)) {
        // The context returned is owned here and deleted at the end of the block. Its sentence and
        // answer numbers look up the matching entry in the language course.
        std::unique_ptr<CContexte> response(m_pResponseText->GetContext());
        if (response)
            m_pTrResponseText->SetText(language->GetAnswerComment(static_cast<WORD>(response->GetSentence()),
                                                                  static_cast<WORD>(response->GetAnswer())),
                                       m_pTranslationFont.get(), 0, TRUE, nullptr, TRUE, FALSE);
    }
    if (m_bShowParts) {
        // Unlike the two windows above, the part windows are rebuilt on each call, as the number
        // and places of the parts can change.
        for (CFenTexte* text : m_trPartTexts) list.Destroy(text);
        m_trPartTexts.clear();
        for (CFenTexte* part : m_partTexts) {
            const CRect r = rowsOf(part);
            CFenTexte* text = list.CreateFenTexte(&r, 0, this, kAlignLeft, TRUE, FALSE, TRUE);
            // A window that cannot be created is skipped, so m_trPartTexts can be shorter than
            // m_partTexts and their indexes need not match.
            if (!text) continue;
            m_trPartTexts.push_back(text);
            std::unique_ptr<CContexte> context(part->GetContext());
            if (context)
                text->SetText(language->GetLessonSentenceText(static_cast<WORD>(context->GetSentence()),
                                                              static_cast<WORD>(context->GetLocution())),
                              m_pTranslationFont.get(), 0, TRUE, nullptr, TRUE, FALSE);
        }
    }
    const CRect column = Inflated(m_rcTranslation, 2);
    AddDirtyRect(&column);
}
