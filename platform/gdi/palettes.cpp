// Logical palettes, their realisation into the system palette, palette
// animation and the system palette calls.
//
// Realisation rule (one program owns the display): in the foreground,
// logical entry i takes system slot i, except where static use fixes that
// slot; such an entry maps to the fixed slot of the nearest colour (its own
// slot when the colours are equal). The palette realised last in the
// foreground owns its slots, so AnimatePalette on it changes them at once
// and what is drawn with them changes colour without being redrawn. In the
// background nothing changes: each entry maps to the nearest current slot.
#include "platform/backend/system_palette.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/ui/message.h"
#include "platform/ui/ui_constants.h"
#include "platform/ui/window.h"

namespace kestrova::gdi {
namespace {

// Maps the entries of logical palettes to the 256 system slots and moves their colours into those
// slots. SelectPalette only notes a palette and a background flag in the DC; RealizePalette later
// reads both, fills the palette's slots vector and, in the foreground, writes the system palette.
// AnimatePalette then reaches the system through that slots vector. The helpers in the unnamed
// namespace take no lock, so the public calls hold gdi_mutex around them, except for the
// broadcast, which runs after the lock is released.
void* g_foreground = nullptr;

Palette* palette(HPALETTE h) { return find<Palette>(h, Kind::palette); }

// Picks the slot with the least squared RGB distance; the strict comparison keeps the lowest slot
// on a tie. A preferred slot wins outright when its colour is equal, so duplicate colours do not
// pull an entry away from its own index; -1 means no preference. Example: (250,0,0) against a slot
// of (255,0,0) gives 25.
uint8_t nearest_slot(COLORREF colour, int prefer, bool fixed_only) {
    const auto& sys = system_colours();
    auto& sp = display::SystemPalette::instance();
    if (prefer >= 0 && prefer < 256 && sys[static_cast<size_t>(prefer)] == colour &&
        (!fixed_only || sp.is_fixed(static_cast<UINT>(prefer))))
        return static_cast<uint8_t>(prefer);
    int best = 0;
    // The largest possible distance is 3 * 255 * 255 = 195075, so the first candidate always beats
    // this start value and the sum fits an int.
    int best_d = 1 << 30;
    for (int i = 0; i < 256; ++i) {
        if (fixed_only && !sp.is_fixed(static_cast<UINT>(i))) continue;
        COLORREF c = sys[static_cast<size_t>(i)];
        int dr = GetRValue(c) - GetRValue(colour), dg = GetGValue(c) - GetGValue(colour), db = GetBValue(c) - GetBValue(colour);
        int d = dr * dr + dg * dg + db * db;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    return static_cast<uint8_t>(best);
}

UINT realise_foreground(Palette* p) {
    auto& sp = display::SystemPalette::instance();
    UINT changed = 0;
    // A palette may hold up to 1024 entries after ResizePalette, but only the first 256 can own a
    // slot.
    size_t n = p->entries.size() < 256 ? p->entries.size() : 256;
    p->slots.assign(p->entries.size(), 0);
    for (size_t i = 0; i < n; ++i) {
        PALETTEENTRY e = p->entries[i];
        COLORREF c = RGB(e.peRed, e.peGreen, e.peBlue);
        if (sp.is_fixed(static_cast<UINT>(i))) {
            // The search is limited to fixed slots because the others are being overwritten by
            // this same loop. Slot i itself is fixed here, so there is at least one candidate.
            p->slots[i] = nearest_slot(c, static_cast<int>(i), true);
            continue;
        }
        // Clears the flags on a local copy only; the logical entry keeps PC_RESERVED, which
        // AnimatePalette tests later.
        e.peFlags = 0;
        changed += sp.set_entries(static_cast<UINT>(i), 1, &e);
        p->slots[i] = static_cast<uint8_t>(i);
    }
    // Entries past the 256th own nothing and share the nearest slot of any kind, searched for
    // after the loop above has written its colours.
    for (size_t i = n; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        p->slots[i] = nearest_slot(RGB(e.peRed, e.peGreen, e.peBlue), -1, false);
    }
    // The old owner is cleared before the new one is set. When the same palette is realised twice
    // both are one object, and the reverse order would leave it marked as not in the foreground.
    if (Palette* old = find<Palette>(g_foreground, Kind::palette)) old->foreground = false;
    g_foreground = p;
    p->foreground = true;
    p->realised = true;
    return changed;
}

void realise_background(Palette* p) {
    p->slots.assign(p->entries.size(), 0);
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        // An index above 255 fails the range test on the preferred slot and falls through to the
        // full search.
        p->slots[i] = nearest_slot(RGB(e.peRed, e.peGreen, e.peBlue), static_cast<int>(i), false);
    }
    p->realised = true;
}

// Passes the realising window as wParam, so a receiver can recognise a change it caused itself.
// Returning TRUE keeps the enumeration going.
BOOL CALLBACK_send_changed(HWND hwnd, LPARAM from) {
    SendMessageA(hwnd, WM_PALETTECHANGED, static_cast<WPARAM>(from), 0);
    return TRUE;
}

}  // namespace

void broadcast_palette_changed(HWND from) {
    EnumWindows(CALLBACK_send_changed, reinterpret_cast<LPARAM>(from));
}

}  // namespace kestrova::gdi

