#pragma once
// The root of every COM-style interface the platform hands out (storages,
// streams, the video filter graph): reference counted, each Release that
// drops the last reference freeing the object. QueryInterface answers
// E_NOINTERFACE unless an object offers more than one interface.
#include "platform/base/win_types.h"

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID iid, void** out) {
        if (out) *out = nullptr;
        (void)iid;
        return E_NOINTERFACE;
    }
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
