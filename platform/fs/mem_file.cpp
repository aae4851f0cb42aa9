/*
 * Keeps a file's content in one memory block described by a position, a file size and a capacity.
 * Write and SetLength have GrowFile secure the capacity before they change any content, while Read
 * stops at the file size. The grow step and the auto-delete flag together decide whether the block
 * may be reallocated and who frees it.
 */
#include "platform/fs/mem_file.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile() { FreeBuffer(); }

void CMemFile::FreeBuffer() {
    if (m_lpBuffer != nullptr && m_bAutoDelete) std::free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) {
    FreeBuffer();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = lpBuffer != nullptr ? nBufferSize : 0;
    m_nGrowBytes = nGrowBytes;
    m_nFileSize = nGrowBytes == 0 ? m_nBufferSize : 0;
    m_bAutoDelete = nGrowBytes != 0;
}

// Ownership leaves with the pointer. A file that had a fixed buffer gets a grow step of 1024, so
// it can be written again; with step 0 the next write would throw.
BYTE* CMemFile::Detach() {
    BYTE* p = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nBufferSize = m_nFileSize = m_nPosition = 0;
    m_bAutoDelete = TRUE;
    if (m_nGrowBytes == 0) m_nGrowBytes = 1024;
    return p;
}

// Never shrinks the block. A throw leaves the old block and its content in place, since a failed
// realloc does not free it.
void CMemFile::GrowFile(DWORD dwNewLen) {
    if (dwNewLen <= m_nBufferSize) return;
    if (m_nGrowBytes == 0 || !m_bAutoDelete) AfxThrowMemoryException();
    // Whole steps of the grow size, as the framework grows.
    const uint64_t steps = (static_cast<uint64_t>(dwNewLen) + m_nGrowBytes - 1) / m_nGrowBytes;
    // For 1025 bytes in steps of 1024, steps is 2 and size is 2048. The 64-bit sum cannot wrap
    // near the 4 GB limit.
    const uint64_t size = steps * m_nGrowBytes;
    if (size > 0xFFFFFFFFu) AfxThrowMemoryException();
    BYTE* p = static_cast<BYTE*>(std::realloc(m_lpBuffer, static_cast<size_t>(size)));
    if (p == nullptr) AfxThrowMemoryException();
    m_lpBuffer = p;
    m_nBufferSize = static_cast<DWORD>(size);
}

UINT CMemFile::Read(void* lpBuf, UINT nCount) {
    if (m_nPosition >= m_nFileSize || nCount == 0) return 0;
    // The subtraction cannot wrap, because the position was just shown to be below the file size.
    const DWORD n = nCount < m_nFileSize - m_nPosition ? nCount : m_nFileSize - m_nPosition;
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount) {
    if (nCount == 0) return;
    const uint64_t end = static_cast<uint64_t>(m_nPosition) + nCount;
    if (end > 0xFFFFFFFFu) AfxThrowMemoryException();
    GrowFile(static_cast<DWORD>(end));
    // A position past the end after a seek leaves a gap that reads as zeros.
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition = static_cast<DWORD>(end);
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

LONG CMemFile::Seek(LONG lOff, UINT nFrom) {
    // An origin other than current or end counts from the start. Positions past the end are
    // allowed, up to the largest value the LONG result can hold.
    int64_t base = nFrom == current ? m_nPosition : nFrom == end ? m_nFileSize : 0;
    const int64_t pos = base + lOff;
    if (pos < 0 || pos > 0x7FFFFFFF) AfxThrowFileException(CFileException::badSeek, 131);  // ERROR_NEGATIVE_SEEK
    m_nPosition = static_cast<DWORD>(pos);
    return static_cast<LONG>(pos);
}

// Shortening keeps the capacity and pulls the position back to the new end; lengthening fills the
// new part with zeros.
void CMemFile::SetLength(DWORD dwNewLen) {
    GrowFile(dwNewLen);
    if (dwNewLen > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
    m_nFileSize = dwNewLen;
    if (m_nPosition > dwNewLen) m_nPosition = dwNewLen;
}

void CMemFile::Close() { FreeBuffer(); }
