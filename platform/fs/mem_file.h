#pragma once
// CMemFile: a CFile over a block of memory that grows as it is written.
#include "platform/fs/file.h"

class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    // An empty file whose memory grows in steps of nGrowBytes.
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Over the caller's buffer, as Attach does.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    // With nGrowBytes 0 the caller's buffer is the whole file: its bytes are
    // the content, it is never reallocated, and writing past its end throws
    // CMemoryException. Otherwise the file starts empty, the buffer becomes
    // the file's (allocated with malloc) and grows in steps of nGrowBytes.
    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Hands the memory (malloc'ed when the file allocated it) to the caller
    // and leaves the file empty.
    BYTE* Detach();

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetLength() const override { return m_nFileSize; }
    void SetLength(DWORD dwNewLen) override;
    DWORD GetPosition() const override { return m_nPosition; }
    void Flush() override {}
    void Close() override;
    void Abort() override { Close(); }

    // The capacity of the memory block now held.
    UINT GetBufferSize() const { return m_nBufferSize; }

protected:
    // Makes room for dwNewLen bytes; throws CMemoryException when it cannot.
    void GrowFile(DWORD dwNewLen);
    void FreeBuffer();

    UINT m_nGrowBytes;
    DWORD m_nPosition = 0;
    DWORD m_nBufferSize = 0;
    DWORD m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;  // the memory is ours to free
};
