#pragma once
// The system palette of 8-bit display modes: 256 entries, of which the 20
// static colours (0-9 and 246-255) are fixed while static use is on. The
// drawing layer's palette realisation and animation set the others; every
// change recolours the screen at the next presentation.
#include <array>
#include <cstdint>

#include "platform/base/win_types.h"

namespace kestrova::display {

// System palette use, as SetSystemPaletteUse takes it.
#define SYSPAL_ERROR 0
#define SYSPAL_STATIC 1
#define SYSPAL_NOSTATIC 2
#define SYSPAL_NOSTATIC256 3

class SystemPalette {
public:
    static SystemPalette& instance();

    // Sets entries [start, start+count); entries that static use protects
    // are left alone. Returns how many entries actually changed colour.
    UINT set_entries(UINT start, UINT count, const PALETTEENTRY* entries);
    // Palette animation: the same as set_entries (the caller checks the
    // logical palette's PC_RESERVED flags); kept apart so the drawing layer
    // says which it means.
    UINT animate_entries(UINT start, UINT count, const PALETTEENTRY* entries);
    UINT get_entries(UINT start, UINT count, PALETTEENTRY* out) const;

    // SYSPAL_STATIC: 20 fixed colours; SYSPAL_NOSTATIC: only black (0) and
    // white (255) fixed; SYSPAL_NOSTATIC256: none. Returns the previous use.
    // Going back to static use restores the 20 colours.
    UINT set_static_use(UINT use);
    UINT static_use() const;
    bool is_fixed(UINT index) const;

    // The 20 static colours of the display.
    static PALETTEENTRY static_colour(UINT index);  // index 0-9 or 246-255
    // Restores the start-up palette (static colours, black elsewhere).
    void reset();

    // Entries as 0x00RRGGBB, and a counter of changes for cached tables.
    void rgb_table(std::array<uint32_t, 256>& out, uint64_t* generation) const;
    uint64_t generation() const;

private:
    SystemPalette();
};

}  // namespace kestrova::display
