/*
 * Supplies the Win32 vocabulary of integer types, handles, result codes, colours and small
 * structs, so that code written against those names builds without the Windows headers. It holds
 * only types and macros, with no functions and no state. The packing macros and their unpacking
 * partners agree on one layout: the first argument goes to the lowest bits. The macros are plain
 * text substitution, so an argument with side effects can run more than once.
 */
#pragma once
// The fixed-width Windows types and the handful of macros every layer speaks.
// Widths are those of the 32-bit program whose files we read: DWORD and LONG
// are always 32 bits here, never `long`.
#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using SHORT = int16_t;
using USHORT = uint16_t;
using INT = int32_t;
using UINT = uint32_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using FLOAT = float;
using DOUBLE = double;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using DWORDLONG = uint64_t;
using INT_PTR = intptr_t;
using UINT_PTR = uintptr_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using HRESULT = int32_t;
using COLORREF = uint32_t;
using ATOM = uint16_t;
using LCID = uint32_t;
using LANGID = uint16_t;

using LPSTR = char*;
using LPCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPTSTR = char*;
using LPCTSTR = const char*;
using TCHAR = char;
using LPVOID = void*;
using LPCVOID = const void*;
using PVOID = void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;
using LPWORD = WORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using LPINT = int*;
using LPUINT = UINT*;
using PUINT = UINT*;

using HANDLE = void*;
using HINSTANCE = struct HINSTANCE__*;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using FARPROC = intptr_t (*)();

#ifndef TRUE
// The guard tests TRUE alone, so a header that defines TRUE earlier must bring FALSE as well.
#define TRUE 1
#define FALSE 0
#endif
#ifndef NULL
// <cstddef> above already defines NULL, so this is only a fallback.
#define NULL nullptr
#endif
// All bits set, and therefore not null: a test against nullptr does not catch this value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))
// Counts the terminating zero, so a path of this limit has at most 259 characters.
#define MAX_PATH 260
#define INFINITE 0xFFFFFFFFu

#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
// The mask drops whatever sign extension put above bit 31: HIWORD(0x12345678) is 0x1234 and LOWORD
// gives 0x5678.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
// Low byte first: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// Low word first: MAKELONG(0x5678, 0x1234) is 0x12345678. The high word is widened to DWORD before
// the shift, so a set top bit does not overflow a signed int.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))

// COM results.
#define S_OK (static_cast<HRESULT>(0))
// A success code too: SUCCEEDED(S_FALSE) is true, so code that needs S_OK itself must compare with
// it.
#define S_FALSE (static_cast<HRESULT>(1))
// Failure is the top bit, which makes the signed 32-bit value negative; the cast keeps the test
// right for an unsigned argument.
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define E_NOTIMPL (static_cast<HRESULT>(0x80004001u))
#define E_NOINTERFACE (static_cast<HRESULT>(0x80004002u))
#define E_POINTER (static_cast<HRESULT>(0x80004003u))
#define E_FAIL (static_cast<HRESULT>(0x80004005u))
#define E_UNEXPECTED (static_cast<HRESULT>(0x8000FFFFu))
#define E_OUTOFMEMORY (static_cast<HRESULT>(0x8007000Eu))
#define E_INVALIDARG (static_cast<HRESULT>(0x80070057u))
#define E_ACCESSDENIED (static_cast<HRESULT>(0x80070005u))
#define FACILITY_WIN32 7
// Zero and values that are already negative pass through unchanged; a positive code gets the
// failure bit and the Win32 facility. ERROR_ACCESS_DENIED (5) becomes 0x80070005, the same as
// E_ACCESSDENIED. The argument is evaluated twice.
#define HRESULT_FROM_WIN32(x) \
    (static_cast<HRESULT>(x) <= 0 ? static_cast<HRESULT>(x) \
                                  : static_cast<HRESULT>((static_cast<DWORD>(x) & 0x0000FFFFu) | (FACILITY_WIN32 << 16) | 0x80000000u))
#define MAKE_HRESULT(sev, fac, code) \
    (static_cast<HRESULT>((static_cast<DWORD>(sev) << 31) | (static_cast<DWORD>(fac) << 16) | static_cast<DWORD>(code)))
