#pragma once
// Cutting a text window's text into words. Two separate rule sets:
//  - blank mode (every text except interface texts of a double-byte
//    interface language): words are runs outside the window's own separator
//    set, which keeps the apostrophe inside words and holds seven Latin-1
//    punctuation bytes; each real word gets the next running number;
//  - double-byte mode: pieces between which a line may break, following the
//    interface language's separator and line-start/line-end sets; no piece
//    can be selected.
#include "display/text/text_window.h"

class CTexteLangue;

using TextWordArray = CArray<CFenTexte::CLigne::CMot, const CFenTexte::CLigne::CMot&>;

// Whether the byte is in the blank-mode separator set.
bool IsTextWindowSeparator(BYTE c);
void SplitWordsBlank(const CString& text, TextWordArray& words);
void SplitWordsDbcs(const CString& text, const CTexteLangue& language, TextWordArray& words);
