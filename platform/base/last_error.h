#pragma once
// The calling thread's last Win32 error, as GetLastError reports it.
#include "platform/base/win_types.h"

DWORD GetLastError();
void SetLastError(DWORD error);

namespace kestrova {
// The Win32 error that best describes a POSIX errno value.
DWORD win32_error_from_errno(int err);
}  // namespace kestrova
