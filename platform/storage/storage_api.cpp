/*
 * Opens, creates and probes compound files named by a wide path, and opens one already held in
 * memory. A path open or create converts the name, fills in a Docfile, takes the file's lock and
 * only then reads or makes the element tree, so the tree is built under the lock. The Docfile then
 * passes to the root storage handed to the caller. Opens that neither write nor are transacted may
 * share one cached tree, matched by the file's stamp; the others get a tree of their own.
 */
#include "platform/storage/storage_api.h"

#include <cerrno>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/code_page.h"
#include "platform/fs/native_file.h"
#include "platform/storage/compound_reader.h"
#include "platform/storage/docfile.h"
#include "platform/storage/tree_cache.h"

namespace kestrova::storage {

namespace {

// The access value 3 would count as writing here, so the entry points that take a mode refuse it
// before asking.
bool wants_write(DWORD mode) { return (mode & STGM_ACCESS_MASK) != STGM_READ; }

// The lock a root open needs: writers, and readers that deny others reading,
// lock exclusively; other readers share.
bool exclusive_lock(DWORD mode) {
    DWORD share = mode & STGM_SHARE_MASK;
    return wants_write(mode) || share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
}

// Wide file names reach the file layer in the ANSI code page, as the
// callers' own names came from it.
bool ansi_path(const WCHAR* wide, std::string& out) {
    if (!wide || !*wide) return false;
    // The length -1 makes both calls count the terminating null: "NOTE.DOC" gives 9, the buffer is
    // sized to 9, and the last resize cuts it to the 8 characters of the name.
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return false;
    out.resize(static_cast<size_t>(n));
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, out.data(), n, nullptr, nullptr) != n) return false;
    out.resize(static_cast<size_t>(n - 1));
    return true;
}

std::u16string wide_copy(const WCHAR* wide) { return std::u16string(wide); }

// STG_E_FILENOTFOUND / STG_E_PATHNOTFOUND / S_OK for an existing file.
HRESULT check_exists(const std::string& native) {
    struct stat st {};
    if (native.empty()) return STG_E_PATHNOTFOUND;
    // StgCreateDocfile goes ahead on STG_E_FILENOTFOUND, so only ENOENT may give it; a folder that
    // can't be searched, for example, must stay an error.
    if (::stat(native.c_str(), &st) != 0) return errno == ENOENT ? STG_E_FILENOTFOUND : hresult_from_errno(errno);
    if (S_ISDIR(st.st_mode)) return STG_E_ACCESSDENIED;
    return S_OK;
}

HRESULT stamp_of(int fd, FileStamp& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return hresult_from_errno(errno);
    out = FileStamp::of(st);
    return S_OK;
}

HRESULT read_bytes(int fd, size_t size, std::unique_ptr<BYTE[]>& out, size_t& got) {
    out = std::make_unique_for_overwrite<BYTE[]>(size ? size : 1);
    got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, out.get() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return STG_E_READFAULT;
        // The file ended before `size`, having shrunk since it was measured. This still succeeds,
        // and the caller must use `got`, as the buffer past it is uninitialised.
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return S_OK;
}

// Fills doc's tree from its file. An open that only reads shares the tree
// kept for the unchanged file, or keeps the one it reads for the next.
HRESULT read_tree(Docfile& doc, bool share) {
    fs::OpenResult f = fs::open_native_file(doc.native_path, fs::Access::read, fs::Share::deny_none,
                                            fs::Disposition::open_existing);
    if (f.fd < 0) return hresult_from_win32(f.error ? f.error : ERROR_FILE_NOT_FOUND);
    FileStamp before;
    // Stamped through the open descriptor, so the stamp and the bytes belong to the same file even
    // if the path is renamed over meanwhile.
    HRESULT hr = stamp_of(f.fd, before);
    if (hr == S_OK && share) {
        if (std::shared_ptr<const Element> kept = cached_tree(doc.native_path, before)) {
            fs::close_file(f.fd);
            // Read only: no object of a shared doc changes its tree.
            doc.root = std::const_pointer_cast<Element>(kept);
            doc.shared = true;
            return S_OK;
        }
    }
    std::unique_ptr<BYTE[]> bytes;
    size_t got = 0;
    if (hr == S_OK) hr = read_bytes(f.fd, static_cast<size_t>(before.size), bytes, got);
    FileStamp after;
    // A second stamp shows whether the file changed during the read. A difference, or a failure to
    // take it, doesn't fail this open; it only keeps the tree out of the cache.
    const bool unchanged = hr == S_OK && stamp_of(f.fd, after) == S_OK && after == before;
    fs::close_file(f.fd);
    if (hr != S_OK) return hr;
    ReadResult r = read_compound_file(bytes.get(), got);
    if (r.hr != S_OK) return r.hr;
    doc.root = std::move(r.root);
    if (share) {
        doc.shared = true;
        // The stamp must describe exactly the bytes parsed: with a size of 4096 and only 3584
        // read, the tree serves this open but isn't kept for later ones.
        if (unchanged && got == static_cast<size_t>(before.size)) keep_tree(doc.native_path, before, doc.root);
    }
    return S_OK;
}

}  // namespace

