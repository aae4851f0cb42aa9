/*
 * Runs a tabbed reference screen and its dictionary tab. The outer screen asks for the dictionary
 * of the course's two languages, lists the tab classes, fits the rotated tab labels and passes
 * page commands on to the current tab. The dictionary tab takes its word from the glossary tab,
 * has the dictionary module record the article as a metafile and plays that into the back buffer,
 * inside the columns the outer screen has read. The columns must therefore be read, and the
 * dictionary loaded, before the tab is laid out.
 */
#include "reference/reference_screen.h"

#include <memory>

#include "core/config/context.h"
#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/course/glossary.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/widgets/grammar_list.h"
#include "platform/afx/message_map.h"
#include "platform/afx/win_thread.h"
#include "platform/fs/archive.h"
#include "platform/gdi/afx_dc.h"
#include "reference/article_pages.h"
#include "reference/dictionary.h"
#include "reference/reference_host.h"

namespace {

// The three tab commands must stay consecutive and in tab order: the constructor and
// ON_COMMAND_RANGE are given only the first and the last.
constexpr UINT kTabGlossary = 2100, kTabGrammar = 2101, kTabDictionary = 2102;
constexpr UINT kNextPage = 2110, kPrevPage = 2111;
constexpr UINT kPageDown = 51, kPageUp = 50;
constexpr UINT kCommandBack = 3784;
constexpr UINT kPlayWord = 1550;
// The language table's rows of English.
constexpr unsigned char kEnglishUK = 14, kEnglishUS = 15;
constexpr UINT kTextNoArticle = 5200;
// Where the label fitting stops: below this no label is readable anyway.
constexpr int kSmallestLabelPoints = 6;

// A missing screen or button is passed over: the dictionary tab may have no reference screen as
// parent, and BuildSprites can remove a button.
void EnableButton(CVueSprite* screen, UINT command, BOOL enable) {
    if (CBoutonDeSprite* b = screen ? screen->FindButton(command) : nullptr) b->Enable(enable);
}

// The first neutral form whose headword is the word index, -1 none.
int FormOfWord(int word) {
    for (size_t i = 0; i < g_Glossaire.m_forms.size(); ++i)
        if (g_Glossaire.m_forms[i].word == word) return static_cast<int>(i);
    return -1;
}

bool ValidForm(int form) { return form >= 0 && static_cast<size_t>(form) < g_Glossaire.m_forms.size(); }

// A context names its word by glossary index or else by code. The glossary index counts words, not
// forms, so it goes through FormOfWord: if word 40 is the headword of form 7, index 40 gives 7. A
// null context gives -1.
int FormOfContext(const CContexte* context) {
    if (!context) return -1;
    if (context->GetGlossaryIndex() >= 0) return FormOfWord(context->GetGlossaryIndex());
    return g_Glossaire.FindFormOfContext(context->GetCode());
}

}  // namespace

// ---- CVueGramDico ----

IMPLEMENT_SERIAL(CVueGramDico, CVueAOnglet, 1)

BEGIN_MESSAGE_MAP(CVueGramDico, CVueAOnglet)
ON_COMMAND(kNextPage, OnNextPage)
ON_COMMAND(kPageDown, OnNextPage)
ON_COMMAND(kPrevPage, OnPrevPage)
ON_COMMAND(kPageUp, OnPrevPage)
ON_COMMAND_RANGE(kTabGlossary, kTabDictionary, OnTabCommand)
END_MESSAGE_MAP()

CVueGramDico::CVueGramDico() : CVueAOnglet("GraDi", kTabGlossary, kTabDictionary) {
    // The label font is a copy because BuildSprites may shrink it, and the font table's own entry
    // must not change with it. The escapement is in tenths of a degree, so -900 makes the text run
    // downwards.
    m_labelFont.CreateCopy(TableFont(0));
    m_labelFont.SetEscapement(-900);
    m_labelFont.SetBold(TRUE);
    // The glossary and grammar tabs are made by name: a program without
    // them shows the tabs it has.
    m_TabClasses.Add(CRuntimeClass::FromName("CVueGlossaire"));
    // A class that is not found leaves a null entry, which keeps its place so that the later tabs
    // do not move up onto the wrong command. CreateTab turns such an entry away.
    m_TabClasses.Add(CRuntimeClass::FromName("CVueGrammaire"));
    m_TabClasses.Add(RUNTIME_CLASS(CVueDico));
    unsigned char first = 0, second = 0;
    // BuildSprites asks IsDictionaryLoaded whether the dictionary tab keeps its button, so the
    // loading has to come before it.
    if (kestrova::reference::GetReferenceHost().CourseLanguages(first, second)) LoadDictionary(first, second);
    m_bTranslationShown = g_Parametres.GetProfileBool("PRO", "GramTranslation", FALSE) ? 1 : 0;
}

