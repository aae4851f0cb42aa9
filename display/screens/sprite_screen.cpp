/*
 * Loads a screen from its storage and runs it: background, buttons, text windows, sprites and help
 * tables come in through LoadScreenFrom, and Draw layers them into the back buffer. Mouse moves
 * and a polling timer both end in UpdateHover, which keeps m_pHovered; the click handlers and the
 * tooltip text then work from that pointer. Clicks, focus changes and hit tests record a help
 * target in the m_nHelpHit fields and m_helpHitPoint, which GetContextHelp later turns into a
 * topic. Buttons have their sprites in the same depth list as free sprites, so teardown deletes
 * the buttons before the list's remaining sprites.
 */
#include "display/screens/sprite_screen.h"

#include <algorithm>
#include <memory>

#include "core/config/interface_texts.h"
#include "display/bitmaps/dib_dc.h"
#include "display/screens/sprite_button.h"
#include "display/text/owner_menu.h"
#include "display/text/text_window.h"
#include "display/text/text_window_list.h"
#include "display/text/tooltip.h"
#include "display/widgets/information.h"
#include "platform/afx/afx.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"

namespace {

// Milliseconds between cursor polls. Polling notices a cursor that has left the window, when no
// more WM_MOUSEMOVE messages arrive here.
constexpr UINT kHoverPeriod = 200;
// Right-click menu items: texts and pictures.
constexpr UINT kTextHelp = 5010;
constexpr WORD kIconHelp = 214;
constexpr UINT kTextWhatIsThis = 5155;
constexpr WORD kIconWhatIsThis = 216;
constexpr UINT kTrackFlags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON;

// The records after a u32 count, the count bounded by what the stream holds.
std::vector<BYTE> ReadCountedRecords(CFile& stream, size_t recordSize, uint32_t* count) {
    // Yields no records when the stream cannot supply the four count bytes.
    BYTE head[4] = {};
    *count = 0;
    if (stream.Read(head, 4) < 4) return {};
    const ULONGLONG length = stream.GetLength();
    const ULONGLONG position = stream.GetPosition();
    const ULONGLONG available = length > position ? length - position : 0;
    const uint64_t wanted = kestrova::load_le32(head);
    // The stored count cannot force a huge allocation: with 96 bytes left and 20-byte records, a
    // count of 1000 is cut to 4, so 80 bytes are read. A partial record at the end is left out.
    const uint64_t n = std::min<uint64_t>(wanted, available / recordSize);
    std::vector<BYTE> bytes(static_cast<size_t>(n * recordSize));
    // A short read leaves the vector at its full size, so callers must loop on count, which covers
    // the complete records actually read, and not on bytes.size().
    const UINT got = bytes.empty() ? 0 : stream.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    *count = static_cast<uint32_t>(got / recordSize);
    return bytes;
}

}  // namespace

// Reads pairs of control id and help topic, 8 bytes each. Id 0 carries the topic of the screen
// itself, which OwnHelpId looks up; when an id is repeated the later pair wins.
void ReadControlHelpMap(CFile& stream, std::map<UINT, UINT>& map) {
    uint32_t n = 0;
    const std::vector<BYTE> bytes = ReadCountedRecords(stream, 8, &n);
    kestrova::ByteReader r(bytes.data(), bytes.size());
    for (uint32_t i = 0; i < n; ++i) {
        // The id is read in its own statement so that it is taken from the stream before the
        // topic.
        const UINT id = r.u32();
        map[id] = r.u32();
    }
}

// Reads 20-byte records, four rectangle edges and a topic, and appends them to the list. File
// order matters, because FindRectHelp stops at the first rectangle holding the point.
void ReadRectHelpList(CFile& stream, std::vector<HelpRect>& list) {
    uint32_t n = 0;
    const std::vector<BYTE> bytes = ReadCountedRecords(stream, 20, &n);
    kestrova::ByteReader r(bytes.data(), bytes.size());
    for (uint32_t i = 0; i < n; ++i) {
        HelpRect h{};
        h.rect.left = r.i32();
        h.rect.top = r.i32();
        h.rect.right = r.i32();
        h.rect.bottom = r.i32();
        h.helpId = r.u32();
        list.push_back(h);
    }
}

