/*
 * Creates and throws the framework's exceptions and turns their causes into readable text. An
 * errno value is first mapped to a Win32 error, and a Win32 error is mapped through one table to a
 * CFileException cause; the exception then carries both numbers and the file name to the catcher.
 * GetErrorMessage later goes from the cause to a fixed sentence, puts the name in front and copies
 * the result into the caller's buffer. Exceptions travel as pointers and are ended with Delete(),
 * which spares the one that lives in static storage.
 */
#include "platform/base/exceptions.h"

#include <cstring>

#include "platform/base/last_error.h"

// Pairs with the DECLARE_DYNAMIC in each class. The second argument must be the direct base from
// the class declaration, so a change of base there has to be repeated here.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

void CException::Delete() {
    // Objects built with FALSE, such as the shared out-of-memory exception, are not on the heap
    // and must survive this call. For the others the pointer is dead afterwards.
    if (m_bAutoDelete > 0) delete this;
}

// The fallback for classes without a text of their own, such as CUserException. It still clears
// the outputs, so a caller that ignores the FALSE result reads an empty string and not leftover
// bytes.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError > 0) *lpszError = '\0';
    return FALSE;
}

BOOL CException::CopyMessage(const char* text, LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) {
    // Done before the buffer check, so the help context is reset even when the call returns FALSE.
    if (pnHelpContext != nullptr) *pnHelpContext = 0;
    // Beyond rejecting a missing buffer, this keeps nMaxError - 1 below from wrapping around when
    // nMaxError is 0.
    if (lpszError == nullptr || nMaxError == 0) return FALSE;
    size_t n = std::strlen(text);
    // Leaves room for the terminator. With nMaxError 5, "Out of memory." is cut to the 4 bytes
    // "Out " plus the NUL, and the result is still TRUE.
    if (n >= nMaxError) n = nMaxError - 1;
    std::memcpy(lpszError, text, n);
    lpszError[n] = '\0';
    return TRUE;
}

BOOL CMemoryException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    // Copies a literal straight into the caller's buffer without building a CString, so describing
    // the exception needs no heap when memory has run out.
    return CopyMessage("Out of memory.", lpszError, nMaxError, pnHelpContext);
}

BOOL CNotSupportedException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    return CopyMessage("Unsupported operation was attempted.", lpszError, nMaxError, pnHelpContext);
}

namespace {

// The default branch serves genericException as well as values outside the enum, because the
// constructor stores whatever cause it is given. The result is a literal, so the caller need not
// free it.
const char* archive_cause_text(int cause) {
    switch (cause) {
    case CArchiveException::none: return "No error occurred.";
    case CArchiveException::readOnly: return "Tried to write to an archive opened for loading.";
    case CArchiveException::endOfFile: return "Reached the end of the file while reading an object.";
    case CArchiveException::writeOnly: return "Tried to read from an archive opened for storing.";
    case CArchiveException::badIndex: return "Invalid file format.";
    case CArchiveException::badClass: return "Tried to read an object of an unexpected type.";
    case CArchiveException::badSchema: return "Tried to read an object with an incompatible version.";
    default: return "An unknown error occurred while accessing the archive.";
    }
}

// The texts for fileNotFound, badPath and tooManyOpenFiles are sentence fragments meant to follow
// the file name that message_with_name puts in front. As with archives, genericException and
// unknown values take the default branch.
const char* file_cause_text(int cause) {
    switch (cause) {
    case CFileException::none: return "No error occurred.";
    case CFileException::fileNotFound: return "was not found.";
    case CFileException::badPath: return "contains an invalid path.";
    case CFileException::tooManyOpenFiles: return "could not be opened because there are too many open files.";
    case CFileException::accessDenied: return "Access was denied.";
    case CFileException::invalidFile: return "An invalid file handle was used.";
    case CFileException::removeCurrentDir: return "The current working folder cannot be removed.";
    case CFileException::directoryFull: return "There are no more directory entries.";
    case CFileException::badSeek: return "Error setting the file pointer.";
    case CFileException::hardIO: return "A hardware I/O error was reported.";
    case CFileException::sharingViolation: return "A sharing violation occurred.";
    case CFileException::lockViolation: return "A locking violation occurred.";
    case CFileException::diskFull: return "The disk is full.";
    case CFileException::endOfFile: return "An attempt was made to access beyond the end of the file.";
    default: return "An unexpected file error occurred.";
    }
}

// The copy function arrives as a pointer because CopyMessage is a protected member: this free
// function cannot name it, but the GetErrorMessage overrides that call it can.
BOOL message_with_name(const CString& name, const char* text, LPTSTR out, UINT max, UINT* help,
                       BOOL (*copy)(const char*, LPTSTR, UINT, UINT*)) {
    CString message;
    // The separator is added only along with a name: "a.dat" and diskFull give "a.dat: The disk is
    // full.", while an empty name gives the sentence alone.
    if (!name.IsEmpty()) {
        message = name;
        message += ": ";
    }
    message += text;
    // Cutting to max happens after the name has been added, so with a small buffer a long name can
    // push out the description.
    return copy(static_cast<LPCTSTR>(message), out, max, help);
}

}  // namespace