using namespace kestrova::gdi;

// Null unless the version is 0x300 and there is at least one entry. The entries are copied with
// their flags, so the caller may free the LOGPALETTE; no system slot is touched until
// RealizePalette.
HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palNumEntries == 0 || lp->palVersion != 0x300) return nullptr;
    Guard g(gdi_mutex());
    auto p = std::make_unique<Palette>();
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return static_cast<HPALETTE>(register_object(std::move(p)));
}

// Returns the palette selected before, or null when either handle is unknown, in which case the DC
// is left as it was.
HPALETTE SelectPalette(HDC hdc, HPALETTE h, BOOL force_background) {
    Guard g(gdi_mutex());
    Dc* dc = find_dc(hdc);
    if (!dc || !palette(h)) return nullptr;
    record_call(dc, [h, force_background](HDC t) { SelectPalette(t, h, force_background); });
    void* old = dc->s.palette;
    dc->s.palette = h;
    dc->s.palette_background = force_background != FALSE;
    return static_cast<HPALETTE>(old);
}

// Returns the number of system entries changed; a background, stock or recorded palette gives 0
// and an unknown DC gives GDI_ERROR. The count and the window are copied out of the locked block
// because the broadcast needs them after the DC may no longer be used.
UINT RealizePalette(HDC hdc) {
    UINT changed = 0;
    HWND from = nullptr;
    {
        Guard g(gdi_mutex());
        Dc* dc = find_dc(hdc);
        if (!dc) return GDI_ERROR;
        if (dc->type == DcType::metafile) {
            record_call(dc, [](HDC t) { RealizePalette(t); });
            return 0;
        }
        Palette* p = find<Palette>(dc->s.palette, Kind::palette);
        if (!p || p->stock) return 0;
        if (dc->s.palette_background) {
            realise_background(p);
            return 0;
        }
        changed = realise_foreground(p);
        from = dc->hwnd;
    }
    // Other windows hear of the change outside the layer's lock: their
    // handlers realise their own palettes, perhaps on other threads.
    if (changed > 0) broadcast_palette_changed(from);
    return changed;
}