#define HRESULT_CODE(hr) ((hr) & 0xFFFF)
// The mask also removes the copies of the sign bit that the shift brings in: 0x80070005 gives
// 0x8007, then 7.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)

// Colours.
#define RGB(r, g, b) \
    (static_cast<COLORREF>(static_cast<BYTE>(r) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
// Red lies in the lowest byte: RGB(1, 2, 3) is 0x00030201, so GetRValue gives 1.
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE(static_cast<WORD>(c) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))
// A nonzero top byte tells this form from a plain RGB value, whose top byte is 0.
#define PALETTERGB(r, g, b) (0x02000000u | RGB(r, g, b))
// The index is cut to 16 bits, so it cannot run into the tag in the top byte.
#define PALETTEINDEX(i) (static_cast<COLORREF>(0x01000000u | static_cast<DWORD>(static_cast<WORD>(i))))

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
// By Win32 convention right and bottom lie just outside the rectangle: the width is right - left,
// and equal edges mean it is empty.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPPOINT = POINT*;
using LPSIZE = SIZE*;
using LPRECT = RECT*;
using LPCRECT = const RECT*;
// Signed 16-bit coordinates, so positions left of or above the origin stay negative.
struct POINTS {
    SHORT x;
    SHORT y;
};

// A count of 100-nanosecond steps since 1601 in two halves. The struct is aligned to 4 bytes only,
// so join the halves through ULARGE_INTEGER rather than casting its address to a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
// Months run from 1 to 12, while wDayOfWeek counts from 0 for Sunday.
struct SYSTEMTIME {
    WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// The fields add up to 16 bytes without padding. The first three are integers in the machine's
// byte order, so a raw copy depends on that order, while Data4 is plain bytes.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
using CLSID = GUID;
using IID = GUID;
using REFGUID = const GUID&;
using REFCLSID = const GUID&;
using REFIID = const GUID&;

// The halves overlay QuadPart and match it only on a little-endian machine: 0x100000002 there
// shows LowPart 2 and HighPart 1. HighPart carries the sign.
union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
// As above without a sign, so HighPart's top bit counts as magnitude.
union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};

// Win32 error codes the layer reports through GetLastError.
#define ERROR_SUCCESS 0L
#define NO_ERROR 0L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_NOT_READY 21L
#define ERROR_SEEK 25L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_HANDLE_EOF 38L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_BAD_NETPATH 53L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_KEY_DELETED 1018L
#define ERROR_TIMEOUT 1460L
// The result a wait function returns when its time runs out; a different number from
// ERROR_TIMEOUT, so the two cannot stand in for each other.
#define WAIT_TIMEOUT 258L

// Security attributes are accepted and ignored: files and registry keys here
// belong to the one user who runs the program.
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using PFILETIME = FILETIME*;
using LPFILETIME = FILETIME*;

// Window-system errors and the palette entry shared by the window system and
// the drawing layer (the system palette holds 256 of them).
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_INVALID_MENU_HANDLE 1401L
#define ERROR_INVALID_CURSOR_HANDLE 1402L
#define ERROR_INVALID_HOOK_HANDLE 1404L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_CLASS_HAS_WINDOWS 1412L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_NON_MDICHILD_WINDOW 1445L
// Red comes first in memory, the same order as the bytes of an RGB value on a little-endian
// machine.
struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
using LPPALETTEENTRY = PALETTEENTRY*;

// Waits and kernel objects.
#define ERROR_NOT_OWNER 288L
#define ERROR_TOO_MANY_POSTS 298L
using LPHANDLE = HANDLE*;
// Windows are owned by the window layer; the type is shared by every caller
// that passes an owner window.
using HWND = struct HWND__*;

// Files and disks.
#define ERROR_DIRECTORY 267L
using PULARGE_INTEGER = ULARGE_INTEGER*;

// An opaque place in a framework list or map; BEFORE_START_POSITION starts
// a map walk.
struct POSITION_tag;
using POSITION = POSITION_tag*;
// Must differ from nullptr, which in the framework marks the end of a walk.
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<intptr_t>(-1)))
