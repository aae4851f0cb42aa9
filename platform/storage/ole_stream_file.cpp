/*
 * Presents a COM stream as a CFile by passing each operation on to the stream it holds. Opening
 * and creating report failure through their return value, while reading, writing, seeking and the
 * like throw a CFileException made from the HRESULT. The object holds one reference, which Abort
 * releases; closing, attaching and reopening all go through it.
 */
#include "platform/storage/ole_stream_file.h"

#include "platform/base/code_page.h"

IMPLEMENT_DYNAMIC(COleStreamFile, CFile)

namespace kestrova {

// Storage errors with a code below 256 carry a system error number in their low bits: 0x80030005
// holds 5, access denied, and is translated as such. The rest have no such number, so the sharing
// errors are picked out by hand and m_lOsError keeps the whole HRESULT.
void fill_file_exception(CFileException& e, HRESULT hr) {
    DWORD bits = static_cast<DWORD>(hr);
    DWORD code = bits & 0xFFFFu;
    if ((bits & 0x80000000u) && HRESULT_FACILITY(hr) == FACILITY_STORAGE && code < 256) {
        e.m_cause = CFileException::OsErrorToException(static_cast<LONG>(code));
        e.m_lOsError = static_cast<LONG>(code);
        return;
    }
    e.m_cause = (hr == STG_E_INUSE || hr == STG_E_SHAREREQUIRED) ? CFileException::sharingViolation
                                                                 : CFileException::generic;
    e.m_lOsError = hr;
}

void throw_file_exception(HRESULT hr, LPCTSTR file_name) {
    // Thrown by pointer in the MFC manner, so whoever catches it for good must call Delete on it.
    auto* e = new CFileException(CFileException::none, -1, file_name);
    fill_file_exception(*e, hr);
    throw e;
}

}  // namespace kestrova

namespace {

// Element names are at most 31 characters; a longer or unconvertible name
// is passed on as invalid for the storage to refuse.
std::u16string wide_name(LPCTSTR name) {
    if (!name) return {};
    // The length -1 makes the count include the terminating NUL: "abc" gives 4, and the resize
    // below cuts the string back to 3.
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    // A slash is not allowed in element names, so a failed conversion cannot match an existing
    // element.
    if (n <= 0) return std::u16string(1, u'/');
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, name, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

// These flags mean something to CFile only and are masked off; the remaining bits are passed to
// the storage as its mode.
constexpr DWORD kFileOnlyFlags = CFile::modeNoInherit | CFile::modeNoTruncate | CFile::typeText | CFile::typeBinary;

}  // namespace

// The object owns every stream it holds, however it came by it: the
// destructor releases it unless it was closed or detached.
COleStreamFile::COleStreamFile(LPSTREAM lpStream) : m_lpStream(lpStream) { m_bCloseOnDelete = lpStream != nullptr; }

COleStreamFile::~COleStreamFile() {
    if (m_lpStream && m_bCloseOnDelete) Abort();
}

// Takes over the caller's reference without adding one, after releasing the stream held so far.
void COleStreamFile::Attach(LPSTREAM lpStream) {
    Abort();
    m_lpStream = lpStream;
    m_bCloseOnDelete = lpStream != nullptr;
}

// Hands the reference to the caller, who must release it. With the pointer null, the destructor
// has nothing left to do.
LPSTREAM COleStreamFile::Detach() {
    LPSTREAM s = m_lpStream;
    m_lpStream = nullptr;
    return s;
}

HRESULT COleStreamFile::open_or_create(LPSTORAGE storage, LPCTSTR name, DWORD flags, bool create) {
    // The old stream goes first, even if the open then fails, and m_lpStream is null when its
    // address is passed out below.
    Abort();
    std::u16string wide = wide_name(name);
    DWORD mode = flags & ~kFileOnlyFlags;
    HRESULT hr = !storage ? STG_E_INVALIDPOINTER
                 : create ? storage->CreateStream(wide.c_str(), mode, 0, 0, &m_lpStream)
                          : storage->OpenStream(wide.c_str(), nullptr, mode, 0, &m_lpStream);
    // Only S_OK together with a stream counts as success. A stream that comes with any other
    // result is released, and S_OK without a stream becomes E_FAIL, so callers can rely on S_OK
    // alone.
    if (hr == S_OK && m_lpStream) {
        m_bCloseOnDelete = TRUE;
        return S_OK;
    }
    if (m_lpStream) {
        m_lpStream->Release();
        m_lpStream = nullptr;
    }
    return hr == S_OK ? E_FAIL : hr;
}

HRESULT COleStreamFile::open_stream(LPSTORAGE storage, LPCTSTR name, DWORD flags) {
    return open_or_create(storage, name, flags, false);
}

HRESULT COleStreamFile::create_stream(LPSTORAGE storage, LPCTSTR name, DWORD flags) {
    return open_or_create(storage, name, flags, true);
}

BOOL COleStreamFile::OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags, CFileException* pError) {
    const HRESULT hr = open_stream(lpStorage, lpszStreamName, nOpenFlags);
    if (hr != S_OK && pError) kestrova::fill_file_exception(*pError, hr);
    return hr == S_OK;
}

