#pragma once
// Code pages: the ANSI code page the program's bytes are in, and the Win32
// conversions between code pages and UTF-16.
//
// Supported: CP_UTF8, and the Windows code pages 874, 932, 936, 949, 950,
// 1250 to 1257 (CP_ACP, CP_THREAD_ACP and CP_OEMCP stand for the ANSI code
// page set by kestrova::set_ansi_code_page, 1252 unless changed). Any other
// code page fails with ERROR_INVALID_PARAMETER.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_SYMBOL 42
#define CP_UTF7 65000
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_COMPOSITE 0x00000002
#define MB_USEGLYPHCHARS 0x00000004
#define MB_ERR_INVALID_CHARS 0x00000008

#define WC_COMPOSITECHECK 0x00000200
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_NO_BEST_FIT_CHARS 0x00000400

#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

// Bytes to UTF-16. cbMultiByte -1 converts up to and including the NUL.
// cchWideChar 0 returns the size needed. Returns the number of WCHARs
// written (or needed), 0 on failure with the reason in GetLastError:
// ERROR_INVALID_PARAMETER, ERROR_INSUFFICIENT_BUFFER, or, with
// MB_ERR_INVALID_CHARS, ERROR_NO_UNICODE_TRANSLATION. Without that flag an
// undecodable byte becomes U+FFFD.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte, LPWSTR lpWideCharStr,
                        int cchWideChar);

// UTF-16 to bytes. cchWideChar -1 converts up to and including the NUL.
// cbMultiByte 0 returns the size needed. A character the code page lacks
// becomes lpDefaultChar's first character ('?' when null) and sets
// *lpUsedDefaultChar; for CP_UTF8 both must be null (else
// ERROR_INVALID_PARAMETER) and a lone surrogate becomes U+FFFD.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar, LPSTR lpMultiByteStr,
                        int cbMultiByte, LPCSTR lpDefaultChar, LPBOOL lpUsedDefaultChar);

UINT GetACP();
UINT GetOEMCP();

// Lead bytes of the double-byte code pages (932: 0x81-0x9F and 0xE0-0xFC;
// 936, 949, 950: 0x81-0xFE); never a lead byte in a single-byte code page.
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
BOOL IsDBCSLeadByte(BYTE TestChar);

// Next and previous character of an ANSI string, stepping over double-byte
// characters of the ANSI code page. CharNextA stays on the terminating NUL.
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);

namespace kestrova {

// Sets the ANSI code page (CP_ACP). Returns FALSE, leaving it unchanged,
// for a code page this layer does not support.
BOOL set_ansi_code_page(UINT code_page);

// Whether MultiByteToWideChar/WideCharToMultiByte accept this code page.
bool is_supported_code_page(UINT code_page);

// Strict conversions between the ANSI code page and UTF-8: nullopt when any
// byte does not decode (ANSI side) or is not valid UTF-8 / has no character
// in the code page (UTF-8 side).
std::optional<std::string> try_ansi_to_utf8(std::string_view ansi);
std::optional<std::string> try_utf8_to_ansi(std::string_view utf8);

// File-name conversions: the whole text converted when it converts
// strictly, otherwise the bytes unchanged. Never fails.
std::string ansi_to_utf8(std::string_view ansi);
std::string utf8_to_ansi(std::string_view utf8);

}  // namespace kestrova