// Works on a copy of the stack, so the caller's stack stays at the screen storage when MAPID is
// opened. The first map may already be filled when opening the second stream throws, which is why
// LoadScreenFrom clears both on failure.
void ReadHelpMaps(const StorageStack& file, std::map<UINT, UINT>& controls, std::vector<HelpRect>& rects) {
    StorageStack map(file);
    map.OpenStorage("MAPID", FALSE, TRUE);
    CStream controlStream;
    controlStream.OpenStream(map.GetTop(), "MCTRL", FALSE);
    ReadControlHelpMap(controlStream, controls);
    CStream rectStream;
    rectStream.OpenStream(map.GetTop(), "VRECT", FALSE);
    ReadRectHelpList(rectStream, rects);
}

IMPLEMENT_DYNAMIC(CVueSprite, CBufferView)

BEGIN_MESSAGE_MAP(CVueSprite, CBufferView)
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
    ON_MESSAGE(WM_GETTOOLTIPTEXT, OnGetToolTipText)
    ON_COMMAND(ID_DISABLE_ALL_BUTTONS, OnDisableAllButtons)
    ON_COMMAND(ID_ENABLE_ALL_BUTTONS, OnEnableAllButtons)
END_MESSAGE_MAP()

CVueSprite::CVueSprite() : CVueSprite("", IDD_SCREEN_FORM) {}

CVueSprite::CVueSprite(LPCTSTR name, UINT idd)
    : CBufferView(name, idd),
      m_sprites(this),
      m_pTextWindows(std::make_unique<CListeFenTexte>()),
      m_pToolTip(new ToolTip(g_TexteLangue.GetLanguageRow(), 1)) {}

// Buttons go before m_sprites.DeleteAll, because a button owns a sprite that also stands in that
// list; the list then deletes the sprites that no button owns.
CVueSprite::~CVueSprite() {
    Freeze();
    for (CBoutonDeSprite* b : m_buttons) delete b;
    m_buttons.RemoveAll();
    m_sprites.DeleteAll();
    m_pTextWindows.reset();
    m_screenFile.CloseAll();
    m_pHovered = nullptr;
    ResetBackground();
    if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->DestroyWindow();
    delete m_pToolTip;
}

void CVueSprite::BuildSprites(StorageStack*) {}
void CVueSprite::AddContextMenuItems(CMonMenu*, CMonMenu*, CWnd*, int, int) {}
void CVueSprite::OnContextMenuCommand(UINT*) {}
void CVueSprite::EnterViewStorage(StorageStack*) {}

// With no rectangle given, a screen nested in another sprite screen blits its own client area; in
// the other cases the rectangle, null included, goes straight to BlitToDC.
void CVueSprite::PaintTo(CDC* dc, const RECT* r) {
    if (!r && m_pParentScreen && m_pParentScreen->IsKindOf(RUNTIME_CLASS(CVueSprite)) && m_hWnd) {
        CRect client;
        GetClientRect(&client);
        BlitToDC(dc, &client);
        return;
    }
    BlitToDC(dc, r);
}

BOOL CVueSprite::Enter() {
    if (m_pToolTip && m_hWnd) {
        // The tooltip window is created on the first entry with a window and kept for later ones.
        // The text pointer of -1 is the Windows callback value: the text is requested when needed,
        // as it depends on the hovered button.
        if (!m_pToolTip->m_hWnd) m_pToolTip->Create(this, 0);
        m_pToolTip->AddTool(this, reinterpret_cast<LPCSTR>(static_cast<INT_PTR>(-1)));
    }
    if (m_hWnd) SetTimer(m_nHoverTimer, kHoverPeriod, nullptr);
    return TRUE;
}

BOOL CVueSprite::Leave() {
    if (m_hWnd) KillTimer(m_nHoverTimer);
    return CBufferView::Leave();
}

void CVueSprite::Draw(const RECT* clip) {
    CBufferView::Draw(clip);
    if (!m_pBackBuffer) return;
    POINT origin{m_nOriginX, m_nOriginY};
    // Text windows are drawn first and so lie under the sprites. The sprites follow from tail to
    // head, which leaves the head in front.
    if (m_pTextWindows) m_pTextWindows->DrawAll(m_pBackBuffer, &origin, clip, nullptr);
    for (POSITION pos = m_sprites.GetTailPosition(); pos;)
        m_sprites.GetSpriteBackwards(pos)->Draw(m_pBackBuffer, &origin, clip, nullptr);
}

