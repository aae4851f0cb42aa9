// CDib::Copy and its relatives: rectangles of pictures onto pictures, with
// a transparent index, a background picture for transparent pixels, 1-bit
// masks, SpriteRle sources and conversion to deeper pictures.
//
// Both rectangles are clipped to their pictures (the coordinates of several
// callers come from files), which changes nothing for callers that stay
// inside.
#include <algorithm>
#include <cstring>
#include <functional>

#include "display/bitmaps/dib.h"
#include "display/bitmaps/keyed_row.h"
#include "platform/gdi/text_watch.h"

namespace {

struct Span {
    int dx, dy, sx, sy, w, h;
};

// Clips the copy of w x h from (sx, sy) of a source sw x sh to (dx, dy) of
// a destination dw x dh; false when nothing is left.
bool clip(Span& s, int dw, int dh, int sw, int sh) {
    if (s.w <= 0 || s.h <= 0) return false;
    auto cut_low = [](int& d, int& src, int& len) {
        int k = d < 0 ? -d : 0;
        if (src < 0 && -src > k) k = -src;
        d += k;
        src += k;
        len -= k;
    };
    cut_low(s.dx, s.sx, s.w);
    cut_low(s.dy, s.sy, s.h);
    if (s.dx + s.w > dw) s.w = dw - s.dx;
    if (s.sx + s.w > sw) s.w = sw - s.sx;
    if (s.dy + s.h > dh) s.h = dh - s.dy;
    if (s.sy + s.h > sh) s.h = sh - s.sy;
    return s.w > 0 && s.h > 0;
}

bool usable(CDib* d) { return d && d->m_pInfo && d->m_pBits && !d->m_bRleBits; }

WORD to555(const RGBQUAD& q) {
    return static_cast<WORD>(((q.rgbRed >> 3) << 10) | ((q.rgbGreen >> 3) << 5) | (q.rgbBlue >> 3));
}

// Row pointers from the top row of a rectangle: stored rows run bottom-up,
// so the row below is one line earlier in memory.
struct Rows {
    BYTE* top;
    ptrdiff_t step;
};
Rows rows_of(CDib* d, int x_bytes, int y) {
    int bpl = d->GetBytesPerLine();
    return Rows{d->m_pBits + static_cast<ptrdiff_t>(d->GetHeight() - 1 - y) * bpl + x_bytes, -static_cast<ptrdiff_t>(bpl)};
}

// Test mode: text the drawing layer wrote into this picture loses the
// pixels a copy paints (`which` says which of the span's, when not all).
void painted(CDib* d, const Span& s, const std::function<bool(int x, int y)>& which = {}) {
    if (kestrova::gdi::text_watch_on())
        kestrova::gdi::text_ink_painted(d->m_pBits, RECT{s.dx, s.dy, s.dx + s.w, s.dy + s.h}, which);
}

bool bit_set(CDib* d, int x, int y) {
    const BYTE* row = rows_of(d, 0, y).top;
    return (row[x >> 3] >> (7 - (x & 7))) & 1;
}

// The source pixel a destination pixel of the span is copied from.
BYTE source_index(CDib* src, const Span& s, int x, int y) {
    return rows_of(src, s.sx + (x - s.dx), s.sy + (y - s.dy)).top[0];
}

// The 1-bit source: clear bits paint, set bits leave the destination.
template <class Paint>
void copy_from_mask(CDib* src, Span s, Paint&& paint) {
    Rows sr = rows_of(src, 0, s.sy);
    for (int j = 0; j < s.h; ++j) {
        const BYTE* row = sr.top + sr.step * j;
        for (int i = 0; i < s.w; ++i) {
            int x = s.sx + i;
            if (!((row[x >> 3] >> (7 - (x & 7))) & 1)) paint(j, i);
        }
    }
}

}  // namespace

