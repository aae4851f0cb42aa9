#pragma once
// Dialog templates as the resource compiler writes them (DIALOG and
// DIALOGEX), read defensively, and the conversion of dialog units into
// pixels by the template's font.
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

namespace kestrova::afx {

struct DialogItem {
    DWORD style = 0;
    DWORD ex_style = 0;
    DWORD help_id = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    DWORD id = 0;
    std::string class_name;  // "Button", "Edit", ... for the predefined ordinals
    std::string text;
    std::vector<BYTE> creation_data;
};

struct DialogTemplate {
    DWORD style = 0;
    DWORD ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;
    std::string class_name;
    std::string caption;
    WORD point_size = 0;  // with DS_SETFONT
    std::string face_name;
    std::vector<DialogItem> items;
    bool extended = false;
};

// Reads a template; nullopt for one that runs past its bytes or holds more
// items than fit in it.
std::optional<DialogTemplate> parse_dialog_template(const BYTE* data, size_t size);
// The RT_DIALOG resource of that name: the resource module's first, then
// the program's own.
std::optional<DialogTemplate> load_dialog_template(LPCSTR name);

// Dialog base units: average character width and height of the template's
// font (the system font without DS_SETFONT).
SIZE dialog_base_units(const DialogTemplate& t);
RECT dialog_units_to_pixels(const DialogTemplate& t, short x, short y, short cx, short cy);

}  // namespace kestrova::afx