void CVueSprite::ResetScreen() {
    Freeze();
    for (CBoutonDeSprite* b : m_buttons) delete b;
    m_buttons.RemoveAll();
    m_sprites.DeleteAll();
    if (m_pTextWindows) m_pTextWindows->RemoveAll();
    m_screenFile.CloseAll();
    m_pHovered = nullptr;
    ResetBackground();
    Unfreeze();
}

BOOL CVueSprite::LoadScreen(CString fileName) { return LoadScreenFrom(&fileName, nullptr); }

BOOL CVueSprite::TryLoadScreen(CString fileName) {
    try {
        return LoadScreen(fileName);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        return FALSE;
    }
}

BOOL CVueSprite::LoadScreenStorage(const StorageStack& file) { return LoadScreenFrom(nullptr, &file); }

// Takes its source from fileName when that is set, otherwise from opened, so one of the two must
// be non-null. The old content is dropped before anything is read: a failed load leaves an empty
// or partly filled screen, not the previous one, and the exception goes on to the caller.
BOOL CVueSprite::LoadScreenFrom(const CString* fileName, const StorageStack* opened) {
    Freeze();
    try {
        ResetScreen();
        if (fileName)
            m_screenFile.OpenFile(*fileName, FALSE, TRUE, FALSE);
        else
            m_screenFile = *opened;
        EnterViewStorage(&m_screenFile);

        // Help data and the remembered target belong to the previous screen, so they are reset
        // before the new tables are read.
        m_controlHelp.clear();
        m_rectHelp.clear();
        m_nHelpHitKind = kHelpHitPoint;
        m_nHelpHitId = 0;
        m_helpHitPoint = POINT{0, 0};
        try {
            ReadHelpMaps(m_screenFile, m_controlHelp, m_rectHelp);
        } catch (CFileException* e) {
            // Help tables are optional: a file error here leaves both empty and loading goes on.
            // Other exception types reach the outer handler and end the load.
            CaughtException<CFileException> owner(e);
            m_controlHelp.clear();
            m_rectHelp.clear();
        }

        bool hasImage = false;
        CStream image;
        try {
            image.OpenStream(m_screenFile.GetTop(), "IMAGE", FALSE);
            hasImage = true;
        } catch (CFileException* e) {
            // A missing IMAGE is accepted here and the parent's background is tried instead. An
            // IMAGE that opens but gives no picture ends the load, as does having no parent
            // background to use.
            CaughtException<CFileException> owner(e);
        }
        if (hasImage) {
            CDib* picture = CreateDibFromImageStream(image.GetStream());
            if (!picture) AfxThrowUserException();
            SetBackground(picture);
        } else if (!UseParentBackground()) {
            AfxThrowUserException();
        }
        CRect client;
        if (m_hWnd)
            GetClientRect(&client);
        else
            client.SetRect(0, 0, m_rcView.Width(), m_rcView.Height());
        // The whole view is marked for redrawing; before the window exists its size comes from
        // m_rcView.
        AddDirtyRect(&client);

        LoadButtons();
        if (m_pTextWindows) m_pTextWindows->LoadFromScreen(this, &m_screenFile);
        // Derived screens add their own sprites here, after the buttons. At equal depth a sprite
        // inserted later stands nearer the head, so these are drawn over the button pictures.
        BuildSprites(&m_screenFile);
        for (CInterfaceControle* c : m_controls) c->LoadFromScreen(this, &m_screenFile);
    } catch (CException* e) {
        CInformation::ShowTestException(e);
        // The screen that survives a failed load still refreshes.
        Unfreeze();
        throw;
    }
    Unfreeze();
    return TRUE;
}

// Numbers start at 1 and the first missing storage ends the loop: with Bouton1, Bouton2 and
// Bouton4 present, two buttons are loaded. If Create throws, the unique_ptr frees the button in
// hand while those already in m_buttons stay there.
void CVueSprite::LoadButtons() {
    for (int n = 1;; ++n) {
        CString name;
        name.Format("Bouton%d", n);
        auto button = std::make_unique<CBoutonDeSprite>();
        if (!button->Create(this, &m_screenFile, name)) break;
        m_buttons.Add(button.release());
    }
}