// A null name becomes an empty string, which message_with_name takes as a sign to leave out the
// prefix.
CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName != nullptr ? lpszArchiveName : "") {}

BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    return message_with_name(m_strFileName, archive_cause_text(m_cause), lpszError, nMaxError, pnHelpContext,
                             &CopyMessage);
}

// The cause and the system error are stored as given and not checked against each other; the Throw
// helpers below derive one from the other.
CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName != nullptr ? lpszArchiveName : "") {}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
    return message_with_name(m_strFileName, file_cause_text(m_cause), lpszError, nMaxError, pnHelpContext,
                             &CopyMessage);
}

namespace {

// One row of the table that OsErrorToException searches. Several errors may share a cause, so the
// mapping cannot be run backwards.
struct OsErrorCause {
    LONG error;
    int cause;
};

// Which cause each Win32 error reports as; errors not listed are generic.
constexpr OsErrorCause kOsErrorCauses[] = {
    {ERROR_SUCCESS, CFileException::none},
    {ERROR_FILE_NOT_FOUND, CFileException::fileNotFound},
    {ERROR_PATH_NOT_FOUND, CFileException::badPath},
    {ERROR_TOO_MANY_OPEN_FILES, CFileException::tooManyOpenFiles},
    {ERROR_ACCESS_DENIED, CFileException::accessDenied},
    {ERROR_INVALID_HANDLE, CFileException::fileNotFound},
    {11, CFileException::invalidFile},        // ERROR_BAD_FORMAT
    {12, CFileException::accessDenied},       // ERROR_INVALID_ACCESS
    {ERROR_INVALID_DRIVE, CFileException::badPath},
    {ERROR_CURRENT_DIRECTORY, CFileException::removeCurrentDir},
    {ERROR_NOT_SAME_DEVICE, CFileException::badPath},
    {ERROR_NO_MORE_FILES, CFileException::fileNotFound},
    {ERROR_WRITE_PROTECT, CFileException::accessDenied},
    {20, CFileException::hardIO},             // ERROR_BAD_UNIT
    {ERROR_NOT_READY, CFileException::hardIO},
    {22, CFileException::hardIO},             // ERROR_BAD_COMMAND
    {23, CFileException::hardIO},             // ERROR_CRC
    {24, CFileException::badSeek},            // ERROR_BAD_LENGTH
    {ERROR_SEEK, CFileException::badSeek},
    {26, CFileException::invalidFile},        // ERROR_NOT_DOS_DISK
    {27, CFileException::badSeek},            // ERROR_SECTOR_NOT_FOUND
    {ERROR_WRITE_FAULT, CFileException::accessDenied},
    {ERROR_READ_FAULT, CFileException::badSeek},
    {ERROR_SHARING_VIOLATION, CFileException::sharingViolation},
    {ERROR_LOCK_VIOLATION, CFileException::lockViolation},
    {34, CFileException::badPath},            // ERROR_WRONG_DISK
    {36, CFileException::tooManyOpenFiles},   // ERROR_SHARING_BUFFER_EXCEEDED
    {ERROR_HANDLE_EOF, CFileException::endOfFile},
    {ERROR_HANDLE_DISK_FULL, CFileException::diskFull},
    {52, CFileException::badPath},            // ERROR_DUP_NAME
    {ERROR_BAD_NETPATH, CFileException::badPath},
    {54, CFileException::accessDenied},       // ERROR_NETWORK_BUSY
    {55, CFileException::badPath},            // ERROR_DEV_NOT_EXIST
    {57, CFileException::hardIO},             // ERROR_ADAP_HDW_ERR
    {58, CFileException::accessDenied},       // ERROR_BAD_NET_RESP
    {59, CFileException::hardIO},             // ERROR_UNEXP_NET_ERR
    {60, CFileException::invalidFile},        // ERROR_BAD_REM_ADAP
    {62, CFileException::directoryFull},      // ERROR_NO_SPOOL_SPACE
    {64, CFileException::accessDenied},       // ERROR_NETNAME_DELETED
    {65, CFileException::accessDenied},       // ERROR_NETWORK_ACCESS_DENIED
    {66, CFileException::invalidFile},        // ERROR_BAD_DEV_TYPE
    {67, CFileException::badPath},            // ERROR_BAD_NET_NAME
    {68, CFileException::tooManyOpenFiles},   // ERROR_TOO_MANY_NAMES
    {70, CFileException::badPath},            // ERROR_SHARING_PAUSED
    {71, CFileException::accessDenied},       // ERROR_REQ_NOT_ACCEP
    {ERROR_FILE_EXISTS, CFileException::accessDenied},
    {82, CFileException::accessDenied},       // ERROR_CANNOT_MAKE
    {85, CFileException::badPath},            // ERROR_ALREADY_ASSIGNED
    {86, CFileException::accessDenied},       // ERROR_INVALID_PASSWORD
    {88, CFileException::hardIO},             // ERROR_NET_WRITE_FAULT
    {107, CFileException::fileNotFound},      // ERROR_DISK_CHANGE
    {108, CFileException::lockViolation},     // ERROR_DRIVE_LOCKED
    {111, CFileException::badPath},           // ERROR_BUFFER_OVERFLOW
    {ERROR_DISK_FULL, CFileException::diskFull},
    {113, CFileException::tooManyOpenFiles},  // ERROR_NO_MORE_SEARCH_HANDLES
    {114, CFileException::invalidFile},       // ERROR_INVALID_TARGET_HANDLE
    {117, CFileException::hardIO},            // ERROR_INVALID_CATEGORY
    {ERROR_INVALID_NAME, CFileException::badPath},
    {124, CFileException::badPath},           // ERROR_INVALID_LEVEL
    {125, CFileException::badPath},           // ERROR_NO_VOLUME_LABEL
    {131, CFileException::badSeek},           // ERROR_NEGATIVE_SEEK
    {132, CFileException::badSeek},           // ERROR_SEEK_ON_DEVICE
    {144, CFileException::badPath},           // ERROR_DIR_NOT_ROOT
    {ERROR_DIR_NOT_EMPTY, CFileException::removeCurrentDir},
    {154, CFileException::badPath},           // ERROR_LABEL_TOO_LONG
    {ERROR_BAD_PATHNAME, CFileException::badPath},
    {167, CFileException::lockViolation},     // ERROR_LOCK_FAILED
    {170, CFileException::accessDenied},      // ERROR_BUSY
    {182, CFileException::invalidFile},       // ERROR_INVALID_ORDINAL
    {ERROR_ALREADY_EXISTS, CFileException::accessDenied},
    {191, CFileException::invalidFile},       // ERROR_INVALID_EXE_SIGNATURE
    {ERROR_BAD_EXE_FORMAT, CFileException::invalidFile},
    {ERROR_FILENAME_EXCED_RANGE, CFileException::badPath},
    {208, CFileException::badPath},           // ERROR_META_EXPANSION_TOO_LONG
    {267, CFileException::badPath},           // ERROR_DIRECTORY
    {995, CFileException::hardIO},            // ERROR_OPERATION_ABORTED
    {996, CFileException::hardIO},            // ERROR_IO_INCOMPLETE
    {997, CFileException::hardIO},            // ERROR_IO_PENDING
    {999, CFileException::accessDenied},      // ERROR_SWAPERROR
};

}  // namespace

