/*
 * Maps one typed byte to the key press that produces it; a byte with no key here keeps vk 0 and
 * carries only its ansi_char.
 */
#include "platform/backend/driven_display.h"

namespace kestrova::display {

TypedKey typed_key(unsigned char c) {
    TypedKey k;
    k.ansi_char = c;
    if (c >= 'a' && c <= 'z') k.vk = c - 'a' + 'A';
    else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ') k.vk = c;
    else if (c == '\r' || c == '\n') k.vk = 0x0D;
    else if (c == '\b') k.vk = 0x08;
    else if (c == '\t') k.vk = 0x09;
    k.shifted = c >= 'A' && c <= 'Z';
    if (c == '\n') k.ansi_char = '\r';
    return k;
}

}  // namespace kestrova::display
