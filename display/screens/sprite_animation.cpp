/*
 * Plays an animation through one picture object: a sheet holds all its frames there and a source
 * window moves over it, while a frame set overwrites the picture with the rows of the next IMAGE
 * storage. ReadAnimation must come before Start, which works out the frame size from the picture
 * and, in a screen, restarts the shared timer. From then on a Tick that is due goes through
 * NextFrame, and for a frame set LoadFrame, to MarkDirty, so that the screen redraws the area.
 * m_storage stays open between ticks because LoadFrame reads from it.
 */
#include "display/screens/sprite_animation.h"

#include <algorithm>
#include <memory>

#include "display/bitmaps/dib_dc.h"
#include "display/screens/buffer_view.h"
#include "display/screens/sprite_list.h"
#include "display/widgets/information.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"

namespace {

// No frame of a page is larger than the largest page.
constexpr int kMaxFrameWidth = 1024;
constexpr int kMaxFrameHeight = 768;

bool FrameSizeUsable(const RECT& r) {
    const long w = static_cast<long>(r.right) - r.left, h = static_cast<long>(r.bottom) - r.top;
    return w > 0 && h > 0 && w <= kMaxFrameWidth && h <= kMaxFrameHeight;
}

CString ReadWholeText(IStorage* storage, LPCSTR name) {
    CStream stream;
    stream.OpenStream(storage, name, FALSE);
    const ULONGLONG length = stream.GetLength();
    CString text;
    const UINT n = static_cast<UINT>(std::min<ULONGLONG>(length, 4096));
    if (n) {
        char* p = text.GetBuffer(static_cast<int>(n));
        const UINT got = stream.Read(p, n);
        text.ReleaseBuffer(static_cast<int>(got));
    }
    return text;
}

RECT ReadPosition(IStorage* storage) {
    CStream stream;
    stream.OpenStream(storage, "POSITION", FALSE);
    BYTE bytes[16] = {};
    const UINT got = stream.Read(bytes, sizeof bytes);
    if (got < sizeof bytes) AfxThrowFileException(CFileException::endOfFile, -1, stream.GetFilePath());
    kestrova::ByteReader r(bytes, sizeof bytes);
    RECT rect;
    rect.left = r.i32();
    rect.top = r.i32();
    rect.right = r.i32();
    rect.bottom = r.i32();
    return rect;
}

// Leading decimal digits; none gives 0.
int LeadingNumber(const CString& field) {
    long long v = 0;
    for (int i = 0; i < field.GetLength() && field[i] >= '0' && field[i] <= '9'; ++i) {
        v = v * 10 + (field[i] - '0');
        if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    }
    return static_cast<int>(v);
}

}  // namespace

AnimationType ParseAnimationType(const CString& text) {
    AnimationType t;
    const CString kind = text.Left(3);
    if (kind == "MEM")
        t.kind = CSpriteAnime::kSheet;
    else if (kind == "FIC")
        t.kind = CSpriteAnime::kFrameSet;
    else
        return t;
    CString rest = text.GetLength() > 4 ? text.Mid(4) : CString();
    // Each call takes one field off the front of rest. MEM-4-2-10-1-0- leaves 4-2-10-1-0- after
    // the kind, which gives 4 columns, 2 rows, 10 frames a second, rle 1 and transp 0. When no
    // dash is left, rest is emptied, so the later fields read 0 too.
    auto next = [&rest]() {
        const int dash = rest.Find('-');
        if (dash < 0) {
            rest.Empty();
            return 0;
        }
        const int v = LeadingNumber(rest.Left(dash));
        rest = rest.Mid(dash + 1);
        return v;
    };
    if (t.kind == CSpriteAnime::kSheet) {
        t.columns = next();
        t.rows = next();
    } else {
        t.count = next();
    }
    t.fps = static_cast<UINT>(next());
    t.rle = next();
    t.transp = next();
    return t;
}

IMPLEMENT_DYNAMIC(CSpriteAnime, CSprite)

