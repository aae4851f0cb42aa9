/*
 * Implements file objects over POSIX descriptors, with the descriptor number carried in m_hFile.
 * Open turns the flag bits into access, share and disposition for open_file, and
 * m_bOpenedThroughFs records that the descriptor must go back through close_file. Reading, writing
 * and positioning obtain the number from Descriptor(), which throws when nothing is open, and turn
 * errno values into exceptions. Close and Abort share CloseDescriptor, but only Close throws on an
 * error it returns. Rename, Remove and the GetStatus that takes a name work on paths, which
 * native_path translates first.
 */
#include "platform/fs/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/base/last_error.h"
#include "platform/fs/native_file.h"
#include "platform/fs/write_fault.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

constexpr LONG kErrorNegativeSeek = 131;  // ERROR_NEGATIVE_SEEK

// Descriptor 0 turns into a null pointer and is still a valid handle, which is why the code tests
// for hFileNull and not for null.
HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd)); }

kestrova::fs::Access access_of(UINT flags) {
    switch (flags & 3) {
    case CFile::modeWrite: return kestrova::fs::Access::write;
    case CFile::modeReadWrite: return kestrova::fs::Access::read_write;
    default: return kestrova::fs::Access::read;
    }
}

kestrova::fs::Share share_of(UINT flags) {
    switch (flags & 0x70) {
    case CFile::shareDenyWrite: return kestrova::fs::Share::deny_write;
    case CFile::shareDenyRead: return kestrova::fs::Share::deny_read;
    case CFile::shareDenyNone: return kestrova::fs::Share::deny_none;
    default: return kestrova::fs::Share::exclusive;  // shareCompat and shareExclusive
    }
}

kestrova::fs::Disposition disposition_of(UINT flags) {
    // modeNoTruncate counts only together with modeCreate; alone it still means opening an
    // existing file.
    if ((flags & CFile::modeCreate) == 0) return kestrova::fs::Disposition::open_existing;
    return (flags & CFile::modeNoTruncate) != 0 ? kestrova::fs::Disposition::open_always
                                                : kestrova::fs::Disposition::create_always;
}

}  // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE), m_bOpenedThroughFs(FALSE) {}

// The object takes over the handle: the destructor closes it, with plain close() because it did
// not come from open_file.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(TRUE), m_bOpenedThroughFs(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : CFile() {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error)) {
        // The exception is a heap copy because handlers receive a pointer and the local error ends
        // with this scope. The delegated constructor has already finished, so the destructor runs
        // too, and finds no handle to close.
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CFile::~CFile() {
    // Abort and not Close, because a destructor must not throw. A handle with m_bCloseOnDelete
    // cleared is left open for its owner.
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

int CFile::Descriptor() const {
    if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    return static_cast<int>(reinterpret_cast<intptr_t>(m_hFile));
}

void CFile::ThrowErrno(int err) const { CFileException::ThrowErrno(err, m_strFileName); }

BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    // The old file is given up before the new one is tried, so a failed Open leaves the object
    // closed.
    if (m_hFile != hFileNull) Abort();
    m_strFileName = lpszFileName;
    const kestrova::fs::OpenResult r = kestrova::fs::open_file(lpszFileName != nullptr ? lpszFileName : "",
                                                                access_of(nOpenFlags), share_of(nOpenFlags),
                                                                disposition_of(nOpenFlags));
    if (r.fd < 0) {
        SetLastError(r.error);
        if (pError != nullptr) {
            pError->m_lOsError = static_cast<LONG>(r.error);
            pError->m_cause = CFileException::OsErrorToException(pError->m_lOsError);
            pError->m_strFileName = lpszFileName;
        }
        return FALSE;
    }
    m_hFile = handle_of(r.fd);
    m_bCloseOnDelete = TRUE;
    m_bOpenedThroughFs = TRUE;
    return TRUE;
}