void CVueSprite::LoadSprite(StorageStack* screenFile, int id) { AddSprite(CSprite::CreateFromStorage(screenFile, id)); }

void CVueSprite::AddSprite(CSprite* sprite) {
    // A null sprite or one already listed is turned away here with nothing redrawn. Once inserted,
    // the sprite belongs to the list, which deletes it in DeleteAll.
    if (!m_sprites.InsertSorted(sprite)) return;
    // A sprite added to a screen already drawn shows at once, not when
    // something else draws its place.
    RECT r;
    sprite->GetRect(&r, TRUE);
    AddDirtyRect(&r);
    Refresh(nullptr);
}

// Removes the first match from the head, so of several sprites sharing an id the front one goes.
// Its rectangle is taken before the delete so that the place it covered can be redrawn.
void CVueSprite::RemoveSprite(UINT id) {
    CSprite* sprite = FindSprite(id);
    if (!sprite || !m_sprites.Remove(sprite)) return;
    RECT r;
    sprite->GetRect(&r, TRUE);
    AddDirtyRect(&r);
    delete sprite;
    Refresh(nullptr);
}

CSprite* CVueSprite::FindSprite(UINT id) {
    for (POSITION pos = m_sprites.GetHeadPosition(); pos;) {
        CSprite* s = m_sprites.GetSprite(pos);
        if (s->m_nId == id) return s;
    }
    return nullptr;
}

CBoutonDeSprite* CVueSprite::FindButton(UINT command) {
    for (CBoutonDeSprite* b : m_buttons)
        if (b->m_nCommand == command) return b;
    return nullptr;
}

void CVueSprite::RemoveButton(UINT command) {
    // Walking backwards keeps the remaining indexes valid after RemoveAt. The loop does not stop
    // at a match, so each button with this command goes, whereas FindButton returns the first.
    for (INT_PTR i = m_buttons.GetSize() - 1; i >= 0; --i) {
        CBoutonDeSprite* b = m_buttons[i];
        if (b->m_nCommand != command) continue;
        if (CSprite* s = b->m_pSprite) {
            RECT r{b->m_position.x, b->m_position.y, b->m_position.x, b->m_position.y};
            if (s->m_pDib) {
                r.right += s->m_pDib->GetWidth();
                r.bottom += s->m_pDib->GetHeight();
            }
            AddDirtyRect(&r);
        }
        // The hover pointer has to be cleared before the delete, or the next mouse move or hover
        // tick would use a freed button.
        if (b == m_pHovered) {
            m_pHovered = nullptr;
            if (m_pToolTip) m_pToolTip->Activate(FALSE);
        }
        m_buttons.RemoveAt(i);
        delete b;
    }
}

CWnd* CVueSprite::GetControl(UINT id) { return GetDlgItem(static_cast<int>(id)); }

void CVueSprite::SetPaletteFrom(CSprite* sprite) {
    if (sprite) SetPaletteFromDib(sprite->m_pDib);
}

void CVueSprite::SetPaletteFromDib(CDib* picture) {
    if (g_pDisplayPalette && m_pBackBuffer && picture) m_pBackBuffer->SetScreenPalette(this, picture);
}

// Looks up key 0 of the control map. The caller picks the value for a screen without that entry:
// GetHelpId asks for 1, the context help code for 0.
UINT CVueSprite::OwnHelpId(UINT absent) const {
    const auto it = m_controlHelp.find(0);
    return it == m_controlHelp.end() ? absent : it->second;
}

DWORD CVueSprite::GetHelpId() { return OwnHelpId(1); }

BOOL CVueSprite::FindRectHelp(POINT p, UINT* helpId) const {
    for (const HelpRect& h : m_rectHelp) {
        // PtInRect leaves out the right and bottom edges, so of two rectangles sharing an edge
        // just one holds a point on it.
        if (::PtInRect(&h.rect, p)) {
            *helpId = h.helpId;
            return TRUE;
        }
    }
    return FALSE;
}