CSpriteAnime::CSpriteAnime(UINT id, CBoutonDeSprite* owner) : CSprite(id, owner) {}

CSpriteAnime::~CSpriteAnime() {
    m_storage.CloseAll();
    // Cleared after the delete because ~CSprite deletes m_pDib as well.
    delete m_pDib;
    m_pDib = nullptr;
}

void CSpriteAnime::ReadTransparence(StorageStack* storage, int transp) {
    if (!transp) {
        m_pDib->SetTransparent(-1);
        return;
    }
    CStream stream;
    stream.OpenStream(storage->GetTop(), "TRANSPARENCE", FALSE);
    BYTE bytes[12] = {};
    const UINT got = stream.Read(bytes, sizeof bytes);
    if (got < sizeof bytes) AfxThrowFileException(CFileException::endOfFile, -1, stream.GetFilePath());
    m_pDib->SetTransparent(static_cast<int>(kestrova::load_le32(bytes + 8)));
}

BOOL CSpriteAnime::ReadAnimation(StorageStack* storage) {
    m_storage.CloseAll();
    // Kept for LoadFrame, which opens IMAGE storages from it long after this call has returned.
    m_storage = *storage;
    try {
        const CString text = ReadWholeText(storage->GetTop(), "TYPE");
        CStream header;
        header.OpenStream(storage->GetTop(), "BITMAPINFO", FALSE);
        std::unique_ptr<CDib> dib(CreateDibFromStream(header.GetStream()));
        if (!dib) return FALSE;
        const AnimationType type = ParseAnimationType(text);
        if (type.kind == kNone) return FALSE;
        // The old picture is given up only once a new header and a known TYPE are in hand; a
        // failure before this point leaves it in place.
        delete m_pDib;
        m_pDib = dib.release();
        // A rate of 0 would divide by zero: it plays at one frame a second.
        m_nPeriod = 1000 / std::max<UINT>(1, type.fps);
        m_nKind = type.kind;
        ReadTransparence(storage, type.transp);
        if (type.kind == kSheet) {
            // NextFrame divides by m_nColumns, so a missing or zero field must not get through as
            // 0.
            m_nColumns = std::max(1, type.columns);
            m_nRows = std::max(1, type.rows);
            CStream rows;
            rows.OpenStream(storage->GetTop(), "DONNEES", FALSE);
            return m_pDib->LoadBits(rows.GetStream(), type.rle, TRUE);
        }
        // A frame set keeps its frame count in m_nColumns, and m_nColumn is then the number of the
        // current frame.
        m_nColumns = std::max(1, type.count);
        StorageStack frame(*storage);
        frame.OpenStorage("IMAGE000", FALSE, TRUE);
        const RECT position = ReadPosition(frame.GetTop());
        if (!FrameSizeUsable(position)) return FALSE;
        m_rcFrame = position;
        CStream rows;
        rows.OpenStream(frame.GetTop(), "DONNEES", FALSE);
        return m_pDib->LoadBits(rows.GetStream(), type.rle, TRUE);
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        return FALSE;
    }
}

void CSpriteAnime::Start() {
    const int w = m_pDib ? m_pDib->GetWidth() : 0;
    const int h = m_pDib ? m_pDib->GetHeight() : 0;
    if (m_nKind == kSheet) {
        // A sheet 640 wide with 4 columns has frames 160 wide. The minimum of 1 applies when there
        // is no picture or more columns than pixels.
        m_nFrameWidth = std::max(1, w / std::max(1, m_nColumns));
        m_nColumn = 0;
        m_nFrameHeight = std::max(1, h / std::max(1, m_nRows));
        m_nRow = 0;
    } else {
        m_nFrameWidth = w;
        m_nFrameHeight = h;
    }
    m_bRunning = 1;
    if (!m_pLink || !m_pLink->m_pScreen) return;
    CBufferView* screen = m_pLink->m_pScreen;
    // The screen has one timer, so it is stopped while the animations in the list convert their
    // periods to the new base, then started again at this sprite's period. Sprites with a period
    // of 0 are passed over, as they have no ticks to count.
    screen->StopAnimationTimer();
    if (m_pLink->m_pList) {
        for (POSITION pos = m_pLink->m_pList->GetHeadPosition(); pos;) {
            CSprite* s = m_pLink->m_pList->GetSprite(pos);
            if (s->GetPeriod() != 0) s->SetTimerBase(m_nPeriod);
        }
    }
    SetTimerBase(m_nPeriod);  // once more when this sprite is not in the list (harmless when it is)
    screen->StartAnimationTimer(m_nPeriod);
}

