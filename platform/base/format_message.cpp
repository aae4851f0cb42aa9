/*
 * Supplies FormatMessageA with texts from built-in tables, together with the LocalAlloc and
 * LocalFree pair that manages the blocks it can hand out. The upper half of the message id decides
 * which table is searched, and plain Win32 codes missing from the tables fall back to the C
 * library's errno text. The found text goes either into the caller's buffer or into a new block
 * that the caller must release with LocalFree. On failure FormatMessageA returns 0 and sets the
 * last error.
 */
#include "platform/base/format_message.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/code_page.h"
#include "platform/base/last_error.h"

namespace {

// What code holds differs by table: a plain Win32 code in kWin32, just the low 16 bits in
// kStorage, and the full 32-bit value in kCom. A new row must use the form of its table or the
// search will miss it.
struct Text {
    DWORD code;
    const char* text;
};

// The Win32 codes the file, registry and resource layers set.
constexpr Text kWin32[] = {
    {ERROR_SUCCESS, "The operation completed."},
    {ERROR_INVALID_FUNCTION, "The operation is not supported here."},
    {ERROR_FILE_NOT_FOUND, "The file cannot be found."},
    {ERROR_PATH_NOT_FOUND, "The folder cannot be found."},
    {ERROR_TOO_MANY_OPEN_FILES, "Too many files are open."},
    {ERROR_ACCESS_DENIED, "Access is refused."},
    {ERROR_INVALID_HANDLE, "The handle is not valid."},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory for this operation."},
    {ERROR_INVALID_DRIVE, "The drive cannot be found."},
    {ERROR_CURRENT_DIRECTORY, "The current folder cannot be removed."},
    {ERROR_NOT_SAME_DEVICE, "The file cannot be moved to another disk."},
    {ERROR_NO_MORE_FILES, "There are no more files."},
    {ERROR_WRITE_PROTECT, "The disk is write-protected."},
    {ERROR_NOT_READY, "The device is not ready."},
    {ERROR_SEEK, "The position cannot be reached in the file."},
    {ERROR_WRITE_FAULT, "The device cannot be written to."},
    {ERROR_READ_FAULT, "The device cannot be read from."},
    {ERROR_SHARING_VIOLATION, "The file is in use by another program."},
    {ERROR_LOCK_VIOLATION, "Part of the file is locked by another program."},
    {ERROR_HANDLE_EOF, "The end of the file has been reached."},
    {ERROR_HANDLE_DISK_FULL, "The disk is full."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_BAD_NETPATH, "The network path cannot be found."},
    {ERROR_FILE_EXISTS, "The file exists already."},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid."},
    {ERROR_DISK_FULL, "There is not enough room on the disk."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area given is too small."},
    {ERROR_INVALID_NAME, "The file name, folder name or volume label is not valid."},
    {ERROR_MOD_NOT_FOUND, "The module cannot be found."},
    {ERROR_PROC_NOT_FOUND, "The procedure cannot be found."},
    {ERROR_DIR_NOT_EMPTY, "The folder is not empty."},
    {ERROR_BAD_PATHNAME, "The path is not valid."},
    {ERROR_ALREADY_EXISTS, "The file cannot be created: it exists already."},
    {ERROR_FILENAME_EXCED_RANGE, "The file name is too long."},
    {ERROR_BAD_EXE_FORMAT, "The file is not a valid module."},
    {ERROR_MORE_DATA, "More data is available."},
    {ERROR_NO_MORE_ITEMS, "There are no more items."},
    {ERROR_DIRECTORY, "The folder name is not valid."},
    {ERROR_BADDB, "The settings database is damaged."},
    {ERROR_BADKEY, "The settings key is not valid."},
    {ERROR_CANTOPEN, "The settings key cannot be opened."},
    {ERROR_CANTREAD, "The settings key cannot be read."},
    {ERROR_CANTWRITE, "The settings key cannot be written."},
    {ERROR_KEY_DELETED, "The settings key has been deleted."},
    {ERROR_NO_UNICODE_TRANSLATION, "A character has no equivalent in the code page."},
    {ERROR_RESOURCE_DATA_NOT_FOUND, "The file holds no resources."},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, "The resource type cannot be found in the file."},
    {ERROR_RESOURCE_NAME_NOT_FOUND, "The resource cannot be found in the file."},
    {ERROR_TIMEOUT, "The operation did not finish in time."},
};

// The compound-file codes (0x8003xxxx) the storage layer returns.
constexpr Text kStorage[] = {
    {0x0001, "The storage operation is not valid."},
    {0x0002, "The compound file cannot be found."},
    {0x0003, "The path of the compound file cannot be found."},
    {0x0004, "Too many files are open."},
    {0x0005, "Access to the compound file is refused."},
    {0x0006, "The storage handle is not valid."},
    {0x0008, "There is not enough memory for the storage operation."},
    {0x0009, "A pointer given to the storage is not valid."},
    {0x0012, "There are no more storage elements."},
    {0x0013, "The disk is write-protected."},
    {0x0019, "The position cannot be reached in the compound file."},
    {0x001D, "The compound file cannot be written."},
    {0x001E, "The compound file cannot be read."},
    {0x0020, "The compound file is in use by another program."},
    {0x0021, "Part of the compound file is locked by another program."},
    {0x0050, "The compound file exists already."},
    {0x0057, "A parameter of the storage operation is not valid."},
    {0x0070, "There is not enough room on the disk for the compound file."},
    {0x00FA, "The storage operation ended abnormally."},
    {0x00FB, "The compound file's header is not valid."},
    {0x00FC, "The name of the storage element is not valid."},
    {0x00FD, "An unexpected storage error occurred."},
    {0x00FE, "The storage operation is not available."},
    {0x00FF, "A flag of the storage operation is not valid."},
    {0x0100, "The storage element is in use."},
    {0x0101, "The storage element has been changed since it was opened."},
    {0x0102, "The storage element has been reverted."},
    {0x0103, "The compound file cannot be saved."},
    {0x0104, "The compound file is in an old format."},
    {0x0105, "The compound file needs a newer storage layer."},
    {0x0106, "The storage needs sharing."},
    {0x0107, "The storage is not held in a file."},
    {0x0108, "The storage is still in use elsewhere."},
    {0x0109, "The compound file is damaged."},
    {0x0111, "The compound file is too large."},
};

// The COM and video codes (full HRESULTs) the COM-style player returns.
constexpr Text kCom[] = {
    {0x80004001u, "The operation is not implemented."},
    {0x80004002u, "The object does not offer the interface asked for."},
    {0x80004003u, "A pointer given is not valid."},
    {0x80004005u, "The operation failed."},
    {0x8000FFFFu, "The operation failed unexpectedly."},
    {0x80040110u, "The class cannot be part of another object."},
    {0x80040154u, "The class is not registered."},
    {0x800401F0u, "COM has not been initialised on this thread."},
    {0x80040209u, "No film has been opened in the player."},
    {0x80040227u, "The player cannot do this in its current state."},
    {0x8004022Fu, "The file format of the film is not supported."},
};

// Returns a pointer to a literal, or null when the code has no row; with duplicate rows the first
// would win.
const char* find(const Text* table, size_t n, DWORD code) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].text;
    return nullptr;
}

