// The storage, stream and enumerator objects over an open Docfile.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/storage/docfile.h"
#include "platform/storage/storage_api.h"
#include "platform/storage/element_name.h"
#include "platform/storage/storage_interfaces.h"
#include "platform/storage/task_memory.h"

namespace kestrova::storage {

namespace {

// Version 3 files hold streams below 2 GB.
constexpr ULONGLONG kMaxStreamSize = 0x7FFFFFFFull;

// The access bits hold one value from 0 to 2, not separate flags, so the whole field is compared:
// 0x12 masks to 2 and asks for writing, 0x20 masks to 0 and does not.
bool wants_write(DWORD mode) { return (mode & STGM_ACCESS_MASK) == STGM_WRITE || (mode & STGM_ACCESS_MASK) == STGM_READWRITE; }
// 3 is the one value of the two-bit field that names no access mode.
bool valid_access(DWORD mode) { return (mode & STGM_ACCESS_MASK) != 3; }

// Copies a name, with its terminator, into memory the receiver frees with CoTaskMemFree. A
// four-letter name takes five OLECHARs. Null when the allocation fails.
LPOLESTR copy_name(const std::u16string& name) {
    auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc((name.size() + 1) * sizeof(OLECHAR)));
    if (!out) return nullptr;
    std::copy(name.begin(), name.end(), out);
    out[name.size()] = 0;
    return out;
}

// Fields not set here, such as the times and the class id, come back as zero. pwcsName stays null
// under STATFLAG_NONAME and also when the copy fails, so a failed call leaves nothing to free.
HRESULT fill_stat(STATSTG* st, const std::u16string& name, DWORD type, ULONGLONG size, DWORD mode, DWORD flag) {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof *st);
    st->type = type;
    st->cbSize.QuadPart = size;
    st->grfMode = mode;
    if (flag != STATFLAG_NONAME) {
        st->pwcsName = copy_name(name);
        if (!st->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

// Reference counting and the hold an object keeps on its element and file.
class ElementObject {
protected:
    // generation_ is read through doc_, not through the parameter, which has already been moved
    // from; this relies on doc_ being declared before generation_.
    ElementObject(std::shared_ptr<Docfile> doc, Element* element, DWORD mode)
        : doc_(std::move(doc)), element_(element), mode_(mode), generation_(doc_->generation) {
        // Open counts only matter where something may change the tree; a
        // shared tree is read by other opens, on other threads too.
        if (!doc_->shared) ++element_->open_count;
    }
    // After a revert element_ may point into a tree that is gone, so a reverted object leaves the
    // count alone.
    virtual ~ElementObject() {
        if (!doc_->shared && !reverted()) --element_->open_count;
    }
    ULONG add_ref() { return ++refs_; }

    // An object is bound to the generation it was made in. Made at generation 1, it counts as
    // reverted once the document moves to 2, and its methods must check this before they touch
    // element_.
    bool reverted() const { return generation_ != doc_->generation; }
    // Both must agree: the file was opened for writing, and so was this object.
    bool can_write() const { return doc_->writable && wants_write(mode_); }

    std::shared_ptr<Docfile> doc_;
    // Not owned: the element belongs to the tree held by doc_. That is why elements in use must
    // not be removed.
    Element* element_;
    DWORD mode_;
    unsigned generation_;
    // Starts at 1, so the pointer handed out by a create or open call already carries the caller's
    // reference.
    std::atomic<ULONG> refs_{1};
};

// A seek position over the bytes of one element. It has no buffer of its own: a write changes the
// tree at once and marks the document dirty, and streams open on the same element share the bytes
// but not the position.
class StreamObject final : public IStream, ElementObject {
public:
    StreamObject(std::shared_ptr<Docfile> doc, Element* element, DWORD mode) : ElementObject(std::move(doc), element, mode) {}

    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override {
        // The result is kept in a local because refs_ is gone after the delete. The atomic
        // decrement lets just one thread see zero.
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (reverted()) return STG_E_REVERTED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const auto& data = element_->data;
        // The position is compared first, since a seek may leave it past the end and the unsigned
        // subtraction would then wrap. With 10 bytes, position 8 and cb 5, n is 2; at position 12
        // it is 0, still with S_OK.
        ULONG n = pos_ < data.size() ? static_cast<ULONG>(std::min<ULONGLONG>(cb, data.size() - pos_)) : 0;
        if (n) std::memcpy(pv, data.data() + pos_, n);
        pos_ += n;
        if (pcbRead) *pcbRead = n;
        return S_OK;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (reverted()) return STG_E_REVERTED;
        if (!can_write()) return STG_E_ACCESSDENIED;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (cb == 0) return S_OK;
        // The sum cannot wrap: Seek keeps pos_ within the positive signed 64-bit range and cb has
        // 32 bits. A write that would cross the limit is refused whole, with position and data
        // unchanged.
        if (pos_ + cb > kMaxStreamSize) return STG_E_MEDIUMFULL;
        auto& data = element_->data;
        // resize fills the gap left by a seek past the end with zeros: 4 bytes of data, position
        // 10 and cb 2 give 12 bytes, of which 4 to 9 are zero.
        if (pos_ + cb > data.size()) data.resize(pos_ + cb);
        std::memcpy(data.data() + pos_, pv, cb);
        pos_ += cb;
        doc_->dirty = true;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    // Moving past the end is allowed and does not grow the stream; a later Write does. A failed
    // seek leaves the position where it was.
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_pos) override {
        if (reverted()) return STG_E_REVERTED;
        LONGLONG base;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<LONGLONG>(element_->data.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        LONGLONG target = 0;
        // Signed arithmetic allows backward moves. In a stream of 100 bytes, -20 from the end
        // gives 80, while -120 falls below zero and is refused, as is a sum that overflows.
        if (__builtin_add_overflow(base, move.QuadPart, &target) || target < 0) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<ULONGLONG>(target);
        if (new_pos) new_pos->QuadPart = pos_;
        return S_OK;
    }

    // The seek position is not moved, so after shrinking it may lie past the end; Read then gives
    // 0 bytes and Write fills the gap.
    HRESULT SetSize(ULARGE_INTEGER size) override {
        if (reverted()) return STG_E_REVERTED;
        if (!can_write()) return STG_E_ACCESSDENIED;
        if (size.QuadPart > kMaxStreamSize) return STG_E_MEDIUMFULL;
        element_->data.resize(static_cast<size_t>(size.QuadPart));
        doc_->dirty = true;
        return S_OK;
    }

    // Writes are already in the element, so there is nothing to flush here; reaching the disk is
    // up to the document.
    HRESULT Commit(DWORD) override { return reverted() ? STG_E_REVERTED : S_OK; }

    HRESULT Stat(STATSTG* st, DWORD flag) override {
        if (reverted()) return STG_E_REVERTED;
        return fill_stat(st, element_->name, STGTY_STREAM, element_->data.size(), mode_, flag);
    }

    std::shared_ptr<const std::vector<BYTE>> unchanging_bytes() const {
        // Only a shared tree is never changed. Elsewhere a Write or SetSize could resize the
        // vector under the holder.
        if (!doc_->shared) return nullptr;
        // The aliasing constructor points at the element's bytes but shares ownership of the root,
        // so the whole tree stays alive as long as the result, even after the stream and its file
        // are released.
        return std::shared_ptr<const std::vector<BYTE>>(doc_->root, &element_->data);
    }

private:
    ULONGLONG pos_ = 0;
};

// Walks a copy of the element list taken when the enumerator was made. Later creates, renames and
// removals do not show in it, and it goes on working after a revert because it holds no pointer
// into the tree.
class EnumObject final : public IEnumSTATSTG {
public:
    struct Item {
        std::u16string name;
        DWORD type;
        ULONGLONG size;
    };
    explicit EnumObject(std::vector<Item> items) : items_(std::move(items)) {}

    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT Next(ULONG celt, STATSTG* rgelt, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        // Without a count the caller could not tell how many entries were filled, so fetched may
        // be null only when exactly one is asked for.
        if (!rgelt || (!fetched && celt != 1)) return STG_E_INVALIDPOINTER;
        ULONG n = 0;
        for (; n < celt && next_ < items_.size(); ++n, ++next_) {
            const Item& it = items_[next_];
            if (HRESULT hr = fill_stat(&rgelt[n], it.name, it.type, it.size, 0, STATFLAG_DEFAULT); hr != S_OK) {
                // Entries before n own their names and would leak, as the caller is told that none
                // were fetched. Entry n has no name to free.
                for (ULONG i = 0; i < n; ++i) CoTaskMemFree(rgelt[i].pwcsName);
                return hr;
            }
        }
        if (fetched) *fetched = n;
        // With 5 items and 3 already taken, asking for 4 gives 2 and S_FALSE.
        return n == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        // next_ never passes the size, so this cannot wrap. Skipping more than is left stops at
        // the end with S_FALSE.
        size_t left = items_.size() - next_;
        next_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        next_ = 0;
        return S_OK;
    }

private:
    std::vector<Item> items_;
    size_t next_ = 0;
    std::atomic<ULONG> refs_{1};
};

// Serves both the root and the storages below it, all sharing one document. is_root_ decides who
// may commit or revert the file; the private helpers do the checks on names, access and open
// elements for the public methods.
class StorageObject final : public IStorage, ElementObject {
public:
    StorageObject(std::shared_ptr<Docfile> doc, Element* element, DWORD mode, bool is_root)
        : ElementObject(std::move(doc), element, mode), is_root_(is_root) {}

    ~StorageObject() override {
        // An uncommitted transaction dies with its root; its open children
        // cannot reach the disk any more and become reverted.
        if (is_root_ && doc_->transacted && !reverted()) {
            --element_->open_count;
            ++doc_->generation;
            generation_ = doc_->generation;
        }
    }

    ULONG AddRef() override { return add_ref(); }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

    HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override {
        Element* e = nullptr;
        HRESULT hr = create_element(name, mode, STGTY_STREAM, out ? static_cast<void*>(out) : nullptr, &e);
        // The element is in the tree before the object exists; constructing the object then counts
        // it as open.
        if (hr == S_OK) *out = new StreamObject(doc_, e, mode);
        return hr;
    }

    HRESULT OpenStream(const OLECHAR* name, void*, DWORD mode, DWORD, IStream** out) override {
        Element* e = nullptr;
        HRESULT hr = open_element(name, mode, STGTY_STREAM, out ? static_cast<void*>(out) : nullptr, &e);
        if (hr == S_OK) *out = new StreamObject(doc_, e, mode);
        return hr;
    }

    HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
        Element* e = nullptr;
        HRESULT hr = create_element(name, mode, STGTY_STORAGE, out ? static_cast<void*>(out) : nullptr, &e);
        if (hr == S_OK) *out = new StorageObject(doc_, e, mode, false);
        return hr;
    }

    // The priority storage, the exclusion list and the reserved value are ignored.
    HRESULT OpenStorage(const OLECHAR* name, IStorage*, DWORD mode, SNB, DWORD, IStorage** out) override {
        Element* e = nullptr;
        HRESULT hr = open_element(name, mode, STGTY_STORAGE, out ? static_cast<void*>(out) : nullptr, &e);
        if (hr == S_OK) *out = new StorageObject(doc_, e, mode, false);
        return hr;
    }

    HRESULT Commit(DWORD) override {
        if (reverted()) return STG_E_REVERTED;
        // A sub-storage is direct within its root: its changes are already
        // part of the root's content, which the root's Commit writes.
        if (!is_root_) return S_OK;
        return doc_->commit();
    }

    HRESULT Revert() override {
        if (reverted()) return STG_E_REVERTED;
        // Only a transacted root has a last commit to return to; for the others this does nothing
        // and succeeds.
        if (!is_root_ || !doc_->transacted) return S_OK;
        doc_->revert();
        // The root takes up the document's present tree and generation, so it stays usable, while
        // children keep their old generation and report STG_E_REVERTED.
        element_ = doc_->root.get();
        generation_ = doc_->generation;
        return S_OK;
    }

    HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (reverted()) return STG_E_REVERTED;
        std::vector<EnumObject::Item> items;
        items.reserve(element_->children.size());
        for (const auto& c : element_->children) items.push_back({c->name, c->type, c->data.size()});
        *out = new EnumObject(std::move(items));
        return S_OK;
    }

    HRESULT DestroyElement(const OLECHAR* name) override {
        Element* e = nullptr;
        if (HRESULT hr = find_for_change(name, &e); hr != S_OK) return hr;
        // remove hands back ownership of the element; dropping the result frees it.
        element_->remove(e);
        doc_->dirty = true;
        return S_OK;
    }

    HRESULT RenameElement(const OLECHAR* old_name, const OLECHAR* new_name) override {
        Element* e = nullptr;
        if (HRESULT hr = find_for_change(old_name, &e); hr != S_OK) return hr;
        std::u16string to;
        if (!name_from_wide(new_name, to)) return STG_E_INVALIDNAME;
        Element* existing = element_->find(to);
        // A new name that finds the element itself is no conflict.
        if (existing && existing != e) return STG_E_FILEALREADYEXISTS;
        // Taken out and inserted again, so that insert places it under its new name. The Element
        // object stays the same one.
        std::unique_ptr<Element> moved = element_->remove(e);
        moved->name = to;
        element_->insert(std::move(moved));
        doc_->dirty = true;
        return S_OK;
    }

    HRESULT Stat(STATSTG* st, DWORD flag) override {
        if (reverted()) return STG_E_REVERTED;
        // The root answers with the path of the file, a sub-storage with its element name.
        return fill_stat(st, is_root_ ? doc_->path : element_->name, STGTY_STORAGE, 0, mode_, flag);
    }

private:
    // The checks shared by opening and creating, run before the tree is searched. On success
    // parsed holds the name in the form that find takes.
    HRESULT check_common(const OLECHAR* name, DWORD mode, void* out, std::u16string& parsed) const {
        if (!out) return STG_E_INVALIDPOINTER;
        if (reverted()) return STG_E_REVERTED;
        if (!valid_access(mode)) return STG_E_INVALIDFLAG;
        if (!name_from_wide(name, parsed)) return STG_E_INVALIDNAME;
        // A child never gets more access than the storage it is opened from.
        if (wants_write(mode) && !can_write()) return STG_E_ACCESSDENIED;
        return S_OK;
    }

    HRESULT open_element(const OLECHAR* name, DWORD mode, DWORD type, void* out, Element** found) {
        // Cleared before any check, so a failed call leaves the caller a null pointer.
        if (out) *static_cast<void**>(out) = nullptr;
        std::u16string n;
        if (HRESULT hr = check_common(name, mode, out, n); hr != S_OK) return hr;
        Element* e = element_->find(n);
        // A wrong type counts as missing: OpenStorage on the name of a stream gives
        // STG_E_FILENOTFOUND.
        if (!e || e->type != type) return STG_E_FILENOTFOUND;
        // In a file open for writing every element is opened exclusively;
        // a read-only file may show one element to several readers.
        if (doc_->writable && e->open_count > 0) return STG_E_ACCESSDENIED;
        *found = e;
        return S_OK;
    }

    HRESULT create_element(const OLECHAR* name, DWORD mode, DWORD type, void* out, Element** made) {
        if (out) *static_cast<void**>(out) = nullptr;
        std::u16string n;
        if (HRESULT hr = check_common(name, mode, out, n); hr != S_OK) return hr;
        // check_common refuses only modes that ask for writing. Creating changes this storage
        // whatever the mode of the new element, so write access is needed even for STGM_READ.
        if (!can_write()) return STG_E_ACCESSDENIED;
        if (Element* old = element_->find(n)) {
            if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
            // Objects hold plain pointers to their elements, so an element in use must not be
            // replaced. With STGM_CREATE an old element goes whatever its type, a storage making
            // way for a stream too.
            if (old->open_below()) return STG_E_ACCESSDENIED;
            element_->remove(old);
        }
        auto e = std::make_unique<Element>();
        e->name = n;
        e->type = type;
        *made = element_->insert(std::move(e));
        doc_->dirty = true;
        return S_OK;
    }

    // Finds a child that is about to be removed or renamed, refusing it while open_below reports
    // it in use.
    HRESULT find_for_change(const OLECHAR* name, Element** found) const {
        if (reverted()) return STG_E_REVERTED;
        std::u16string n;
        if (!name_from_wide(name, n)) return STG_E_INVALIDNAME;
        if (!can_write()) return STG_E_ACCESSDENIED;
        Element* e = element_->find(n);
        if (!e) return STG_E_FILENOTFOUND;
        if (e->open_below()) return STG_E_ACCESSDENIED;
        *found = e;
        return S_OK;
    }

    bool is_root_;
};

}  // namespace

std::shared_ptr<const std::vector<BYTE>> unchanging_bytes(IStream* stream) {
    // A null pointer or another implementation of IStream makes the cast give null, and so the
    // result.
    const auto* object = dynamic_cast<const StreamObject*>(stream);
    return object ? object->unchanging_bytes() : nullptr;
}

IStorage* make_root_storage(std::shared_ptr<Docfile> doc, DWORD mode) {
    // Fetched before doc is moved from: within one call the order in which arguments are evaluated
    // is not fixed.
    Element* root = doc->root.get();
    return new StorageObject(std::move(doc), root, mode, true);
}

}  // namespace kestrova::storage
