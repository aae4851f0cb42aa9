/*
 * Serves task memory from the C heap; the IMalloc object forwards to the same functions callers
 * can use directly, so a block from either may be freed through the other.
 */
#include "platform/storage/task_memory.h"

#include <cstdlib>
#include <malloc.h>

namespace {

class TaskAllocator final : public IMalloc {
public:
    // One process-wide allocator; references are counted only for form.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
    SIZE_T GetSize(void* pv) override { return pv ? malloc_usable_size(pv) : static_cast<SIZE_T>(-1); }
};

TaskAllocator g_allocator;

}  // namespace

HRESULT CoGetMalloc(DWORD dwMemContext, IMalloc** ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    *ppMalloc = nullptr;
    if (dwMemContext != MEMCTX_TASK) return E_INVALIDARG;
    *ppMalloc = &g_allocator;
    return S_OK;
}

// Asking for 0 bytes gets 1, so null means failure alone.
void* CoTaskMemAlloc(SIZE_T cb) { return std::malloc(cb ? cb : 1); }
// On failure the old block stays valid and still has to be freed.
void* CoTaskMemRealloc(void* pv, SIZE_T cb) { return std::realloc(pv, cb ? cb : 1); }
void CoTaskMemFree(void* pv) { std::free(pv); }
