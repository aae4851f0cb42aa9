#pragma once
// One open compound file: its element tree, its lock, and how and when it
// reaches the disk. Shared by every storage, stream and enumerator object
// opened from it; the last of them to go releases the lock.
#include <memory>
#include <string>

#include "platform/storage/compound_tree.h"
#include "platform/storage/lock_file.h"
#include "platform/storage/storage_interfaces.h"

namespace kestrova::storage {

struct Docfile {
    std::u16string path;       // as the caller gave it (the root's Stat name)
    std::string native_path;   // where it lives
    std::unique_ptr<LockFile> lock;
    // Shared with the read-only cache and other read-only opens when
    // `shared`: then nothing changes it, its opens are not counted on it.
    std::shared_ptr<Element> root;
    std::unique_ptr<Element> committed;  // transacted: the content of the last commit
    bool writable = false;
    bool transacted = false;
    bool dirty = false;        // changes not yet on disk
    bool shared = false;       // read-only over a tree others read too
    // Objects opened under an older generation are reverted (a Revert, or
    // the release of a transacted root, made their elements unreachable).
    unsigned generation = 0;

    ~Docfile();  // a direct-mode file saves what is still buffered
    HRESULT save();
    HRESULT commit();
    void revert();
};

// The root storage object of a freshly opened or created file.
::IStorage* make_root_storage(std::shared_ptr<Docfile> doc, DWORD mode);
// A read-only root over file bytes held in memory (no file, no lock): the
// fuzz target walks the reader's output through the interfaces with it.
HRESULT open_storage_in_memory(const BYTE* bytes, size_t size, ::IStorage** out);

}  // namespace kestrova::storage
