#pragma once
// How a wave device reports: a message posted to a window, a function
// called, or nothing. Captured by value so a report can outlive its device.
#include "platform/media/mmsystem.h"

namespace kestrova::media {

struct DeviceCallback {
    DWORD type = CALLBACK_NULL;
    DWORD_PTR target = 0;
    DWORD_PTR instance = 0;

    static bool valid_flags(DWORD flags) {
        DWORD t = flags & CALLBACK_TYPEMASK;
        return t == CALLBACK_NULL || t == CALLBACK_WINDOW || t == CALLBACK_FUNCTION;
    }
    void report(HANDLE device, UINT message, DWORD_PTR param) const;
};

}  // namespace kestrova::media
