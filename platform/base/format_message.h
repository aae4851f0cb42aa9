#pragma once
// FormatMessageA over the system's message table: our own texts for the
// error codes the file and storage layers report (Win32 codes, their
// HRESULT forms and the compound-file codes), the C library's text for the
// other codes that come from an errno value, nothing for the rest. Texts
// end with "\r\n" as system messages do; the language asked for is not
// consulted (the texts are English).
#include <cstdarg>

#include "platform/base/win_types.h"

using HLOCAL = void*;

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000u
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FFu

#ifndef SUBLANG_SYS_DEFAULT
#define SUBLANG_SYS_DEFAULT 0x02
#endif

#define ERROR_MR_MID_NOT_FOUND 317L

#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Only system messages are formatted (FORMAT_MESSAGE_FROM_SYSTEM); inserts
// are never expanded. With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is an
// LPSTR* that receives a block to free with LocalFree (at least `size`
// characters); otherwise the text and its terminator must fit in `size`
// characters (else 0 and ERROR_INSUFFICIENT_BUFFER). Returns the characters
// stored, the terminator left out; 0 with ERROR_MR_MID_NOT_FOUND for a code
// without a text.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD message_id, DWORD language_id, LPSTR buffer, DWORD size,
                     va_list* arguments);
inline DWORD FormatMessage(DWORD f, LPCVOID s, DWORD id, DWORD lang, LPSTR b, DWORD n, va_list* a) {
    return FormatMessageA(f, s, id, lang, b, n, a);
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL LocalFree(HLOCAL memory);