UINT CFile::Read(void* lpBuf, UINT nCount) {
    const int fd = Descriptor();
    char* out = static_cast<char*>(lpBuf);
    UINT done = 0;
    // One read() may return less than asked, so the loop goes on until the count is met or the
    // file ends. With 6 bytes left and 10 asked for, the first call gives 6, the next 0, and the
    // result is 6.
    while (done < nCount) {
        const ssize_t n = ::read(fd, out + done, nCount - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (n == 0) break;
        done += static_cast<UINT>(n);
    }
    return done;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
    const int fd = Descriptor();
    const char* in = static_cast<const char*>(lpBuf);
    UINT done = 0;
    while (done < nCount) {
        const ssize_t n = ::write(fd, in + done, nCount - done);
        if (n < 0) {
            // A signal that arrives before anything was written is no failure; the same part is
            // tried again.
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        // A write that takes nothing means the disk is full.
        if (n == 0) AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
        done += static_cast<UINT>(n);
    }
}

LONG CFile::Seek(LONG lOff, UINT nFrom) {
    const int fd = Descriptor();
    // Any origin other than current or end counts from the beginning.
    const int whence = nFrom == current ? SEEK_CUR : nFrom == end ? SEEK_END : SEEK_SET;
    const off_t pos = ::lseek(fd, lOff, whence);
    if (pos < 0) {
        // whence is one of three valid values here, so EINVAL points to the offset: seeking -10
        // from position 4 would land before the start. It gets its own Windows code instead of the
        // general errno mapping.
        if (errno == EINVAL) CFileException::ThrowOsError(kErrorNegativeSeek, m_strFileName);
        ThrowErrno(errno);
    }
    return static_cast<LONG>(pos);
}

DWORD CFile::GetLength() const {
    struct stat st;
    if (::fstat(Descriptor(), &st) != 0) ThrowErrno(errno);
    return static_cast<DWORD>(st.st_size);
}

void CFile::SetLength(DWORD dwNewLen) {
    // ftruncate can also lengthen the file, with zero bytes, and it leaves the file position where
    // it was.
    if (::ftruncate(Descriptor(), static_cast<off_t>(dwNewLen)) != 0) ThrowErrno(errno);
}

DWORD CFile::GetPosition() const {
    // A seek by zero from the current place reports the position without moving it.
    const off_t pos = ::lseek(Descriptor(), 0, SEEK_CUR);
    if (pos < 0) ThrowErrno(errno);
    return static_cast<DWORD>(pos);
}

void CFile::Flush() {
    if (m_hFile == hFileNull) return;
    // EINVAL and EROFS mean that the descriptor does not support syncing, a pipe for example, so
    // there is nothing to report. With no file open, Flush returns quietly where the other calls
    // throw.
    if (::fsync(Descriptor()) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(errno);
}

int CFile::CloseDescriptor() {
    if (m_hFile == hFileNull) return 0;
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(m_hFile));
    // Cleared before the close, so that no later call can close the same number again after the
    // system has given it to another file.
    m_hFile = hFileNull;
    int err = 0;
    if (m_bOpenedThroughFs) {
        kestrova::fs::close_file(fd);
    } else if (::close(fd) != 0) {
        err = errno;
    }
    m_bOpenedThroughFs = FALSE;
    m_bCloseOnDelete = FALSE;
    return err;
}

void CFile::Close() {
    const int err = CloseDescriptor();
    // On Linux an interrupted close() has already released the descriptor, so EINTR is neither
    // retried nor reported.
    if (err != 0 && err != EINTR) ThrowErrno(err);
}

void CFile::Abort() { CloseDescriptor(); }

CString CFile::GetFileName() const {
    const CString& path = m_strFileName;
    // Starting at -1 makes Mid(0) return the whole name when there is no separator. In "C:a.txt"
    // the colon at index 1 is the last one, which gives "a.txt".
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i) {
        const char c = path.GetAt(i);
        if (c == '\\' || c == '/' || c == ':') cut = i;
    }
    return path.Mid(cut + 1);
}

CString CFile::GetFileTitle() const {
    CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    // Only the last extension goes: "a.tar.gz" becomes "a.tar".
    return dot >= 0 ? name.Left(dot) : name;
}

namespace {

BOOL status_from_stat(const struct stat& st, const CString& name, CFileStatus& rStatus) {
    rStatus = CFileStatus();
    rStatus.m_ctime = CTime(st.st_ctime);
    rStatus.m_mtime = CTime(st.st_mtime);
    rStatus.m_atime = CTime(st.st_atime);
    // Capped because LONG is a signed 32-bit type: a file of 3 GiB reports 2147483647 and not a
    // negative size.
    rStatus.m_size = st.st_size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(st.st_size);
    BYTE attr = 0;
    if (S_ISDIR(st.st_mode)) attr |= CFile::directory;
    if ((st.st_mode & S_IWUSR) == 0) attr |= CFile::readOnly;
    const CString title = name.Mid(name.ReverseFind('\\') + 1);
    // Follows the Unix custom that a leading dot hides a name; "." and ".." are folder references
    // and are left out.
    if (title.GetLength() > 0 && title.GetAt(0) == '.' && title != "." && title != "..") attr |= CFile::hidden;
    rStatus.m_attribute = attr;
    // snprintf cuts a name that is too long for the field and still terminates it.
    std::snprintf(rStatus.m_szFullName, sizeof(rStatus.m_szFullName), "%s", name.GetString());
    return TRUE;
}

}  // namespace

BOOL CFile::GetStatus(CFileStatus& rStatus) const {
    struct stat st;
    // Tests the handle itself instead of calling Descriptor(), so that a closed file gives FALSE
    // and not an exception.
    if (m_hFile == hFileNull || ::fstat(static_cast<int>(reinterpret_cast<intptr_t>(m_hFile)), &st) != 0) {
        return FALSE;
    }
    return status_from_stat(st, m_strFileName, rStatus);
}

BOOL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus) {
    const std::string native = kestrova::fs::native_path(lpszFileName != nullptr ? lpszFileName : "", true);
    struct stat st;
    // stat follows links, so a link reports the size, times and attributes of its target.
    if (native.empty() || ::stat(native.c_str(), &st) != 0) return FALSE;
    return status_from_stat(st, lpszFileName, rStatus);
}

void CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName) {
    const std::string from = kestrova::fs::native_path(lpszOldName != nullptr ? lpszOldName : "", true);
    const std::string to = kestrova::fs::native_path(lpszNewName != nullptr ? lpszNewName : "", true);
    if (from.empty() || to.empty()) CFileException::ThrowOsError(ERROR_PATH_NOT_FOUND, lpszOldName);
    struct stat st;
    // Windows refuses to rename over an existing file.
    if (::lstat(to.c_str(), &st) == 0) CFileException::ThrowOsError(ERROR_ALREADY_EXISTS, lpszOldName);
    // Asked before rename(), so a fault found here leaves both names as they were.
    if (const int fault = kestrova::fs::write_fault_for(to)) CFileException::ThrowErrno(fault, lpszOldName);
    if (::rename(from.c_str(), to.c_str()) != 0) CFileException::ThrowErrno(errno, lpszOldName);
}

void CFile::Remove(LPCTSTR lpszFileName) {
    const std::string native = kestrova::fs::native_path(lpszFileName != nullptr ? lpszFileName : "", true);
    if (native.empty()) CFileException::ThrowOsError(ERROR_PATH_NOT_FOUND, lpszFileName);
    struct stat st;
    // lstat looks at the name itself, so a link to a folder passes the folder test below and
    // unlink removes the link, not the folder.
    if (::lstat(native.c_str(), &st) != 0) CFileException::ThrowErrno(errno, lpszFileName);
    // DeleteFile does not remove folders.
    if (S_ISDIR(st.st_mode)) CFileException::ThrowOsError(ERROR_ACCESS_DENIED, lpszFileName);
    if (::unlink(native.c_str()) != 0) CFileException::ThrowErrno(errno, lpszFileName);
}
