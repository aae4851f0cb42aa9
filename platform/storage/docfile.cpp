/*
 * Saves the whole tree on each write and, in transacted mode, keeps a deep copy of the last
 * committed content for revert to restore.
 */
#include "platform/storage/docfile.h"

#include "platform/storage/compound_writer.h"
#include "platform/storage/safe_save.h"
#include "platform/storage/storage_interfaces.h"

namespace kestrova::storage {

Docfile::~Docfile() {
    if (writable && !transacted && dirty) save();
}

HRESULT Docfile::save() {
    HRESULT hr = save_file_atomically(native_path, write_compound_file(*root));
    // After a failed save dirty stays set, so a later commit tries again.
    if (hr == S_OK) dirty = false;
    return hr;
}

HRESULT Docfile::commit() {
    if (!writable || !dirty) return S_OK;
    HRESULT hr = save();
    if (hr == S_OK && transacted) committed = root->deep_copy();
    return hr;
}

void Docfile::revert() {
    if (!transacted) return;
    int root_opens = root->open_count;
    root = committed ? committed->deep_copy() : std::make_unique<Element>();
    root->type = STGTY_STORAGE;
    // The root's open count outlives the swap, while the new generation marks objects opened
    // earlier as reverted.
    root->open_count = root_opens;
    ++generation;
    // A file created in this transaction still has to be written once.
    dirty = !committed;
}

}  // namespace kestrova::storage
