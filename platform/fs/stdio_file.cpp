/*
 * Buffers reads of a file and, in text mode, translates line ends and stops at Ctrl-Z. Both forms
 * of line reading and the block read draw on one byte reader, so the translation lives in one
 * place. While bytes are buffered the descriptor stands ahead of the reader, so writing, seeking
 * and flushing first move it back, and the reported position subtracts the unread bytes. Closing
 * and aborting just discard the buffer.
 */
#include "platform/fs/stdio_file.h"

#include <string>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr size_t kReadAhead = 4096;
}  // namespace

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags) {
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error)) {
        throw new CFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
    }
}

CStdioFile::~CStdioFile() {
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CStdioFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    m_readBuf.clear();
    m_nReadPos = 0;
    m_bAtEnd = FALSE;
    // Text is whatever is not typeBinary, so passing neither flag gives translation. Both bits are
    // removed before CFile sees the flags.
    m_bText = (nOpenFlags & typeBinary) == 0;
    return CFile::Open(lpszFileName, nOpenFlags & ~static_cast<UINT>(typeText | typeBinary), pError);
}

void CStdioFile::DropReadAhead() {
    // Counted before the buffer is cleared: with 4096 bytes read and 10 consumed, 4086 are unread
    // and the descriptor goes back to offset 10.
    const size_t unread = m_readBuf.size() - m_nReadPos;
    m_readBuf.clear();
    m_nReadPos = 0;
    m_bAtEnd = FALSE;
    if (unread > 0) CFile::Seek(-static_cast<LONG>(unread), current);
}

int CStdioFile::NextChar() {
    // The end is sticky until Open or DropReadAhead clears it, so a Ctrl-Z is not stepped over by
    // calling again.
    if (m_bAtEnd) return -1;
    for (;;) {
        if (m_nReadPos == m_readBuf.size()) {
            m_readBuf.resize(kReadAhead);
            m_nReadPos = 0;
            m_readBuf.resize(CFile::Read(m_readBuf.data(), kReadAhead));
            if (m_readBuf.empty()) {
                m_bAtEnd = TRUE;
                return -1;
            }
        }
        const char c = m_readBuf[m_nReadPos++];
        // The unsigned cast keeps a 0xFF byte at 255, apart from the -1 that means the end.
        if (!m_bText) return static_cast<unsigned char>(c);
        if (c == kCtrlZ) {
            // The runtime stops at Ctrl-Z; the byte stays unread.
            --m_nReadPos;
            m_bAtEnd = TRUE;
            return -1;
        }
        if (c != '\r') return static_cast<unsigned char>(c);
        // "\r\n" reads as "\n"; the pair may straddle two reads.
        if (m_nReadPos == m_readBuf.size()) {
            char next;
            if (CFile::Read(&next, 1) == 1) {
                if (next == '\n') return '\n';
                // The byte after a lone '\r' becomes the whole buffer, so the next call puts it
                // through the same checks; it may itself be '\r' or Ctrl-Z.
                m_readBuf.assign(1, next);
                m_nReadPos = 0;
            }
            return '\r';
        }
        if (m_readBuf[m_nReadPos] == '\n') {
            ++m_nReadPos;
            return '\n';
        }
        return '\r';
    }
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
    char* out = static_cast<char*>(lpBuf);
    UINT n = 0;
    int c;
    while (n < nCount && (c = NextChar()) >= 0) out[n++] = static_cast<char>(c);
    return n;
}

LPTSTR CStdioFile::ReadString(LPTSTR lpsz, UINT nMax) {
    if (lpsz == nullptr || nMax == 0) return nullptr;
    UINT n = 0;
    int c = 0;
    // One place is kept for the NUL: nMax 5 stores at most 4 bytes.
    while (n + 1 < nMax && (c = NextChar()) >= 0) {
        lpsz[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    lpsz[n] = '\0';
    return n > 0 ? lpsz : nullptr;
}

BOOL CStdioFile::ReadString(CString& rString) {
    std::string line;
    int c;
    BOOL any = FALSE;
    while ((c = NextChar()) >= 0) {
        // Set before the line-end test, so an empty line returns TRUE with an empty string.
        any = TRUE;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    rString = CString(std::string_view(line));
    return any;
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
    DropReadAhead();
    if (!m_bText) {
        CFile::Write(lpBuf, nCount);
        return;
    }
    const char* in = static_cast<const char*>(lpBuf);
    std::string out;
    out.reserve(nCount + nCount / 16);
    for (UINT i = 0; i < nCount; ++i) {
        if (in[i] == '\n') out.push_back('\r');
        out.push_back(in[i]);
    }
    CFile::Write(out.data(), static_cast<UINT>(out.size()));
}

void CStdioFile::WriteString(LPCTSTR lpsz) {
    if (lpsz == nullptr) AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
    Write(lpsz, static_cast<UINT>(std::char_traits<char>::length(lpsz)));
}

LONG CStdioFile::Seek(LONG lOff, UINT nFrom) {
    // Must come first, or an offset from `current` would count from the end of the read-ahead.
    DropReadAhead();
    return CFile::Seek(lOff, nFrom);
}

DWORD CStdioFile::GetPosition() const {
    return CFile::GetPosition() - static_cast<DWORD>(m_readBuf.size() - m_nReadPos);
}

void CStdioFile::Flush() {
    DropReadAhead();
    CFile::Flush();
}

void CStdioFile::Close() {
    m_readBuf.clear();
    m_nReadPos = 0;
    CFile::Close();
}

void CStdioFile::Abort() {
    m_readBuf.clear();
    m_nReadPos = 0;
    CFile::Abort();
}
