/*
 * Holds the 256 colours of the system palette, the rule for which of them are locked, and a
 * counter that tells caches when colours changed. The SystemPalette object has no data of its own:
 * its methods work on one shared state behind a mutex. Writers change entries and raise the
 * counter under the lock, then release it and mark the whole surface dirty; readers copy out under
 * the same lock.
 */
#include "platform/backend/system_palette.h"

#include <mutex>

#include "platform/backend/screen_surface.h"

namespace kestrova::display {

namespace {
struct PaletteState {
    std::mutex mutex;
    std::array<PALETTEENTRY, 256> entries{};
    UINT use = SYSPAL_STATIC;
    // The constructor's reset raises this to 2 before a caller can read it, so a cache that starts
    // from 0 counts as stale.
    uint64_t generation = 1;
};

PaletteState& st() {
    static PaletteState s;
    return s;
}

// The display's 20 reserved colours: the first ten and the last ten entries.
constexpr BYTE kStatic[20][3] = {
    {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
    {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
    {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
    {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
};

// Expects an index below 256, which callers ensure: by itself the static case would call 300
// fixed.
bool fixed_under(UINT use, UINT index) {
    if (use == SYSPAL_NOSTATIC256) return false;
    if (use == SYSPAL_NOSTATIC) return index == 0 || index == 255;
    return index < 10 || index >= 246;
}

// The caller must hold the state's mutex.
void restore_static(PaletteState& s) {
    for (UINT i = 0; i < 256; ++i)
        if (i < 10 || i >= 246) s.entries[i] = SystemPalette::static_colour(i);
}

// Presentation reads the palette, so a change must make the surface present again.
void touch_surface() { ScreenSurface::instance().mark_all_dirty(); }
}  // namespace

SystemPalette& SystemPalette::instance() {
    static SystemPalette p;
    return p;
}

// Runs inside the initialisation of instance()'s static, so nothing reached from reset() may call
// instance() again.
SystemPalette::SystemPalette() { reset(); }

PALETTEENTRY SystemPalette::static_colour(UINT index) {
    if (index < 10) return PALETTEENTRY{kStatic[index][0], kStatic[index][1], kStatic[index][2], 0};
    if (index >= 246 && index < 256) {
        // The last ten colours follow the first ten in the table: 246 maps to row 10 and 255 to
        // row 19.
        const BYTE* c = kStatic[index - 236];
        return PALETTEENTRY{c[0], c[1], c[2], 0};
    }
    return PALETTEENTRY{0, 0, 0, 0};
}

void SystemPalette::reset() {
    {
        PaletteState& s = st();
        std::lock_guard g(s.mutex);
        s.entries.fill(PALETTEENTRY{0, 0, 0, 0});
        restore_static(s);
        s.use = SYSPAL_STATIC;
        ++s.generation;
    }
    // Done after the lock is released, so the surface's code does not run with the palette mutex
    // held.
    touch_surface();
}

UINT SystemPalette::set_entries(UINT start, UINT count, const PALETTEENTRY* entries) {
    if (!entries || start >= 256) return 0;
    // Comparing with the room left avoids overflow in start + count; start 250 with count 10 is
    // cut to 6.
    if (count > 256 - start) count = 256 - start;
    UINT changed = 0;
    {
        PaletteState& s = st();
        std::lock_guard g(s.mutex);
        for (UINT i = 0; i < count; ++i) {
            UINT index = start + i;
            // A skipped entry still uses up its source slot: under static use, start 0 and count
            // 12 writes just entries 10 and 11, from entries[10] and entries[11].
            if (fixed_under(s.use, index)) continue;
            PALETTEENTRY& e = s.entries[index];
            const PALETTEENTRY& n = entries[i];
            if (e.peRed != n.peRed || e.peGreen != n.peGreen || e.peBlue != n.peBlue) ++changed;
            e = PALETTEENTRY{n.peRed, n.peGreen, n.peBlue, 0};
        }
        // Setting the same colours again leaves the counter alone, so cached tables stay valid and
        // no repaint is asked for.
        if (changed) ++s.generation;
    }
    if (changed) touch_surface();
    return changed;
}

UINT SystemPalette::animate_entries(UINT start, UINT count, const PALETTEENTRY* entries) {
    return set_entries(start, count, entries);
}

UINT SystemPalette::get_entries(UINT start, UINT count, PALETTEENTRY* out) const {
    if (start >= 256) return 0;
    if (count > 256 - start) count = 256 - start;
    PaletteState& s = st();
    std::lock_guard g(s.mutex);
    // With a null `out` nothing is copied, but the clamped count is still returned.
    if (out)
        for (UINT i = 0; i < count; ++i) out[i] = s.entries[start + i];
    return count;
}

UINT SystemPalette::set_static_use(UINT use) {
    if (use != SYSPAL_STATIC && use != SYSPAL_NOSTATIC && use != SYSPAL_NOSTATIC256) return SYSPAL_ERROR;
    UINT previous;
    {
        PaletteState& s = st();
        std::lock_guard g(s.mutex);
        previous = s.use;
        s.use = use;
        // Leaving static use only unlocks entries and changes no colour, so the counter moves just
        // on the way back, when the 20 colours overwrite what was set there.
        if (use == SYSPAL_STATIC && previous != SYSPAL_STATIC) {
            restore_static(s);
            ++s.generation;
        }
    }
    touch_surface();
    return previous;
}

UINT SystemPalette::static_use() const {
    PaletteState& s = st();
    std::lock_guard g(s.mutex);
    return s.use;
}

bool SystemPalette::is_fixed(UINT index) const {
    PaletteState& s = st();
    std::lock_guard g(s.mutex);
    return index < 256 && fixed_under(s.use, index);
}

// Colours and counter are read under one lock, so the number belongs to exactly this table; a
// separate generation() call could already see a later change.
void SystemPalette::rgb_table(std::array<uint32_t, 256>& out, uint64_t* generation) const {
    PaletteState& s = st();
    std::lock_guard g(s.mutex);
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = s.entries[i];
        // Red goes highest: {192, 220, 192} becomes 0x00C0DCC0.
        out[i] = (uint32_t{e.peRed} << 16) | (uint32_t{e.peGreen} << 8) | e.peBlue;
    }
    if (generation) *generation = s.generation;
}

uint64_t SystemPalette::generation() const {
    PaletteState& s = st();
    std::lock_guard g(s.mutex);
    return s.generation;
}

}  // namespace kestrova::display
