#pragma once
// Accelerator tables: from RT_ACCELERATOR resources or built in memory, and
// the translation of a key message into the WM_COMMAND it stands for.
#include <vector>

#include "platform/ui/ui.h"

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR table_name);
inline HACCEL LoadAccelerators(HINSTANCE i, LPCSTR n) { return LoadAcceleratorsA(i, n); }
HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
int CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count);
// A key (WM_KEYDOWN/WM_SYSKEYDOWN with the shift, control and alt state)
// or a character (WM_CHAR/WM_SYSCHAR) of the table sends WM_COMMAND
// (high word 1) to the window; returns whether it did.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);
inline int TranslateAccelerator(HWND h, HACCEL t, LPMSG m) { return TranslateAcceleratorA(h, t, m); }

namespace kestrova::afx {
// The table of an RT_ACCELERATOR resource's bytes (8 bytes an entry, the
// last flagged 0x80); false for a malformed one.
bool parse_accelerators(const BYTE* data, size_t size, std::vector<ACCEL>& out);
}