CVueGramDico::~CVueGramDico() { g_Parametres.WriteProfileBool("PRO", "GramTranslation", m_bTranslationShown ? TRUE : FALSE); }

void CVueGramDico::SetContext(CContexte* context) {
    // Without a context (the home screen has none) the default tab is
    // still made, as for a word the glossary does not know: otherwise the
    // screen would open on no tab and go straight back.
    int tab = 0;
    if (context) {
        delete m_pContext;
        m_pContext = context->Clone();
        int form = -1;
        if (g_Glossaire.IsFormAvailable(context, &form)) tab = 1;
    }
    // Tab numbers start at 1 and m_nCurrent at 0. When no tab can be made, CreateTab's 0 becomes
    // -1, which the page handlers test before they index m_Tabs.
    m_nCurrent = CreateTab(tab) - 1;
}

// Tab 0 asks for the default: the grammar if it has any content, else the glossary if it has
// forms. With an empty grammar and 300 forms, 0 becomes 1. The dictionary is never chosen as the
// default, and with neither of the others the result is 0.
int CVueGramDico::CreateTab(int tab) {
    if (tab == 0) {
        if (GetGrammaire().GetCount() > 0)
            tab = 2;
        else if (!g_Glossaire.m_forms.empty())
            tab = 1;
        else
            return 0;
    }
    if (tab < 1 || tab > m_TabClasses.GetSize() || !m_TabClasses[tab - 1]) return 0;
    return CVueAOnglet::CreateTab(tab);
}

CContexte* CVueGramDico::GetGlossaryContext() {
    CVueBase* glossary = GetTabCount() > 0 ? GetTab(0) : nullptr;
    return glossary ? glossary->GetContext() : nullptr;
}

void CVueGramDico::BuildSprites(StorageStack* screenFile) {
    const CRect glossaryLabel = screenFile->GetLayoutRect(2113);
    const CRect dictionaryLabel = screenFile->GetLayoutRect(2114);
    const CRect grammarLabel = screenFile->GetLayoutRect(2115);
    const CString glossaryText = GetUiText(5003), grammarText = GetUiText(5059), dictionaryText = GetUiText(5060);
    CVueAOnglet::BuildSprites(screenFile);
    m_rcColumnA = screenFile->GetLayoutRect(2116);
    m_rcColumnB = screenFile->GetLayoutRect(2117);

    const int widthLimit = glossaryLabel.Width();
    // The labels are measured as if horizontal but drawn turned by 90 degrees, so a text's length
    // is held against the rectangle's height and its line height against the width. The smallest
    // of the three heights counts because all labels share one font.
    const int lengthLimit = std::min({glossaryLabel.Height(), dictionaryLabel.Height(), grammarLabel.Height()});
    {
        CClientDC dc(this);
        for (;;) {
            CFont* previous = dc.SelectObject(&m_labelFont);
            bool fits = true;
            for (const CString* text : {&glossaryText, &grammarText, &dictionaryText}) {
                const CSize size = dc.GetTextExtent(*text);
                if (size.cy >= widthLimit || size.cx >= lengthLimit) fits = false;
            }
            // The font leaves the DC before SetSize changes it, since a GDI font must not be
            // replaced while a DC still holds it.
            dc.SelectObject(previous);
            // The font's size is in tenths of a point; the step is one point.
            const double points = m_labelFont.GetSize() / 10.0;
            if (fits || points <= kSmallestLabelPoints) break;
            const int before = m_labelFont.GetSize();
            // The lower bound stops the last step from overshooting: a size of 65 reads as 6.5
            // points and becomes 6, not 5.5. The next round then ends the loop at 6 points even if
            // a label is still too long.
            m_labelFont.SetSize(std::max<double>(points - 1, kSmallestLabelPoints), FALSE, TRUE);
            if (m_labelFont.GetSize() >= before) break;  // no smaller size to be had
        }
    }
    if (CBoutonDeSprite* b = FindButton(kTabGlossary)) {
        if (g_Glossaire.m_forms.empty()) b->Enable(FALSE);
        b->SetLabel(glossaryLabel.left, glossaryLabel.top, glossaryLabel.right, glossaryLabel.bottom, glossaryText,
                    &m_labelFont);
    }
    if (CBoutonDeSprite* b = FindButton(kTabGrammar)) {
        if (GetGrammaire().GetCount() == 0) b->Enable(FALSE);
        b->SetLabel(grammarLabel.left, grammarLabel.top, grammarLabel.right, grammarLabel.bottom, grammarText,
                    &m_labelFont);
    }
    // An empty glossary or grammar only disables its button, but without a dictionary the third
    // button is taken away altogether.
    if (IsDictionaryLoaded()) {
        if (CBoutonDeSprite* b = FindButton(kTabDictionary))
            b->SetLabel(dictionaryLabel.left, dictionaryLabel.top, dictionaryLabel.right, dictionaryLabel.bottom,
                        dictionaryText, &m_labelFont);
    } else {
        RemoveButton(kTabDictionary);
        if (CBoutonDeSprite* b = FindButton(kTabGrammar)) b->SetState(b->GetState(), 3);
    }
}

