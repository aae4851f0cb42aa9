#pragma once
// The script of the scripted engine (see asr_api.h), shared by every
// recognizer: outcomes taken in turn, failures counted down per ordinal.
#include <optional>

#include "platform/speech/asr_api.h"

namespace kestrova::speech {

std::optional<ScriptedOutcome> next_scripted_outcome();
// Logs the call; the scripted error for it, or 0.
DWORD scripted_call(WORD ordinal);
// Notes samples a scripted recognizer is handed.
void scripted_heard(const int16_t* samples, size_t count);

}  // namespace kestrova::speech