// Turns the remembered target into a topic and a WinHelp command. With own topic 300, a target
// mapped to 412 gives 412 as a popup, while one mapped to 300, or to nothing, gives 300 with
// HELP_CONTEXT.
DWORD CVueSprite::GetContextHelp(UINT* command) {
    *command = HELP_CONTEXT;
    const UINT own = OwnHelpId(0);
    UINT found = 0;
    bool hit = false;
    if (m_nHelpHitKind == kHelpHitControl || m_nHelpHitKind == kHelpHitButton) {
        const auto it = m_controlHelp.find(m_nHelpHitId);
        if (it != m_controlHelp.end()) {
            found = it->second;
            hit = true;
        }
    } else if (m_nHelpHitKind == kHelpHitPoint) {
        hit = FindRectHelp(m_helpHitPoint, &found);
    }
    if (!hit) return own;
    *command = found == own ? HELP_CONTEXT : HELP_CONTEXTPOPUP;
    return found;
}

BOOL CVueSprite::IsOwnWindow(HWND hwnd) const {
    return hwnd && m_hWnd && (hwnd == m_hWnd || ::IsChild(m_hWnd, hwnd));
}

// Takes client coordinates and the window under the cursor. The hovered button is tested first and
// kept while still hit; otherwise it is released and a new one is searched from the front. A
// window outside this screen releases the hover and ends there.
void CVueSprite::UpdateHover(int x, int y, CWnd* window) {
    const bool own = window && IsOwnWindow(window->m_hWnd);
    if (m_pHovered && own) {
        const int state = m_pHovered->m_nState;
        const BOOL rectOnly = (state == CBoutonDeSprite::kFocus || state == CBoutonDeSprite::kDown)
                                  ? static_cast<BOOL>(m_pHovered->m_bRectHover)
                                  : FALSE;
        if (m_pHovered->m_pSprite && m_pHovered->m_pSprite->HitTest(x, y, rectOnly)) return;
    }
    if (m_pHovered) {
        // A pressed button goes back to up when the cursor leaves it. OnLButtonUp requires the
        // pressed state, so dragging off a button cancels the click, even if the cursor returns
        // before the release.
        if (m_pHovered->m_nState != CBoutonDeSprite::kDisabled &&
            m_pHovered->SetState(CBoutonDeSprite::kUp, m_pHovered->m_nVariant))
            Refresh(nullptr);
        m_pHovered = nullptr;
        if (m_pToolTip) m_pToolTip->Activate(FALSE);
    }
    if (!own) return;
    CBoutonDeSprite* found = nullptr;
    for (POSITION pos = m_sprites.GetHeadPosition(); pos;) {
        CSprite* s = m_sprites.GetSprite(pos);
        if (s->HitTest(x, y, FALSE)) {
            // The front sprite under the cursor decides. If it belongs to no button the search
            // still ends, so a plain sprite lying over a button blocks its hover.
            found = s->m_pOwner;
            break;
        }
    }
    if (!found) return;
    m_pHovered = found;
    // A disabled button becomes the hovered one too and can show its tooltip, but it keeps its
    // disabled picture.
    if (found->m_nState != CBoutonDeSprite::kDisabled && found->SetState(CBoutonDeSprite::kFocus, found->m_nVariant))
        Refresh(nullptr);
    if (m_pToolTip) m_pToolTip->Activate(TRUE);
}

void CVueSprite::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == m_nAnimationTimer) {
        BOOL changed = FALSE;
        // Each sprite gets its tick before a single refresh, so simultaneous animation steps
        // appear together.
        for (POSITION pos = m_sprites.GetTailPosition(); pos;)
            if (m_sprites.GetSpriteBackwards(pos)->Tick()) changed = TRUE;
        if (changed) Refresh(nullptr);
        return;
    }
    if (nIDEvent == m_nHoverTimer) {
        POINT p{};
        ::GetCursorPos(&p);
        // WindowFromPoint needs screen coordinates, so it has to run before ScreenToClient changes
        // p.
        CWnd* under = CWnd::FromHandle(::WindowFromPoint(p));
        ScreenToClient(&p);
        UpdateHover(p.x, p.y, under);
        return;
    }
    Default();
}

void CVueSprite::OnMouseMove(UINT, CPoint point) { UpdateHover(point.x, point.y, this); }