void CVueGramDico::OnNextPage() {
    // Page button and page key commands both arrive here and go on as kNextPage, so a tab has to
    // handle just one command. The window is checked because a tab object may exist before its
    // window does.
    if (m_nCurrent >= 0 && m_Tabs[m_nCurrent] && m_Tabs[m_nCurrent]->m_hWnd)
        m_Tabs[m_nCurrent]->PostMessage(WM_COMMAND, kNextPage, 0);
}

void CVueGramDico::OnPrevPage() {
    if (m_nCurrent >= 0 && m_Tabs[m_nCurrent] && m_Tabs[m_nCurrent]->m_hWnd)
        m_Tabs[m_nCurrent]->PostMessage(WM_COMMAND, kPrevPage, 0);
}

// ---- CVueDico ----

IMPLEMENT_SERIAL(CVueDico, CVueSprite, 1)

BEGIN_MESSAGE_MAP(CVueDico, CVueSprite)
ON_COMMAND(kNextPage, OnNextPage)
ON_COMMAND(kPrevPage, OnPrevPage)
ON_COMMAND(kPlayWord, OnPlayWord)
END_MESSAGE_MAP()

CVueDico::CVueDico() : CVueSprite("Dico", IDD_SCREEN_FORM) { m_font.CreateCopy(TableFont(11)); }

CVueDico::~CVueDico() { DropMetafile(); }

void CVueDico::DropMetafile() {
    // The view owns the article it was given: the old one goes before a new
    // render and with the view.
    if (m_hMetafile) DeleteMetaFile(m_hMetafile);
    m_hMetafile = nullptr;
}

void CVueDico::Serialize(CArchive& ar) {
    CVueSprite::Serialize(ar);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nEntry);
    } else {
        // The entry travels as a DWORD, so the unset value -1 is written as 0xFFFFFFFF and becomes
        // -1 again through the cast.
        DWORD entry = 0;
        ar >> entry;
        m_nEntry = static_cast<int>(entry);
    }
}

CString CVueDico::GetTitle() { return GetUiText(5060); }

CVueGramDico* CVueDico::Reference() const { return DYNAMIC_DOWNCAST(CVueGramDico, GetParentScreen()); }

void CVueDico::EnterViewStorage(StorageStack* screenFile) { screenFile->OpenStorage("Dico", FALSE, FALSE); }

BOOL CVueDico::Activate() {
    if (!IsDictionaryLoaded()) {
        // The command is posted, not sent, so this activation finishes before the main window
        // starts to leave the screen.
        if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, kCommandBack, 0);
    }
    return TRUE;
}

void CVueDico::SetContext(CContexte* context) {
    int entry = FormOfContext(context);
    // When the context leads to no form, the glossary tab's word is tried, and after that form 0.
    // So m_nEntry is never -1 after this call, but it can still be out of range when the glossary
    // is empty, which is why its users check ValidForm. The glossary's context is a new object
    // that this method must free.
    if (entry < 0) {
        if (CVueGramDico* parent = Reference()) {
            std::unique_ptr<CContexte> glossary(parent->GetGlossaryContext());
            entry = FormOfContext(glossary.get());
        }
    }
    m_nEntry = entry < 0 ? 0 : entry;
}

CContexte* CVueDico::GetContext() {
    if (m_nEntry == -1) return nullptr;
    auto* context = new CContexte();
    // The caller owns the new context. An entry outside the glossary still yields a context, with
    // glossary index -1; only the unset entry yields null.
    context->SetGlossaryIndex(ValidForm(m_nEntry) ? g_Glossaire.m_forms[m_nEntry].word : -1);
    return context;
}