void CDib256::Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
                   CDib* background) {
    if (!usable(this) || !usable(source)) return;
    Span s{dstX, dstY, srcX, srcY, width, height};
    if (!clip(s, GetWidth(), GetHeight(), source->GetWidth(), source->GetHeight())) return;
    Rows dr = rows_of(this, s.dx, s.dy);
    if (source->IsKindOf(RUNTIME_CLASS(CDib2))) {
        painted(this, s, [&](int x, int y) { return !bit_set(source, s.sx + (x - s.dx), s.sy + (y - s.dy)); });
        copy_from_mask(source, s, [&](int j, int i) { dr.top[dr.step * j + i] = 0; });
        return;
    }
    if (!source->IsKindOf(RUNTIME_CLASS(CDib256))) return;
    Rows sr = rows_of(source, s.sx, s.sy);
    if (transparent == -1) {
        painted(this, s);
        for (int j = 0; j < s.h; ++j) std::memcpy(dr.top + dr.step * j, sr.top + sr.step * j, static_cast<size_t>(s.w));
        return;
    }
    BYTE key = static_cast<BYTE>(transparent & 0xFF);
    if (!usable(background) || background->GetWidth() < GetWidth() || background->GetHeight() < GetHeight() ||
        !background->IsKindOf(RUNTIME_CLASS(CDib256))) {
        painted(this, s, [&](int x, int y) { return source_index(source, s, x, y) != key; });
        if (s.w == GetBytesPerLine() && s.w == source->GetBytesPerLine()) {
            // Whole rows of both pictures lie end to end: one long row, from
            // the bottom one up, so the vector steps never restart.
            kestrova::dib::copy_row_keyed(dr.top + dr.step * (s.h - 1), sr.top + sr.step * (s.h - 1),
                                          s.w * s.h, key);
            return;
        }
        for (int j = 0; j < s.h; ++j) kestrova::dib::copy_row_keyed(dr.top + dr.step * j, sr.top + sr.step * j, s.w, key);
        return;
    }
    // Transparent pixels show the background at the destination position.
    painted(this, s);
    Rows br = rows_of(background, s.dx, s.dy);
    for (int j = 0; j < s.h; ++j) {
        BYTE* d = dr.top + dr.step * j;
        const BYTE* p = sr.top + sr.step * j;
        const BYTE* b = br.top + br.step * j;
        for (int i = 0; i < s.w; ++i) d[i] = p[i] == key ? b[i] : p[i];
    }
}

void CDibDirect::Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int transparent,
                      CDib* background) {
    if (!usable(this) || !usable(source)) return;
    Span s{dstX, dstY, srcX, srcY, width, height};
    if (!clip(s, GetWidth(), GetHeight(), source->GetWidth(), source->GetHeight())) return;
    int bytes = m_nClassBits / 8;
    Rows dr = rows_of(this, s.dx * bytes, s.dy);
    auto put = [&](BYTE* d, const RGBQUAD& q) {
        if (bytes == 2) {
            WORD v = to555(q);
            d[0] = static_cast<BYTE>(v);
            d[1] = static_cast<BYTE>(v >> 8);
        } else {
            d[0] = q.rgbBlue;
            d[1] = q.rgbGreen;
            d[2] = q.rgbRed;
            if (bytes == 4) d[3] = 0;
        }
    };
    if (source->IsKindOf(RUNTIME_CLASS(CDib2))) {
        painted(this, s, [&](int x, int y) { return !bit_set(source, s.sx + (x - s.dx), s.sy + (y - s.dy)); });
        RGBQUAD ink = source->GetColorTable()[0];
        copy_from_mask(source, s, [&](int j, int i) { put(dr.top + dr.step * j + i * bytes, ink); });
        return;
    }
    if (!source->IsKindOf(RUNTIME_CLASS(CDib256))) return;
    const RGBQUAD* table = source->GetColorTable();
    Rows sr = rows_of(source, s.sx, s.sy);
    // Colours are converted through tables made once per copy.
    BYTE converted[256][4];
    for (int i = 0; i < 256; ++i) put(converted[i], table[i]);
    bool keyed = transparent != -1;
    int key = transparent & 0xFF;
    bool transparent_of[256] = {};
    if (keyed) {
        if (bytes == 2) {
            // Any index of the key's 5-5-5 colour is transparent too.
            WORD kv = to555(table[key]);
            for (int i = 0; i < 256; ++i) transparent_of[i] = to555(table[i]) == kv;
        } else {
            transparent_of[key] = true;
        }
    }
    bool with_background = keyed && usable(background) && background->IsKindOf(RUNTIME_CLASS(CDib256)) &&
                           background->GetWidth() >= GetWidth() && background->GetHeight() >= GetHeight();
    BYTE bg_converted[256][4];
    if (with_background) {
        // 16 bits read the background through its own colours, deeper ones through the source's.
        const RGBQUAD* bt = bytes == 2 ? background->GetColorTable() : table;
        for (int i = 0; i < 256; ++i) put(bg_converted[i], bt[i]);
    }
    if (keyed && !with_background)
        painted(this, s, [&](int x, int y) { return !transparent_of[source_index(source, s, x, y)]; });
    else
        painted(this, s);
    Rows br = with_background ? rows_of(background, s.dx, s.dy) : Rows{nullptr, 0};
    for (int j = 0; j < s.h; ++j) {
        BYTE* d = dr.top + dr.step * j;
        const BYTE* p = sr.top + sr.step * j;
        const BYTE* b = with_background ? br.top + br.step * j : nullptr;
        for (int i = 0; i < s.w; ++i, d += bytes) {
            BYTE v = p[i];
            if (keyed && transparent_of[v]) {
                if (b) std::memcpy(d, bg_converted[b[i]], static_cast<size_t>(bytes));
                continue;
            }
            std::memcpy(d, converted[v], static_cast<size_t>(bytes));
        }
    }
}