// `out` must not be null, as it is cleared first. The Docfile gets no path and no lock, and the
// root is opened with STGM_READ.
HRESULT open_storage_in_memory(const BYTE* bytes, size_t size, IStorage** out) {
    *out = nullptr;
    ReadResult r = read_compound_file(bytes, size);
    if (r.hr != S_OK) return r.hr;
    auto doc = std::make_shared<Docfile>();
    doc->root = std::move(r.root);
    *out = make_root_storage(std::move(doc), STGM_READ);
    return S_OK;
}

}  // namespace kestrova::storage

using namespace kestrova::storage;

HRESULT StgOpenStorage(const WCHAR* pwcsName, IStorage*, DWORD grfMode, SNB, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if ((grfMode & STGM_ACCESS_MASK) == 3) return STG_E_INVALIDFLAG;
    std::string ansi;
    if (!ansi_path(pwcsName, ansi)) return STG_E_INVALIDNAME;
    auto doc = std::make_shared<Docfile>();
    doc->path = wide_copy(pwcsName);
    doc->native_path = kestrova::fs::native_path(ansi.c_str(), true);
    // Checked ahead of the lock, so a missing file is reported as missing whatever the lock would
    // answer.
    if (HRESULT hr = check_exists(doc->native_path); hr != S_OK) return hr;
    doc->writable = wants_write(grfMode);
    doc->transacted = (grfMode & STGM_TRANSACTED) != 0;
    if (HRESULT hr = LockFile::acquire(doc->native_path, exclusive_lock(grfMode), doc->writable, &doc->lock); hr != S_OK) {
        return hr;
    }
    // A writer or a transacted open may change its tree, so neither may be given one that other
    // opens share.
    if (HRESULT hr = read_tree(*doc, !doc->writable && !doc->transacted); hr != S_OK) return hr;
    // A separate copy, so that changes made in `root` leave the committed state as it was read.
    if (doc->transacted) doc->committed = doc->root->deep_copy();
    *ppstgOpen = make_root_storage(std::move(doc), grfMode);
    return S_OK;
}

HRESULT StgCreateDocfile(const WCHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if ((grfMode & STGM_ACCESS_MASK) == 3 || !wants_write(grfMode)) return STG_E_INVALIDFLAG;
    std::string ansi;
    if (!ansi_path(pwcsName, ansi)) return STG_E_INVALIDNAME;
    auto doc = std::make_shared<Docfile>();
    doc->path = wide_copy(pwcsName);
    doc->native_path = kestrova::fs::native_path(ansi.c_str(), true);
    if (doc->native_path.empty()) return STG_E_PATHNOTFOUND;
    doc->writable = true;
    doc->transacted = (grfMode & STGM_TRANSACTED) != 0;
    // Taken before looking for the file, so that of two creators using this lock, the second can't
    // find the name still free while the first is at work.
    if (HRESULT hr = LockFile::acquire(doc->native_path, true, true, &doc->lock); hr != S_OK) return hr;
    HRESULT exists = check_exists(doc->native_path);
    if (exists == S_OK && !(grfMode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    // A folder of that name arrives here as STG_E_ACCESSDENIED: it passes the test above, even
    // with STGM_CREATE, and must stop the create.
    if (exists != S_OK && exists != STG_E_FILENOTFOUND) return exists;
    doc->root = std::make_unique<Element>();
    doc->root->type = STGTY_STORAGE;
    doc->dirty = true;
    // A direct file exists, empty, from its creation on; a transacted one
    // only once committed.
    if (!doc->transacted) {
        if (HRESULT hr = doc->save(); hr != S_OK) return hr;
    }
    *ppstgOpen = make_root_storage(std::move(doc), grfMode);
    return S_OK;
}

HRESULT StgIsStorageFile(const WCHAR* pwcsName) {
    std::string ansi;
    if (!ansi_path(pwcsName, ansi)) return STG_E_INVALIDNAME;
    kestrova::fs::OpenResult f = kestrova::fs::open_file(ansi.c_str(), kestrova::fs::Access::read,
                                                         kestrova::fs::Share::deny_none,
                                                         kestrova::fs::Disposition::open_existing);
    if (f.fd < 0) return hresult_from_win32(f.error ? f.error : ERROR_FILE_NOT_FOUND);
    BYTE header[512];
    size_t done = 0;
    while (done < sizeof header) {
        ssize_t n = ::read(f.fd, header + done, sizeof header - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    kestrova::fs::close_file(f.fd);
    // A file shorter than 512 bytes is no error: `done` tells the check how much of the header was
    // really filled.
    return has_compound_signature(header, done) ? S_OK : S_FALSE;
}