void CSpriteAnime::GetRect(RECT* out, BOOL clip) {
    *out = RECT{m_x, m_y, SpriteCoordinate(m_x, m_nFrameWidth), SpriteCoordinate(m_y, m_nFrameHeight)};
    if (clip && HasClip()) ::IntersectRect(out, out, &m_rcClip);
}

// Converts the sprite's period into a number of timer ticks: a period of 200 on a base of 50 gives
// 4 ticks a frame, and a base longer than the period gives 1.
void CSpriteAnime::SetTimerBase(UINT base) {
    // A timer base of 0 counts as 1.
    const UINT n = std::max<UINT>(1, m_nPeriod / std::max<UINT>(1, base));
    if (m_nTicksPerFrame == 0) {
        m_nTicksPerFrame = n;
        m_nTickCounter = 0;
    } else {
        // The progress within the current frame is scaled to the new tick count: 1 tick of 2
        // becomes 3 of 6.
        m_nTickCounter = m_nTickCounter * (n / m_nTicksPerFrame);
        m_nTicksPerFrame = n;
    }
}

BOOL CSpriteAnime::Tick() {
    if (!m_bRunning) return FALSE;
    ++m_nTickCounter;
    if (m_nTickCounter < m_nTicksPerFrame) return FALSE;
    m_nTickCounter = 0;
    NextFrame();
    return TRUE;
}

BOOL CSpriteAnime::LoadFrame(int index, BOOL) {
    if (!m_storage.IsStorageOpen() || !m_pDib) return FALSE;
    CString name;
    name.Format("IMAGE%03d", index);
    StorageStack frame(m_storage);
    if (!frame.OpenStorage(name, FALSE, FALSE)) return FALSE;
    try {
        const RECT position = ReadPosition(frame.GetTop());
        // A frame of no size or larger than a page is skipped like a missing one.
        if (!FrameSizeUsable(position)) return FALSE;
        const int oldWidth = m_pDib->GetWidth();
        // Read from the header with its sign, which tells the row order, so that a failed load can
        // put back what was there.
        const LONG oldHeight = m_pDib->m_pInfo->bmiHeader.biHeight;
        m_pDib->SetWidth(position.right - position.left);
        m_pDib->SetHeight(position.bottom - position.top);
        CStream rows;
        rows.OpenStream(frame.GetTop(), "DONNEES", FALSE);
        // The header already has the new size here, so SpriteRowsUsable checks the rows against
        // the frame being loaded, not the one before.
        if (!m_pDib->LoadBits(rows.GetStream(), m_pDib->m_bRleData, TRUE) || !SpriteRowsUsable(m_pDib)) {
            // The rows kept belong to the old size.
            m_pDib->SetWidth(oldWidth);
            m_pDib->SetHeight(oldHeight);
            return FALSE;
        }
        m_rcFrame = position;
        return TRUE;
    } catch (CException* e) {
        CaughtException<CException> owner(e);
        CInformation::ShowTestException(e);
        return FALSE;
    }
}