void CVueDico::Layout(CRect* out, CDibDC* backBuffer, int left, int top, int right, int bottom, int originX,
                      int originY) {
    if (!IsDictionaryLoaded()) {
        *out = CRect(left, top, right, bottom);
        return;
    }
    Freeze();
    CBufferView::Layout(out, backBuffer, left, top, right, bottom, originX, originY);
    LoadScreen(g_CourseConfig.MakeScreenFileName("GraDi"));
    // The article has to be rendered before the buttons are updated, because their state depends
    // on the page count it produces.
    RenderTranslation();
    UpdatePageButtons();
    Unfreeze();
}

void CVueDico::RenderTranslation() {
    m_nDoublePage = 0;
    // A null context makes SetContext take the glossary tab's present word, so the article follows
    // that tab and not the entry held before.
    SetContext(nullptr);
    DropMetafile();
    m_nPageCount = 1;
    m_nPageHeight = 0;
    CVueGramDico* parent = Reference();
    const CRect columnA = parent ? parent->ColumnInTab(parent->m_rcColumnA) : CRect();
    CString word = ValidForm(m_nEntry) ? g_Glossaire.GetFormeNeutreText(m_nEntry) : CString();
    // English infinitives are looked up without their "to ".
    unsigned char first = 0, taught = 0;
    const bool english = kestrova::reference::GetReferenceHost().CourseLanguages(first, taught) &&
                         (taught == kEnglishUK || taught == kEnglishUS);
    // The prefix goes only if something follows it: "to go" becomes "go", while a bare "to " of
    // three characters stays as it is.
    if (english && word.GetLength() > 3 && word.Left(3) == "to ") word = word.Mid(3);

    int lines = 0, lineHeight = 0;
    // The order of the module calls matters: the font must be handed over before the translation,
    // which wraps its lines with it, and the figures describe the last translation. If a function
    // is missing, lines and lineHeight stay 0.
    if (DictionaryPreparerPolice() && DictionaryTraduire() && DictionaryGetInfoMetafile()) {
        m_font.SetSize(10, TRUE, FALSE);
        DictionaryPreparerPolice()(m_font);
        CClientDC dc(this);
        m_hMetafile = DictionaryTraduire()(word, dc, columnA.Width());
        DictionaryGetInfoMetafile()(nullptr, nullptr, &lines, &lineHeight);
    }
    const kestrova::reference::ArticlePages pages =
        kestrova::reference::ComputeArticlePages(lines, lineHeight, columnA.Height());
    m_nPageCount = pages.pageCount;
    m_nPageHeight = pages.pageHeight;
    if (!pages.article) {
        // Dropping any metafile here keeps Draw from painting over the message window.
        DropMetafile();
        CFenTexte* text = GetTextWindows().CreateFenTexte(&columnA, 0, this, 1, TRUE, FALSE, TRUE);
        if (text) text->SetText(GetUiText(kTextNoArticle), &m_font, 0, FALSE, nullptr, FALSE, FALSE);
    }
}

// The page buttons belong to the reference screen and not to this tab, so they have to be set
// again whenever the page or the article changes.
void CVueDico::UpdatePageButtons() {
    CVueSprite* parent = Reference();
    EnableButton(parent, kPrevPage, m_nDoublePage > 0);
    EnableButton(parent, kNextPage, m_nDoublePage < kestrova::reference::LastDoublePage(m_nPageCount));
}

