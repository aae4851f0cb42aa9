#pragma once
// CStdioFile: a CFile read and written as text, the way the Windows C
// runtime does it: in text mode (the default) "\r\n" in the file reads as
// "\n", a Ctrl-Z byte ends the data, and "\n" written becomes "\r\n"
// (courses come from Windows). typeBinary turns the translation off.
#include <vector>

#include "platform/fs/file.h"

class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile() = default;
    // Opens or throws the CFileException of the failure.
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
    ~CStdioFile() override;

    BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr) override;

    // Up to nMax - 1 bytes of one line, keeping its "\n", NUL-terminated; a
    // longer line comes in pieces. nullptr when nothing is left.
    LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
    // The next line without its "\n"; FALSE when nothing is left.
    BOOL ReadString(CString& rString);
    // Writes the text as it stands (no line end is added).
    void WriteString(LPCTSTR lpsz);

    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetPosition() const override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    // Bytes of the file as the text reader sees them; -1 at the end.
    int NextChar();
    // Hands back read-ahead bytes so the descriptor is where the reader is.
    void DropReadAhead();

    BOOL m_bText = TRUE;
    BOOL m_bAtEnd = FALSE;  // a Ctrl-Z or the end was met
    std::vector<char> m_readBuf;
    size_t m_nReadPos = 0;
};
