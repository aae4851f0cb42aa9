/*
 * Holds nested structured-storage objects as a stack, from the first one opened to the one now in
 * use, with a COM reference owned for each entry. Opening or creating a file, or starting from
 * another stack's top, empties the stack first; OpenStorage instead goes one level deeper and
 * keeps what lies below. Failed opens, creations and commits go through Fail, which throws or
 * returns FALSE as the caller chose. Reading, committing, deleting and listing work on the top
 * storage, while CStream opens a single stream in a storage handed to it.
 */
#include "core/storage/storage_stack.h"

#include "platform/base/byte_order.h"
#include "platform/base/code_page.h"

namespace {

constexpr DWORD kOpenFileRead = STGM_PRIORITY;                            // 0x40000
constexpr DWORD kOpenReadWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;   // 0x12
constexpr DWORD kCreateMode = STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE;  // 0x1012
// STGM_READ is 0, so the share flag alone means read-only. Compound files require exclusive
// sharing for sub-storages and streams.
constexpr DWORD kOpenRead = STGM_SHARE_EXCLUSIVE;                         // 0x10

// The Stat name of a storage (for a root, its file's path), or empty.
CString StatName(IStorage* storage) {
    if (!storage) return CString();
    STATSTG st;
    if (storage->Stat(&st, STATFLAG_DEFAULT) != S_OK) return CString();
    CString name = kestrova::ansi_name(st.pwcsName);
    // Stat allocates the name with the task allocator and leaves it to the caller to free, here
    // after the copy.
    CoTaskMemFree(st.pwcsName);
    return name;
}

}  // namespace

