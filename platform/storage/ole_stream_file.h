#pragma once
// COleStreamFile: a CFile over a compound-file stream, so that archives and
// every CFile user read and write streams as they do files. Stream failures
// are reported as CFileException, mapped from the storage result.
#include "platform/fs/file.h"
#include "platform/storage/ole_storage.h"

namespace kestrova {
// The framework's reading of a storage result as a file exception: a
// facility-3 failure whose code is below 256 carries a Win32 error (that
// error's cause; the OS error is the code); STG_E_INUSE and
// STG_E_SHAREREQUIRED are sharing violations; anything else is generic
// with the whole result as the OS error.
void fill_file_exception(CFileException& e, HRESULT hr);
[[noreturn]] void throw_file_exception(HRESULT hr, LPCTSTR file_name = nullptr);
}  // namespace kestrova

class COleStreamFile : public CFile {
    DECLARE_DYNAMIC(COleStreamFile)
public:
    // Takes over the caller's reference to the stream, if any.
    explicit COleStreamFile(LPSTREAM lpStream = nullptr);
    ~COleStreamFile() override;

    void Attach(LPSTREAM lpStream);
    LPSTREAM Detach();
    LPSTREAM GetStream() const { return m_lpStream; }

    // The name is ANSI (converted with the ANSI code page); the flags are
    // the framework's, which have the STGM values. FALSE on failure, with
    // cause and OS error in *pError when given.
    BOOL OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags = modeReadWrite | shareExclusive,
                    CFileException* pError = nullptr);
    BOOL CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                      DWORD nOpenFlags = modeReadWrite | shareExclusive | modeCreate, CFileException* pError = nullptr);
    // The same, answering the storage result (S_OK when open) instead of
    // filling an exception: a caller that throws makes the exception only
    // when there is a failure (kestrova::throw_file_exception).
    HRESULT open_stream(LPSTORAGE storage, LPCTSTR name, DWORD flags);
    HRESULT create_stream(LPSTORAGE storage, LPCTSTR name, DWORD flags);

    // Reads fewer bytes than asked only at the end of the stream.
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    LONG Seek(LONG lOff, UINT nFrom) override;
    DWORD GetLength() const override;
    void SetLength(DWORD dwNewLen) override;
    DWORD GetPosition() const override;
    void Flush() override;
    // Releases the stream.
    void Close() override;
    void Abort() override;

protected:
    LPSTREAM m_lpStream;

private:
    HRESULT open_or_create(LPSTORAGE storage, LPCTSTR name, DWORD flags, bool create);
    LPSTREAM stream_or_throw() const;
};
