/*
 * Delivers a device's report as a posted window message or as a direct call on the reporting
 * thread; any other type, or a zero target, drops it.
 */
#include "platform/media/device_callback.h"

#include "platform/ui/message.h"

namespace kestrova::media {

void DeviceCallback::report(HANDLE device, UINT message, DWORD_PTR param) const {
    if (type == CALLBACK_WINDOW && target) {
        PostMessageA(reinterpret_cast<HWND>(target), message, reinterpret_cast<WPARAM>(device),
                     static_cast<LPARAM>(param));
    } else if (type == CALLBACK_FUNCTION && target) {
        reinterpret_cast<WAVECALLBACK>(target)(device, message, instance, param, 0);
    }
}

}  // namespace kestrova::media
