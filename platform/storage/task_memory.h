#pragma once
// The task allocator: memory handed across the storage interfaces (element
// names of STATSTG) is allocated here and freed by the receiver.
#include "platform/storage/storage_interfaces.h"

#define MEMCTX_TASK 1u

struct IMalloc : IUnknown {
    virtual void* Alloc(SIZE_T cb) = 0;
    virtual void* Realloc(void* pv, SIZE_T cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual SIZE_T GetSize(void* pv) = 0;
};
using LPMALLOC = IMalloc*;

// Only MEMCTX_TASK is known; any other context gives E_INVALIDARG.
HRESULT CoGetMalloc(DWORD dwMemContext, IMalloc** ppMalloc);
void* CoTaskMemAlloc(SIZE_T cb);
void* CoTaskMemRealloc(void* pv, SIZE_T cb);
void CoTaskMemFree(void* pv);