void CSpriteAnime::NextFrame() {
    RECT mark;
    if (m_nKind == kSheet) {
        const int total = m_nColumns * m_nRows;
        if (total > 1) {
            // Row and column are folded into one index, stepped, then split again. A 2 by 2 sheet
            // plays 0, 1, 2, 3, 2, 1, 0, 1: at either end the direction turns and the step is
            // taken at once, so an end frame is not shown twice running.
            int index = m_nRow * m_nColumns + m_nColumn;
            if (m_nPlayMode == kForward) {
                if (index + 1 < total) {
                    ++index;
                } else {
                    m_nPlayMode = kBackward;
                    --index;
                }
            } else {
                if (index > 0) {
                    --index;
                } else {
                    m_nPlayMode = kForward;
                    ++index;
                }
            }
            m_nRow = index / m_nColumns;
            m_nColumn = index % m_nColumns;
        }
        GetRect(&mark, FALSE);
    } else if (m_nKind == kFrameSet) {
        // The storage is closed while a button reloads its picture.
        if (!m_storage.IsStorageOpen()) return;
        // Three frames play 0, 1, 2, 0. The number moves on before LoadFrame, so a frame that
        // cannot be read is passed over and the next due tick tries the one after it.
        m_nColumn = m_nColumn + 1 < m_nColumns ? m_nColumn + 1 : 0;
        if (!LoadFrame(m_nColumn, FALSE)) return;
        mark = SpriteRectAt(m_rcFrame, m_x, m_y);
    } else {
        return;
    }
    MarkDirty(mark);
}

BOOL CSpriteAnime::HitTest(int x, int y, BOOL) {
    if (m_nKind == kFrameSet) {
        const POINT p{x, y};
        // A frame set is hit over the whole area its drawn frames have covered; the current
        // frame's rectangle serves until Draw has recorded one.
        if (!(m_rcDrawn.left == 0 && m_rcDrawn.top == 0 && m_rcDrawn.right == 0 && m_rcDrawn.bottom == 0))
            return ::PtInRect(&m_rcDrawn, p);
        const RECT frame = SpriteRectAt(m_rcFrame, m_x, m_y);
        return ::PtInRect(&frame, p);
    }
    RECT r;
    GetRect(&r, FALSE);
    return r.left < x && x < r.right && r.top < y && y < r.bottom;
}

BOOL CSpriteAnime::Draw(CDibDC* buffer, const POINT* origin, const RECT* clip, CDib* background) {
    if (!m_bVisible) return FALSE;
    if (!buffer || !buffer->m_pDib || !SpriteRowsUsable(m_pDib)) return FALSE;
    const POINT o = origin ? *origin : POINT{0, 0};
    RECT r;
    if (m_nKind == kSheet) {
        GetRect(&r, TRUE);
        if (clip) ::IntersectRect(&r, &r, clip);
        ClipToBuffer(&r, buffer, o);
        if (::IsRectEmpty(&r)) return FALSE;
        // The low 16 bits of the colour are tagged with 0x01000000: 5 becomes 0x01000005, and -1
        // becomes 0x0100FFFF, which no single-byte pixel tagged that way equals.
        const int key = (m_pDib->m_nTransparent & 0xFFFF) | 0x01000000;
        // The source is the frame's corner in the sheet plus what clipping cut off: column 2 of
        // 160-wide frames with 10 pixels cut at the left starts at 330.
        buffer->m_pDib->Copy(r.left + o.x, r.top + o.y, r.right - r.left, r.bottom - r.top, m_pDib,
                             m_nColumn * m_nFrameWidth + r.left - m_x, m_nRow * m_nFrameHeight + r.top - m_y, key,
                             background);
        return TRUE;
    }
    const RECT frame = SpriteRectAt(m_rcFrame, m_x, m_y);
    r = frame;
    if (clip) ::IntersectRect(&r, &r, clip);
    ClipToBuffer(&r, buffer, o);
    if (::IsRectEmpty(&r)) return FALSE;
    buffer->m_pDib->Copy(r.left + o.x, r.top + o.y, r.right - r.left, r.bottom - r.top, m_pDib, r.left - frame.left,
                         r.top - frame.top, m_pDib->m_nTransparent, background);
    ::UnionRect(&m_rcDrawn, &m_rcDrawn, &frame);
    return TRUE;
}