BOOL COleStreamFile::CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName, DWORD nOpenFlags,
                                  CFileException* pError) {
    const HRESULT hr = create_stream(lpStorage, lpszStreamName, nOpenFlags);
    if (hr != S_OK && pError) kestrova::fill_file_exception(*pError, hr);
    return hr == S_OK;
}

LPSTREAM COleStreamFile::stream_or_throw() const {
    if (!m_lpStream) AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    return m_lpStream;
}

UINT COleStreamFile::Read(void* lpBuf, UINT nCount) {
    ULONG got = 0;
    HRESULT hr = stream_or_throw()->Read(lpBuf, nCount, &got);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
    // Fewer bytes than asked for is not an error; the caller learns of the end of the stream from
    // the count.
    return got;
}

void COleStreamFile::Write(const void* lpBuf, UINT nCount) {
    ULONG written = 0;
    HRESULT hr = stream_or_throw()->Write(lpBuf, nCount, &written);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
    // A short write that the stream reports as success is treated as a full disk, so no caller
    // mistakes it for a complete one.
    if (written < nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

LONG COleStreamFile::Seek(LONG lOff, UINT nFrom) {
    LARGE_INTEGER move;
    move.QuadPart = lOff;
    ULARGE_INTEGER pos;
    // CFile's begin, current and end have the same values as the stream's seek origins, so nFrom
    // passes through unchanged.
    HRESULT hr = stream_or_throw()->Seek(move, nFrom, &pos);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
    return static_cast<LONG>(pos.QuadPart);
}

DWORD COleStreamFile::GetLength() const {
    STATSTG st;
    // Without the name the stream allocates no string that would have to be freed here.
    HRESULT hr = stream_or_throw()->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
    return static_cast<DWORD>(st.cbSize.QuadPart);
}

void COleStreamFile::SetLength(DWORD dwNewLen) {
    ULARGE_INTEGER size;
    size.QuadPart = dwNewLen;
    HRESULT hr = stream_or_throw()->SetSize(size);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
}

DWORD COleStreamFile::GetPosition() const {
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER pos;
    // A move of zero from the current position reports the position and leaves it where it is.
    HRESULT hr = stream_or_throw()->Seek(zero, STREAM_SEEK_CUR, &pos);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
    return static_cast<DWORD>(pos.QuadPart);
}

void COleStreamFile::Flush() {
    HRESULT hr = stream_or_throw()->Commit(STGC_DEFAULT);
    if (FAILED(hr)) kestrova::throw_file_exception(hr, m_strFileName);
}

void COleStreamFile::Close() { Abort(); }

// Clearing the pointer makes a repeated call do nothing, so Close followed by the destructor
// releases the stream once.
void COleStreamFile::Abort() {
    if (m_lpStream) m_lpStream->Release();
    m_lpStream = nullptr;
}
