#pragma once
// Replacing a file so that a crash or a full disk never leaves it half
// written: the new content goes to a file beside it, is flushed to the
// disk, and is renamed over the old one.
#include <functional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::storage {

// Writes `bytes` as the file at native_path (the folder must exist). The
// side file is "." + name + ".new" in the same folder; only the holder of the
// file's exclusive lock saves, so one fixed name is enough, and a side file
// left by a killed process is simply overwritten next time.
// STG_E_MEDIUMFULL when the disk is full, another facility-3 code otherwise.
HRESULT save_file_atomically(const std::string& native_path, const std::vector<BYTE>& bytes);

namespace testing {
// Called before each step of a save (each write of at most 64 KB, the
// flush, the rename), numbered from 1. A non-zero result fails that step
// with that errno value. An empty hook removes it.
using SaveStepHook = std::function<int(int step)>;
void set_save_step_hook(SaveStepHook hook);
// Steps the last save went through (all of them when it succeeded).
int last_save_steps();
}  // namespace testing

}  // namespace kestrova::storage
