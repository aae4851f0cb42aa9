#pragma once
// CFile: a binary file named by a Windows path, opened with the framework's
// mode and share flags. Failures throw CFileException (Open without a
// CFileException* only returns FALSE). CMemFile and CStdioFile come with this
// header, as they do in the framework.
#include "platform/base/cstring.h"
#include "platform/base/ctime.h"
#include "platform/base/exceptions.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

struct CFileStatus {
    CTime m_ctime;     // creation (here: last status change)
    CTime m_mtime;     // last write
    CTime m_atime;     // last access
    LONG m_size = 0;   // in bytes; files of this program stay below 2 GB
    BYTE m_attribute = 0;  // CFile::Attribute bits
    BYTE m_padding = 0;
    char m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,  // taken as exclusive, as the framework does
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,    // CStdioFile only
        typeBinary = 0x8000,  // CStdioFile only
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static const HANDLE hFileNull;

    CFile();
    // Takes a descriptor that is already open (closed with the object).
    explicit CFile(HANDLE hFile);
    // Opens or throws the CFileException of the failure.
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // FALSE on failure, with the cause, Win32 error and name in *pError when
    // given; GetLastError tells the Win32 error too.
    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    // Fewer bytes than asked only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    // The new position from the start.
    virtual LONG Seek(LONG lOff, UINT nFrom);
    void SeekToBegin() { Seek(0, begin); }
    DWORD SeekToEnd() { return static_cast<DWORD>(Seek(0, end)); }
    virtual DWORD GetLength() const;
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetPosition() const;
    virtual void Flush();
    virtual void Close();
    // Close that never throws, for cleaning up after an error.
    virtual void Abort();

    // The last component of the path ("b.txt" of "C:\a\b.txt").
    virtual CString GetFileName() const;
    // The file name without its extension.
    virtual CString GetFileTitle() const;
    // The path as it was given to Open.
    virtual CString GetFilePath() const { return m_strFileName; }
    virtual void SetFilePath(LPCTSTR lpszNewName) { m_strFileName = lpszNewName; }

    BOOL GetStatus(CFileStatus& rStatus) const;
    static BOOL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
    // Both throw CFileException on failure.
    static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void Remove(LPCTSTR lpszFileName);

    HANDLE m_hFile;

protected:
    int Descriptor() const;
    [[noreturn]] void ThrowErrno(int err) const;
    // Closes the descriptor; the error of close(2), 0 when none.
    int CloseDescriptor();

    BOOL m_bCloseOnDelete;
    BOOL m_bOpenedThroughFs;  // its share locks are released through the fs layer
    CString m_strFileName;
};

#include "platform/fs/mem_file.h"
#include "platform/fs/stdio_file.h"
