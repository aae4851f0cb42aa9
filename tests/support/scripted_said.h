#pragma once
// What the scripted speech engine hears next in the road tests: one phrase
// with its score (59999, a sure hearing, unless told).
#include <string>

#include "platform/speech/asr_api.h"

namespace kestrova::test {

inline speech::ScriptedOutcome Said(const std::string& phrase, WORD score = 59999) {
    speech::ScriptedOutcome o;
    o.results = {{phrase, score}};
    return o;
}

}  // namespace kestrova::test