// Searches from the top and stops at the first match, so a second row for the same error would
// have no effect. ERROR_DISK_FULL gives diskFull; -1, the mark for an unknown error, has no row
// and gives genericException.
int CFileException::OsErrorToException(LONG lOsError) {
    for (const OsErrorCause& entry : kOsErrorCauses) {
        if (entry.error == lOsError) return entry.cause;
    }
    return genericException;
}

// Goes through the Win32 error rather than a table of its own, so a change to kOsErrorCauses also
// changes the causes reported for errno values.
int CFileException::ErrnoToException(int nErrno) {
    return OsErrorToException(static_cast<LONG>(kestrova::win32_error_from_errno(nErrno)));
}

void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
    // Keeps the raw error beside the cause, since the cause alone cannot tell apart errors that
    // share it.
    throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

void CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName) {
    // Converted once and used for both fields, so m_cause and m_lOsError describe the same Win32
    // error and the errno value itself is not kept.
    LONG error = static_cast<LONG>(kestrova::win32_error_from_errno(nErrno));
    throw new CFileException(OsErrorToException(error), error, lpszFileName);
}

void AfxThrowMemoryException() {
    // Lives in static storage, built on the first call, so throwing it needs no heap block for the
    // exception object. FALSE makes Delete() leave it in place, and every later throw hands out
    // the same object, so changes made to it by a catcher would persist.
    static CMemoryException s_preallocated(FALSE);
    throw &s_preallocated;
}

void AfxThrowNotSupportedException() { throw new CNotSupportedException; }

// Has no message: GetErrorMessage falls back to the base version and returns FALSE, which lets a
// catch site tell that there is nothing to show.
void AfxThrowUserException() { throw new CUserException; }

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName) {
    throw new CArchiveException(cause, lpszArchiveName);
}

// Here the caller chooses the cause, and lOsError is only recorded. Use ThrowOsError or ThrowErrno
// when the cause should follow from the error number.
void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName) {
    throw new CFileException(cause, lOsError, lpszFileName);
}