BOOL AnimatePalette(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* entries) {
    Guard g(gdi_mutex());
    Palette* p = palette(h);
    if (!p || !entries || start >= p->entries.size()) return FALSE;
    auto& sp = kestrova::display::SystemPalette::instance();
    UINT end = start + count;
    // Clips the range to the palette: with 12 entries, start 10 and count 5, end drops from 15 to
    // 12 and only entries[0] and entries[1] are read.
    if (end > p->entries.size()) end = static_cast<UINT>(p->entries.size());
    for (UINT i = start; i < end; ++i) {
        PALETTEENTRY& e = p->entries[i];
        if (!(e.peFlags & PC_RESERVED)) continue;  // only reserved entries animate
        const PALETTEENTRY& n = entries[i - start];
        e.peRed = n.peRed;
        e.peGreen = n.peGreen;
        e.peBlue = n.peBlue;
        // The logical colour changes in any case, the system colour only while this palette owns
        // the foreground. The size test covers entries added by ResizePalette since the last
        // realisation, which have no slot yet.
        if (p->foreground && p->realised && i < p->slots.size() && !sp.is_fixed(p->slots[i])) {
            PALETTEENTRY s = e;
            s.peFlags = 0;
            sp.animate_entries(p->slots[i], 1, &s);
        }
    }
    return TRUE;
}

// With a null buffer the result is the palette's total size, whatever start and count are.
// Otherwise it is the number copied, which is 0 when start lies past the end.
UINT GetPaletteEntries(HPALETTE h, UINT start, UINT count, LPPALETTEENTRY out) {
    Guard g(gdi_mutex());
    Palette* p = palette(h);
    if (!p) return 0;
    if (!out) return static_cast<UINT>(p->entries.size());
    UINT n = 0;
    for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n) out[n] = p->entries[i];
    return n;
}

// Changes logical colours only; the slots keep their old mapping until the palette is realised
// again. Stock palettes are refused.
UINT SetPaletteEntries(HPALETTE h, UINT start, UINT count, const PALETTEENTRY* in) {
    Guard g(gdi_mutex());
    Palette* p = palette(h);
    if (!p || !in || p->stock) return 0;
    UINT n = 0;
    for (UINT i = start; i < p->entries.size() && n < count; ++i, ++n) p->entries[i] = in[n];
    return n;
}

BOOL ResizePalette(HPALETTE h, UINT count) {
    Guard g(gdi_mutex());
    Palette* p = palette(h);
    if (!p || p->stock || count == 0 || count > 1024) return FALSE;
    p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    // Slots are only ever cut here. Growth adds black entries without flags, and these stay
    // without a slot until the next realisation.
    if (p->slots.size() > count) p->slots.resize(count);
    return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE h, COLORREF colour) {
    Guard g(gdi_mutex());
    Palette* p = palette(h);
    if (!p || p->entries.empty()) return CLR_INVALID;
    // A high byte of 1 marks a PALETTEINDEX value, which names an entry directly: 0x01000005 gives
    // 5. An index past the end gives 0.
    if ((colour >> 24) == 1) {
        UINT i = colour & 0xFFFF;
        return i < p->entries.size() ? i : 0;
    }
    return static_cast<UINT>(nearest_entry(p->entries.data(), static_cast<int>(p->entries.size()), rgb_only(colour)));
}

UINT GetSystemPaletteEntries(HDC hdc, UINT start, UINT count, LPPALETTEENTRY out) {
    {
        Guard g(gdi_mutex());
        if (!find_dc(hdc)) return 0;
    }
    if (!out) return 256;
    if (start >= 256) return 0;
    // Written as a subtraction so that a huge count cannot wrap; start is already below 256. Start
    // 250 with count 10 leaves 6.
    if (count > 256 - start) count = 256 - start;
    return kestrova::display::SystemPalette::instance().get_entries(start, count, out);
}

// Returns SYSPAL_ERROR for an unknown DC or a value other than the three listed. This call
// recomputes no slots vector, so a palette follows the new set of fixed slots once it is realised
// again.
UINT SetSystemPaletteUse(HDC hdc, UINT use) {
    {
        Guard g(gdi_mutex());
        if (!find_dc(hdc)) return SYSPAL_ERROR;
    }
    if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC && use != SYSPAL_NOSTATIC256) return SYSPAL_ERROR;
    return kestrova::display::SystemPalette::instance().set_static_use(use);
}

UINT GetSystemPaletteUse(HDC hdc) {
    {
        Guard g(gdi_mutex());
        if (!find_dc(hdc)) return SYSPAL_ERROR;
    }
    return kestrova::display::SystemPalette::instance().static_use();
}