// Records the help target, then presses the hovered button. A push button just shows its pressed
// picture and sends its command on release; the other kind posts its command at once.
void CVueSprite::OnLButtonDown(UINT, CPoint point) {
    m_nHelpHitKind = kHelpHitPoint;
    m_helpHitPoint = point;
    if (!m_pHovered || m_pHovered->m_nState == CBoutonDeSprite::kDisabled) return;
    m_nHelpHitKind = kHelpHitButton;
    m_nHelpHitId = m_pHovered->m_nCommand;
    if (m_pHovered->m_bPushButton) {
        if (m_pHovered->SetState(CBoutonDeSprite::kDown, m_pHovered->m_nVariant)) Refresh(nullptr);
    } else if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, m_pHovered->m_nCommand, 0);
    }
}

void CVueSprite::OnLButtonUp(UINT, CPoint) {
    if (!m_pHovered || m_pHovered->m_nState != CBoutonDeSprite::kDown) return;
    if (m_pHovered->SetState(CBoutonDeSprite::kFocus, m_pHovered->m_nVariant)) Refresh(nullptr);
    // Posting lets this handler return before the command runs.
    if (CWnd* main = AfxGetMainWnd()) main->PostMessage(WM_COMMAND, m_pHovered->m_nCommand, 0);
}

BOOL CVueSprite::PreTranslateMessage(MSG* pMsg) {
    const UINT m = pMsg->message;
    if (IsOwnWindow(pMsg->hwnd)) {
        switch (m) {
            case WM_MOUSEMOVE:
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_RBUTTONDOWN:
            case WM_RBUTTONUP:
            case WM_MBUTTONDOWN:
            case WM_MBUTTONUP:
                if (m_pToolTip && m_pToolTip->m_hWnd) m_pToolTip->RelayEvent(pMsg);
                break;
            case WM_SETFOCUS:
                m_nHelpHitKind = kHelpHitControl;
                m_nHelpHitId = static_cast<UINT>(::GetDlgCtrlID(pMsg->hwnd));
                break;
            default:
                break;
        }
    }
    if (m == WM_SETFOCUS || m == WM_LBUTTONUP || m == WM_RBUTTONUP) {
        if (pMsg->hwnd == m_hWnd) {
            // MSG::pt is in screen coordinates, while the help rectangles are compared in client
            // coordinates.
            POINT p = pMsg->pt;
            ScreenToClient(&p);
            m_nHelpHitKind = kHelpHitPoint;
            m_helpHitPoint = p;
        } else {
            m_nHelpHitKind = kHelpHitControl;
            m_nHelpHitId = static_cast<UINT>(::GetDlgCtrlID(pMsg->hwnd));
        }
    }
    return CBufferView::PreTranslateMessage(pMsg);
}

// Searches from the most specific target to the least: child control, sprites from the front, help
// rectangles, then the screen's own topic. What it finds is also stored, so a following
// GetContextHelp answers for the same place.
LRESULT CVueSprite::OnHelpHitTest(WPARAM, LPARAM lParam) {
    // The casts to short keep the sign for points left of or above the client area: a low word of
    // 0xFFFF becomes -1, not 65535.
    const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    POINT screen = p;
    ClientToScreen(&screen);
    const HWND under = ::WindowFromPoint(screen);
    if (under && under != m_hWnd && ::IsChild(m_hWnd, under)) {
        const UINT id = static_cast<UINT>(::GetDlgCtrlID(under));
        const auto it = m_controlHelp.find(id);
        // Id 0 is skipped because that key holds the screen's own topic, not a control's.
        if (id != 0 && it != m_controlHelp.end()) {
            m_nHelpHitKind = kHelpHitControl;
            m_nHelpHitId = id;
            return it->second;
        }
    }
    for (POSITION pos = m_sprites.GetHeadPosition(); pos;) {
        CSprite* s = m_sprites.GetSprite(pos);
        if (!s->HitTest(p.x, p.y, FALSE)) continue;
        const auto it = m_controlHelp.find(s->m_nId);
        // A sprite without a help entry is looked through, so one lying behind it can still
        // answer.
        if (it == m_controlHelp.end()) continue;
        m_nHelpHitKind = kHelpHitButton;
        m_nHelpHitId = s->m_nId;
        return it->second;
    }
    m_nHelpHitKind = kHelpHitPoint;
    m_helpHitPoint = p;
    UINT found = 0;
    if (FindRectHelp(p, &found)) return found;
    return OwnHelpId(0);
}