void CVueDico::Draw(const RECT* clip) {
    CVueSprite::Draw(clip);
    CVueGramDico* parent = Reference();
    CDibDC* buffer = GetBackBuffer();
    if (!parent || !buffer || !m_hMetafile || !IsDictionaryLoaded()) return;
    const CRect& a = parent->m_rcColumnA;
    const CRect& b = parent->m_rcColumnB;
    // The back buffer is shared, so the clipping, the origin and whatever the metafile changes in
    // the DC must be undone before returning.
    const int saved = SaveDC(buffer->GetSafeHdc());
    IntersectClipRect(buffer->GetSafeHdc(), a.left, a.top, b.right, b.top + m_nPageHeight);
    POINT old{};
    // A single page goes into the right column alone; longer articles fill the left column first.
    if (m_nPageCount == 1) {
        SetViewportOrgEx(buffer->GetSafeHdc(), b.left, b.top, &old);
        PlayMetaFile(buffer->GetSafeHdc(), m_hMetafile);
    } else {
        // The whole article is played each time and the origin moves the wanted page into view.
        // With a page height of 200 and double page 1, the origin lies 400 above the column and
        // the clip runs from 400 to 600, which shows the third page at the column's top.
        SetViewportOrgEx(buffer->GetSafeHdc(), a.left, a.top - 2 * m_nDoublePage * m_nPageHeight, &old);
        IntersectClipRect(buffer->GetSafeHdc(), 0, 2 * m_nDoublePage * m_nPageHeight, a.Width(),
                          (2 * m_nDoublePage + 1) * m_nPageHeight);
        PlayMetaFile(buffer->GetSafeHdc(), m_hMetafile);
        // IntersectClipRect can only narrow the clip, so the left column's clip must be restored
        // away or nothing would appear in the right one.
        RestoreDC(buffer->GetSafeHdc(), saved);
        // The restore used up the saved state. Saving again at once gives the same level, so the
        // final RestoreDC with the old number is right for both branches.
        SaveDC(buffer->GetSafeHdc());
        // This clip is set before the origin moves, so it uses the column's own coordinates,
        // unlike the left column's clip above.
        IntersectClipRect(buffer->GetSafeHdc(), b.left, b.top, b.right, b.top + m_nPageHeight);
        SetViewportOrgEx(buffer->GetSafeHdc(), b.left, b.top - (2 * m_nDoublePage + 1) * m_nPageHeight, nullptr);
        PlayMetaFile(buffer->GetSafeHdc(), m_hMetafile);
    }
    RestoreDC(buffer->GetSafeHdc(), saved);
}

void CVueDico::OnNextPage() {
    // The limit is tested again here because the reference screen posts the command without
    // knowing the page.
    if (m_nDoublePage >= kestrova::reference::LastDoublePage(m_nPageCount)) return;
    // Turning the page needs no new translation: the metafile holds the whole article and Draw
    // only shifts it.
    ++m_nDoublePage;
    if (CVueGramDico* parent = Reference()) {
        const CRect a = parent->ColumnInTab(parent->m_rcColumnA), b = parent->ColumnInTab(parent->m_rcColumnB);
        AddDirtyRect(&a);
        AddDirtyRect(&b);
    }
    UpdatePageButtons();
    Refresh();
}

void CVueDico::OnPrevPage() {
    if (m_nDoublePage <= 0) return;
    --m_nDoublePage;
    if (CVueGramDico* parent = Reference()) {
        const CRect a = parent->ColumnInTab(parent->m_rcColumnA), b = parent->ColumnInTab(parent->m_rcColumnB);
        AddDirtyRect(&a);
        AddDirtyRect(&b);
    }
    UpdatePageButtons();
    Refresh();
}

namespace {
constexpr UINT kPronunciation = 3790, kExercises = 3791;
constexpr UINT kTextHearWord = 4893, kTextPronounceWord = 4889;
constexpr WORD kIconHear = 180, kIconPronounce = 184;
}  // namespace

void CVueDico::AddContextMenuItems(CMonMenu* menu, CMonMenu* secondMenu, CWnd*, int, int) {
    // Every entry of the glossary has its menu, the first one too.
    if (ValidForm(m_nEntry)) {
        const int word = g_Glossaire.m_forms[m_nEntry].word;
        const CString text = g_Glossaire.GetMotText(word);
        const bool heard = g_Glossaire.HasSound(word) && FileExists(g_GlossarySoundFile);
        if (heard) menu->AppendItem(kTextHearWord, kIconHear, kPlayWord, text);
        // Pronouncing needs everything that hearing needs, and also the context file and a result
        // above 1 from ReadContextText.
        const bool pronounceable =
            heard && FileExists(g_GlossaryContextFile) && g_Glossaire.ReadContextText(word, nullptr) > 1;
        CVueGramDico* parent = Reference();
        if (parent && parent->IsCommandEnabled(kPronunciation) && pronounceable)
            menu->AppendItem(kTextPronounceWord, kIconPronounce, kPronunciation, text);
    }
    // The exercise menu does not depend on the word, so it is offered even when the entry is not
    // valid.
    if (secondMenu && IsCommandEnabled(kExercises)) menu->AppendExerciseMenu(*secondMenu, this);
}

void CVueDico::OnContextMenuCommand(UINT* command) {
    // The word is heard here: the frame has no use for the command.
    if (*command == kPlayWord) {
        OnPlayWord();
        *command = 0;
    }
}

void CVueDico::OnPlayWord() {
    if (ValidForm(m_nEntry)) g_Glossaire.PlayWord(g_Glossaire.m_forms[m_nEntry].word);
}
