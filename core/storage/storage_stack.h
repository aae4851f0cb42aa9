#pragma once
// StorageStack: the open storages of one compound file, root (or first
// opened storage) first and the current storage on top; CStream: a stream
// of the top storage. Failures are CFileException, thrown as heap pointers,
// or FALSE when the caller asks for no exception.
#include <set>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/storage/ole_stream_file.h"

class StorageStack {
public:
    explicit StorageStack(IStorage* storage = nullptr);
    StorageStack(const StorageStack& other);
    StorageStack& operator=(const StorageStack& other);
    ~StorageStack();

    BOOL IsStorageOpen() const;
    int GetSize() const { return static_cast<int>(m_storages.size()); }
    IStorage* GetAt(int index) const { return m_storages.at(static_cast<size_t>(index)); }
    // The current storage, or null for an empty stack.
    IStorage* GetTop() const { return m_storages.empty() ? nullptr : m_storages.back(); }

    BOOL OpenFile(const CString& path, BOOL readWrite, BOOL throwOnError, BOOL transacted);
    BOOL CreateFile(const CString& path, BOOL throwOnError, BOOL transacted);
    BOOL OpenStorageOf(const StorageStack& parent, const CString& name, BOOL readWrite, BOOL throwOnError);
    BOOL CreateStorage(const StorageStack& parent, const CString& name, BOOL throwOnError);
    BOOL OpenOrCreateStorage(const StorageStack& parent, const CString& name, BOOL readWrite, BOOL throwOnError);
    // Pushes the named sub-storage of the top; on failure the stack is unchanged.
    BOOL OpenStorage(const CString& name, BOOL readWrite, BOOL throwOnError);
    BOOL Commit(BOOL throwOnError);
    void CloseAll();

    // The first 16 bytes of the named stream of the top as left, top, right,
    // bottom; what a shorter stream lacks reads as 0. Throws on failure.
    CRect ReadRect(const CString& streamName);
    CRect& ReadRect(CRect& out, const CString& streamName) { return out = ReadRect(streamName); }
    CRect GetLayoutRect(int id);
    // Failure is silent.
    void DestroyElement(const CString& name);
    BOOL EnumElements(std::set<CString>& storageNames, std::set<CString>& streamNames);

private:
    void Push(IStorage* storage) { m_storages.push_back(storage); }
    // Opens the named sub-storage of `top` and pushes it.
    BOOL PushSubStorage(IStorage* top, const CString& name, BOOL readWrite, BOOL throwOnError);
    BOOL Fail(HRESULT hr, IStorage* returned, BOOL throwOnError, const CString& fileName);

    std::vector<IStorage*> m_storages;  // each holds one reference
};

// The layout rectangle `id` of the stack's current storage; throws as
// StorageStack::GetLayoutRect does.
inline CRect& GetLayoutRect(StorageStack& stack, CRect& out, int id) { return out = stack.GetLayoutRect(id); }

class CStream : public COleStreamFile {
public:
    using COleStreamFile::Open;  // the file form stays callable beside the storage form
    // Open (0x10, or 0x12 for readWrite); throws the CFileException on failure.
    void OpenStream(IStorage* storage, const CString& name, BOOL readWrite);
    // Opens as OpenStream does; when that fails, creates the stream.
    void Open(IStorage* storage, const CString& name, BOOL readWrite);
    // Creates (replacing an existing one) and opens for writing.
    void CreateStream(IStorage* storage, const CString& name);
};

namespace kestrova {
// The storage-call name of an ANSI name, and the ANSI name of a storage name.
std::u16string storage_name(const CString& name);
CString ansi_name(const WCHAR* name);
}  // namespace kestrova