namespace kestrova {

// The length -1 makes the count include the terminating zero: "ab" gives n = 3, a buffer of 3,
// then a resize to 2. A failed conversion gives an empty name.
std::u16string storage_name(const CString& name) {
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_ACP, 0, name, -1, out.data(), n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

CString ansi_name(const WCHAR* name) {
    if (!name) return CString();
    int n = WideCharToMultiByte(CP_ACP, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return CString();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, name, -1, out.data(), n, nullptr, nullptr);
    // Built from c_str() so that the terminating zero counted in n does not become part of the
    // string.
    return CString(out.c_str());
}

}  // namespace kestrova

// Takes a reference of its own, so the caller still has to release the one it holds. A null
// storage leaves the stack empty.
StorageStack::StorageStack(IStorage* storage) {
    if (storage) {
        storage->AddRef();
        Push(storage);
    }
}

// A copy shares the same storage objects; the extra references let each stack release its entries
// independently.
StorageStack::StorageStack(const StorageStack& other) : m_storages(other.m_storages) {
    for (IStorage* s : m_storages) {
        if (s) s->AddRef();
    }
}

StorageStack& StorageStack::operator=(const StorageStack& other) {
    // Without this test, CloseAll would empty the very stack about to be copied.
    if (this == &other) return *this;
    CloseAll();
    m_storages = other.m_storages;
    for (IStorage* s : m_storages) {
        if (s) s->AddRef();
    }
    return *this;
}

StorageStack::~StorageStack() { CloseAll(); }

BOOL StorageStack::IsStorageOpen() const { return !m_storages.empty() && m_storages.back() != nullptr; }

void StorageStack::CloseAll() {
    // Top first: a sub-storage goes before the storage holding it.
    while (!m_storages.empty()) {
        if (IStorage* s = m_storages.back()) s->Release();
        m_storages.pop_back();
    }
    m_storages.shrink_to_fit();
}

// Only S_OK counts as success for the callers, so a storage may come back with another code and
// must be released here. The reference passed in must not be used afterwards.
BOOL StorageStack::Fail(HRESULT hr, IStorage* returned, BOOL throwOnError, const CString& fileName) {
    if (returned) returned->Release();
    if (throwOnError) kestrova::throw_file_exception(hr, fileName);
    return FALSE;
}

BOOL StorageStack::OpenFile(const CString& path, BOOL readWrite, BOOL throwOnError, BOOL transacted) {
    // The old entries go before the attempt, so a failed open leaves the stack empty rather than
    // as it was.
    CloseAll();
    DWORD mode = (readWrite ? kOpenReadWrite : kOpenFileRead) | (transacted ? STGM_TRANSACTED : 0);
    IStorage* storage = nullptr;
    HRESULT hr = StgOpenStorage(kestrova::storage_name(path).c_str(), nullptr, mode, nullptr, 0, &storage);
    if (hr != S_OK || !storage) return Fail(hr, storage, throwOnError, path);
    Push(storage);
    return TRUE;
}

BOOL StorageStack::CreateFile(const CString& path, BOOL throwOnError, BOOL transacted) {
    CloseAll();
    IStorage* storage = nullptr;
    // STGM_CREATE in the mode replaces an existing file of that name.
    HRESULT hr = StgCreateDocfile(kestrova::storage_name(path).c_str(), kCreateMode | (transacted ? STGM_TRANSACTED : 0),
                                  0, &storage);
    if (hr != S_OK || !storage) return Fail(hr, storage, throwOnError, path);
    Push(storage);
    return TRUE;
}

BOOL StorageStack::OpenStorageOf(const StorageStack& parent, const CString& name, BOOL readWrite, BOOL throwOnError) {
    // The parent may be this very stack: keep its top alive across the emptying.
    StorageStack keep(parent.GetTop());
    CloseAll();
    return PushSubStorage(keep.GetTop(), name, readWrite, throwOnError);
}

BOOL StorageStack::CreateStorage(const StorageStack& parent, const CString& name, BOOL throwOnError) {
    StorageStack keep(parent.GetTop());
    CloseAll();
    IStorage* top = keep.GetTop();
    IStorage* storage = nullptr;
    HRESULT hr = top ? top->CreateStorage(kestrova::storage_name(name).c_str(), kCreateMode, 0, 0, &storage)
                     : STG_E_INVALIDPOINTER;
    // The error is reported with the parent's Stat name, which can still be read because keep
    // holds the parent until return.
    if (hr != S_OK || !storage) return Fail(hr, storage, throwOnError, StatName(top));
    Push(storage);
    return TRUE;
}

BOOL StorageStack::OpenOrCreateStorage(const StorageStack& parent, const CString& name, BOOL readWrite,
                                       BOOL throwOnError) {
    if (OpenStorageOf(parent, name, readWrite, FALSE)) return TRUE;
    return CreateStorage(parent, name, throwOnError);
}

// Goes down from the current top; on failure nothing is pushed and the stack stays as it was.
BOOL StorageStack::OpenStorage(const CString& name, BOOL readWrite, BOOL throwOnError) {
    return PushSubStorage(GetTop(), name, readWrite, throwOnError);
}

BOOL StorageStack::PushSubStorage(IStorage* top, const CString& name, BOOL readWrite, BOOL throwOnError) {
    IStorage* storage = nullptr;
    HRESULT hr = top ? top->OpenStorage(kestrova::storage_name(name).c_str(), nullptr,
                                        readWrite ? kOpenReadWrite : kOpenRead, nullptr, 0, &storage)
                     : STG_E_INVALIDPOINTER;
    if (hr != S_OK || !storage) return Fail(hr, storage, throwOnError, StatName(top));
    Push(storage);
    return TRUE;
}

// Commits the top storage alone, not the ones below it. With nothing open there is nothing to
// write, which counts as success.
BOOL StorageStack::Commit(BOOL throwOnError) {
    if (!IsStorageOpen()) return TRUE;
    HRESULT hr = GetTop()->Commit(STGC_DEFAULT);
    if (hr == S_OK) return TRUE;
    return Fail(hr, nullptr, throwOnError, StatName(GetTop()));
}

CRect StorageStack::ReadRect(const CString& streamName) {
    COleStreamFile stream;
    if (HRESULT hr = stream.open_stream(GetTop(), streamName, kOpenRead); hr != S_OK) kestrova::throw_file_exception(hr);
    BYTE bytes[16] = {};
    try {
        UINT got = 0;
        // Read may return fewer bytes than asked, so it is repeated until 16 are in or the stream
        // ends. Bytes a short stream does not supply stay zero: 8 bytes give a right and bottom of
        // 0.
        while (got < sizeof bytes) {
            UINT n = stream.Read(bytes + got, sizeof bytes - got);
            if (n == 0) break;
            got += n;
        }
    } catch (...) {
        // Abort closes the stream without throwing, so the exception being handled is the one that
        // reaches the caller.
        stream.Abort();
        throw;
    }
    stream.Close();
    // The fields lie as left, top, right, bottom, low byte first: 2C 01 00 00 at offset 4 gives a
    // top of 300.
    auto value = [&](int i) { return static_cast<LONG>(kestrova::load_le32(bytes + i)); };
    return CRect(value(0), value(4), value(8), value(12));
}

// Layout streams are named by the plain decimal id, so id 12 reads the stream "12".
CRect StorageStack::GetLayoutRect(int id) {
    CString name;
    name.Format("%d", id);
    return ReadRect(name);
}

void StorageStack::DestroyElement(const CString& name) {
    if (IStorage* top = GetTop()) top->DestroyElement(kestrova::storage_name(name).c_str());
}

// Both sets are cleared first, so FALSE comes with empty sets; an open storage without elements
// gives TRUE and empty sets as well.
BOOL StorageStack::EnumElements(std::set<CString>& storageNames, std::set<CString>& streamNames) {
    storageNames.clear();
    streamNames.clear();
    IMalloc* malloc = nullptr;
    if (FAILED(CoGetMalloc(MEMCTX_TASK, &malloc)) || !malloc) return FALSE;
    IEnumSTATSTG* elements = nullptr;
    IStorage* top = GetTop();
    if (!top || FAILED(top->EnumElements(0, nullptr, 0, &elements)) || !elements) {
        malloc->Release();
        return FALSE;
    }
    STATSTG st;
    ULONG fetched = 0;
    while (elements->Next(1, &st, &fetched) == S_OK) {
        if (st.type == STGTY_STORAGE) storageNames.insert(kestrova::ansi_name(st.pwcsName));
        else if (st.type == STGTY_STREAM) streamNames.insert(kestrova::ansi_name(st.pwcsName));
        // The enumerator allocates a name for each element, so it is freed even when its type puts
        // it in neither set.
        malloc->Free(st.pwcsName);
    }
    elements->Release();
    malloc->Release();
    return TRUE;
}

void CStream::OpenStream(IStorage* storage, const CString& name, BOOL readWrite) {
    if (HRESULT hr = open_stream(storage, name, readWrite ? kOpenReadWrite : kOpenRead); hr != S_OK)
        kestrova::throw_file_exception(hr);
    // Set only after a successful open, so that the file object closes the stream when it is
    // destroyed.
    m_bCloseOnDelete = TRUE;
}

// A stream made by the fallback is read-write even when readWrite is FALSE, and only a failed
// creation throws.
void CStream::Open(IStorage* storage, const CString& name, BOOL readWrite) {
    if (open_stream(storage, name, readWrite ? kOpenReadWrite : kOpenRead) == S_OK)
        m_bCloseOnDelete = TRUE;
    else
        CreateStream(storage, name);
}

void CStream::CreateStream(IStorage* storage, const CString& name) {
    if (HRESULT hr = create_stream(storage, name, kCreateMode); hr != S_OK) kestrova::throw_file_exception(hr);
    m_bCloseOnDelete = TRUE;
}
