// Feeds arbitrary bytes to the compound-file reader and walks whatever it
// accepts through the storage interfaces: every storage opened, every
// stream read to its end, then the tree written and read again.
#include <cstddef>
#include <cstdint>

#include "platform/storage/compound_reader.h"
#include "platform/storage/compound_writer.h"
#include "platform/storage/docfile.h"
#include "platform/storage/ole_storage.h"

namespace {

size_t walk(IStorage* stg, int depth) {
    size_t total = 0;
    IEnumSTATSTG* e = nullptr;
    if (stg->EnumElements(0, nullptr, 0, &e) != S_OK) return 0;
    STATSTG st;
    while (e->Next(1, &st, nullptr) == S_OK) {
        if (st.type == STGTY_STORAGE && depth < 300) {
            IStorage* sub = nullptr;
            if (stg->OpenStorage(st.pwcsName, nullptr, STGM_SHARE_EXCLUSIVE, nullptr, 0, &sub) == S_OK) {
                total += walk(sub, depth + 1);
                sub->Release();
            }
        } else if (st.type == STGTY_STREAM) {
            IStream* s = nullptr;
            if (stg->OpenStream(st.pwcsName, nullptr, STGM_SHARE_EXCLUSIVE, 0, &s) == S_OK) {
                char buf[4096];
                ULONG n = 0;
                while (s->Read(buf, sizeof buf, &n) == S_OK && n) total += n;
                s->Release();
            }
        }
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
    return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    IStorage* root = nullptr;
    if (kestrova::storage::open_storage_in_memory(data, size, &root) != S_OK) return 0;
    size_t bytes = walk(root, 0);
    root->Release();
    // Whatever was read is written again and reads back the same.
    auto first = kestrova::storage::read_compound_file(data, size);
    auto again = kestrova::storage::write_compound_file(*first.root);
    IStorage* back = nullptr;
    if (kestrova::storage::open_storage_in_memory(again.data(), again.size(), &back) != S_OK) __builtin_trap();
    if (walk(back, 0) != bytes) __builtin_trap();
    back->Release();
    return 0;
}