// wParam points to the CString to fill and lParam may name another sprite screen, whose hovered
// button is then used. Returns 1 after loading a text; with nothing to show the string is emptied
// and the result is 0.
LRESULT CVueSprite::OnGetToolTipText(WPARAM wParam, LPARAM lParam) {
    CString* out = reinterpret_cast<CString*>(wParam);
    const HWND asked = reinterpret_cast<HWND>(lParam);
    CVueSprite* screen = this;
    if (asked && asked != m_hWnd) {
        // FromHandlePermanent finds existing window objects and creates no temporary one, so the
        // type check sees the real class.
        CWnd* w = CWnd::FromHandlePermanent(asked);
        if (w && w->IsKindOf(RUNTIME_CLASS(CVueSprite))) screen = static_cast<CVueSprite*>(w);
    }
    if (!out) return 0;
    out->Empty();
    if (screen->m_pHovered && screen->m_pHovered->m_nTextId != 0) {
        LoadUiText(*out, screen->m_pHovered->m_nTextId);
        return 1;
    }
    return 0;
}

void CVueSprite::OnContextMenu(CWnd* pWnd, CPoint point) {
    CMonMenu menu;
    CMonMenu second;
    menu.CreatePopupMenu();
    second.CreatePopupMenu();
    CPoint client = point;
    ScreenToClient(&client);
    AddContextMenuItems(&menu, &second, pWnd, point.x, point.y);
    CWnd* parent = GetParent();
    const BOOL helpAllowed = parent && parent->IsKindOf(RUNTIME_CLASS(CVueSprite))
                                 ? static_cast<CVueSprite*>(parent)->IsCommandEnabled(ID_FRAME_HELP)
                                 : IsCommandEnabled(ID_FRAME_HELP);
    if (helpAllowed) {
        menu.AppendItem(kTextHelp, kIconHelp, ID_HELP, CString());
        // The hit test also stores its target, which GetContextHelp reads once the menu has
        // closed. The second item is offered when the place has a topic different from the
        // screen's own.
        const LRESULT hit = OnHelpHitTest(0, MAKELPARAM(client.x, client.y));
        if (static_cast<UINT>(hit) != OwnHelpId(0)) menu.AppendItem(kTextWhatIsThis, kIconWhatIsThis, ID_CONTEXT_HELP, CString());
    }
    // TrackPopupMenu runs its own message loop, during which this screen can be destroyed, so no
    // member may be touched until the guard has been asked.
    const kestrova::afx::WindowGuard alive(this);
    UINT command = static_cast<UINT>(menu.TrackPopupMenu(kTrackFlags, point.x, point.y, AfxGetMainWnd()));
    // A screen destroyed while its menu was up chose nothing.
    if (!alive.alive()) return;
    // The hook receives a pointer, so a derived screen can handle its own item and set the command
    // to 0 to stop further processing. A menu closed without a choice also arrives as 0.
    OnContextMenuCommand(&command);
    if (command == 0) return;
    CWinApp* app = AfxGetApp();
    if (command == ID_CONTEXT_HELP) {
        UINT helpCommand = HELP_CONTEXT;
        const DWORD id = GetContextHelp(&helpCommand);
        if (app) app->WinHelp(id, helpCommand);
    } else if (command == ID_HELP) {
        if (app) app->WinHelp(OwnHelpId(0), HELP_CONTEXT);
    } else if (CWnd* main = AfxGetMainWnd()) {
        main->PostMessage(WM_COMMAND, command, 0);
    }
}

void CVueSprite::OnDisableAllButtons() {
    Freeze();
    for (CBoutonDeSprite* b : m_buttons)
        if (b->m_nState != CBoutonDeSprite::kDisabled) b->SetState(CBoutonDeSprite::kDisabled, b->m_nVariant);
    Unfreeze();
}

// Touches disabled buttons alone, so a hovered or pressed one keeps its state. Those disabled one
// by one beforehand are enabled as well, since no earlier state is remembered; the picture variant
// is kept.
void CVueSprite::OnEnableAllButtons() {
    Freeze();
    for (CBoutonDeSprite* b : m_buttons)
        if (b->m_nState == CBoutonDeSprite::kDisabled) b->SetState(CBoutonDeSprite::kUp, b->m_nVariant);
    Unfreeze();
}