void CDib16::Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int, CDib*) {
    if (!usable(this) || !usable(source) || !source->IsKindOf(RUNTIME_CLASS(CDib16))) return;
    Span s{dstX, dstY, srcX, srcY, width, height};
    if (!clip(s, GetWidth(), GetHeight(), source->GetWidth(), source->GetHeight())) return;
    painted(this, s);
    for (int j = 0; j < s.h; ++j)
        for (int i = 0; i < s.w; ++i) {
            int sx = s.sx + i, dx = s.dx + i;
            BYTE* sp = source->GetPixelAddress(sx, s.sy + j);
            BYTE n = (sx & 1) ? (*sp & 0x0F) : (*sp >> 4);
            BYTE* dp = GetPixelAddress(dx, s.dy + j);
            *dp = (dx & 1) ? static_cast<BYTE>((*dp & 0xF0) | n) : static_cast<BYTE>((*dp & 0x0F) | (n << 4));
        }
}

void CDib2::Copy(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY, int, CDib*) {
    if (!usable(this) || !usable(source) || !source->IsKindOf(RUNTIME_CLASS(CDib2))) return;
    Span s{dstX, dstY, srcX, srcY, width, height};
    if (!clip(s, GetWidth(), GetHeight(), source->GetWidth(), source->GetHeight())) return;
    painted(this, s);
    for (int j = 0; j < s.h; ++j)
        for (int i = 0; i < s.w; ++i) {
            bool set = source->IsPixelSet(s.sx + i, s.sy + j);
            int dx = s.dx + i;
            BYTE* dp = GetPixelAddress(dx, s.dy + j);
            BYTE bit = static_cast<BYTE>(0x80 >> (dx & 7));
            *dp = set ? static_cast<BYTE>(*dp | bit) : static_cast<BYTE>(*dp & ~bit);
        }
}

void CDib256::CopyFromRle(int dstX, int dstY, int, int, CDib* source, int, int, int transparent, CDib* background) {
    if (!usable(this) || !source || !source->m_pInfo || !source->m_pBits || !source->m_bRleBits) return;
    int w = source->GetWidth(), h = source->GetHeight();
    int dw = GetWidth(), dh = GetHeight();
    bool keyed = transparent != -1;
    BYTE key = static_cast<BYTE>(transparent & 0xFF);
    bool with_background = keyed && usable(background) && background->IsKindOf(RUNTIME_CLASS(CDib256)) &&
                           background->GetWidth() >= dw && background->GetHeight() >= dh;
    // A keyed sprite without a background leaves its transparent runs alone:
    // text under them keeps its notes until they are looked at.
    if (!keyed || with_background) {
        Span whole{dstX, dstY, 0, 0, w, h};
        if (clip(whole, dw, dh, w, h)) painted(this, whole);
    }
    auto write = [&](int x, int y, BYTE v) {
        // Only pixels inside both the source and this picture are written.
        if (x < 0 || x >= w) return;
        int px = dstX + x, py = dstY + y;
        if (px < 0 || py < 0 || px >= dw || py >= dh) return;
        if (keyed && v == key) {
            if (with_background) *GetPixelAddress(px, py) = *background->GetPixelAddress(px, py);
            return;
        }
        *GetPixelAddress(px, py) = v;
    };
    const BYTE* p = source->m_pBits;
    size_t n = source->GetBitsSize(), i = 0;
    for (int y = 0; y < h && i < n; ++y) {
        int x = 0;
        while (i < n) {
            BYTE op = p[i++];
            int count = op & 0x3F, kind = op & 0xC0;
            if (kind == 0x00) break;
            if (kind == 0x40) {
                for (int k = 0; k < count && i < n; ++k) write(x++, y, p[i++]);
            } else {
                if (i >= n) break;
                BYTE v = p[i++];
                if (kind == 0xC0) x += count;
                else
                    for (int k = 0; k < count; ++k) write(x++, y, v);
            }
        }
    }
}

void CDib256::CopyMasked(int dstX, int dstY, int width, int height, CDib* source, int srcX, int srcY) {
    if (!usable(this) || !usable(source) || !source->m_pMask || !usable(source->m_pMask)) return;
    Span s{dstX, dstY, srcX, srcY, width, height};
    int sw = std::min(source->GetWidth(), source->m_pMask->GetWidth());
    int sh = std::min(source->GetHeight(), source->m_pMask->GetHeight());
    if (!clip(s, GetWidth(), GetHeight(), sw, sh)) return;
    painted(this, s, [&](int x, int y) { return !source->m_pMask->IsPixelSet(s.sx + (x - s.dx), s.sy + (y - s.dy)); });
    for (int j = 0; j < s.h; ++j)
        for (int i = 0; i < s.w; ++i)
            if (!source->m_pMask->IsPixelSet(s.sx + i, s.sy + j))
                *GetPixelAddress(s.dx + i, s.dy + j) = source->GetPixel(s.sx + i, s.sy + j);
}