// The errno values whose Win32 code this is: their C library text.
std::string errno_text(DWORD code) {
    for (int e = 1; e < 134; ++e) {
        // Several errno values can map to one Win32 code, and the lowest of them supplies the
        // text. ERROR_INVALID_FUNCTION is skipped on every pass, so it gets no errno text.
        if (kestrova::win32_error_from_errno(e) != code || code == ERROR_INVALID_FUNCTION) continue;
        // The text is copied into the returned string at once, because strerror may reuse its
        // buffer on a later call.
        return std::strerror(e);
    }
    return {};
}

// Found texts end in a line break, and an empty string means there is no message. For example,
// 0x80030005 gives "Access to the compound file is refused.", while 0x80070005 is reduced to 5 and
// gives "Access is refused."
std::string system_text(DWORD id) {
    DWORD code = id;
    if ((id >> 16) == 0x8003u) {
        const char* t = find(kStorage, std::size(kStorage), id & 0xFFFFu);
        // An unknown storage code ends here with an empty string and does not go on to the other
        // tables.
        return t ? std::string(t) + "\r\n" : std::string();
    }
    // Compares the whole id and must come before the range test below, which would otherwise
    // reject codes such as 0x80004005.
    if (const char* t = find(kCom, std::size(kCom), id)) return std::string(t) + "\r\n";
    if ((id >> 16) == 0x8007u) code = id & 0xFFFFu;  // a Win32 code as an HRESULT
    else if (id > 0xFFFFu) return {};
    if (const char* t = find(kWin32, std::size(kWin32), code)) return std::string(t) + "\r\n";
    std::string e = errno_text(code);
    // Adds the full stop and line break that the table texts end with, but leaves an empty string
    // empty so that the caller still sees a failed lookup.
    return e.empty() ? e : e + ".\r\n";
}

}  // namespace

// The source, language and argument parameters are unnamed and ignored, so texts come in one form
// with no inserts filled in. The result counts characters without the terminating NUL.
DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD message_id, DWORD, LPSTR buffer, DWORD size, va_list*) {
    // The buffer is needed in allocate mode too, since the address of the new block is stored
    // through it.
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string text = system_text(message_id);
    if (text.empty()) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        // In allocate mode size is a minimum, not a limit. "Access is refused." with its line
        // break has 20 characters, so size 0 allocates 21 bytes and size 100 allocates 100.
        const size_t room = std::max<size_t>(text.size() + 1, size);
        auto* block = static_cast<char*>(LocalAlloc(LPTR, room));
        if (!block) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // In this mode buffer really points to an LPSTR, which receives the block; ownership
        // passes to the caller.
        std::memcpy(block, text.c_str(), text.size() + 1);
        *reinterpret_cast<LPSTR*>(buffer) = block;
        return static_cast<DWORD>(text.size());
    }
    // The text is never cut: 20 characters need a size of at least 21, and with less the buffer
    // stays untouched.
    if (text.size() + 1 > size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
    // Asking for at least one byte makes a null result mean failure even for a request of 0, where
    // malloc itself may return null.
    void* p = std::malloc(bytes ? bytes : 1);
    // LMEM_ZEROINIT is the only flag acted on; without it the contents are undefined. The returned
    // handle is the pointer itself, so FormatMessageA can write to it directly.
    if (p && (flags & LMEM_ZEROINIT)) std::memset(p, 0, bytes ? bytes : 1);
    return p;
}

HLOCAL LocalFree(HLOCAL memory) {
    // Must be given a pointer from LocalAlloc or null, for which free does nothing. The null
    // result is the Win32 sign of success.
    std::free(memory);
    return nullptr;
}
