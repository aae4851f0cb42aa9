/*
 * Maps code-page-1252 byte values between cases and strips their accents, while ChangeCase applies
 * these maps to a whole string in place, one byte at a time. The maps keep no state and hand back
 * unchanged the codes they don't cover.
 */
#include "core/config/text_1252.h"

int ToUpper1252(int c) {
    if ((c >= 'a' && c <= 'z') || (c >= 224 && c <= 254)) return c - 32;
    // 255 and 156 have their capitals outside the block 32 places below, so each needs its own
    // line.
    if (c == 255) return 159;
    if (c == 156) return 140;
    return c;
}

int ToLower1252(int c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222)) return c + 32;
    if (c == 159) return 255;
    if (c == 140) return 156;
    return c;
}

int FoldAccent1252(int c) {
    if (c >= 192 && c <= 197) return 'A';
    if (c == 199) return 'C';
    if (c >= 200 && c <= 203) return 'E';
    if (c >= 204 && c <= 207) return 'I';
    if (c == 209) return 'N';
    if ((c >= 210 && c <= 214) || c == 216) return 'O';
    if (c >= 217 && c <= 220) return 'U';
    if (c == 159 || c == 221) return 'Y';
    if (c >= 224 && c <= 229) return 'a';
    if (c == 231) return 'c';
    if (c >= 232 && c <= 235) return 'e';
    if (c >= 236 && c <= 239) return 'i';
    if (c == 241) return 'n';
    if ((c >= 242 && c <= 246) || c == 248) return 'o';
    if (c >= 249 && c <= 252) return 'u';
    if (c == 253 || c == 255) return 'y';
    return c;
}

void ChangeCase(CString& text, int mode, BOOL keepAccents) {
    for (int i = 0; i < text.GetLength(); ++i) {
        // Plain char may be signed, and a negative code would miss every range above 127.
        int c = static_cast<unsigned char>(text.GetAt(i));
        if (!keepAccents) c = FoldAccent1252(c);
        switch (mode) {
        case 0:
        case 2: c = ToLower1252(c); break;
        case 1:
            // The first character keeps its case here but has already lost its accent unless
            // keepAccents is set.
            if (i > 0) c = ToLower1252(c);
            break;
        case 3: c = ToUpper1252(c); break;
        default: break;
        }
        text.SetAt(i, static_cast<char>(c));
    }
}
