#pragma once
// The scripted speech engine in the road tests: the program run with it,
// and what it hears next.
#include <cstdlib>
#include <string>

#include "platform/speech/asr_api.h"
#include "tests/support/program_driver.h"

namespace kestrova::test {

// The sample course alone (over `options`), what the student says heard by
// the scripted engine: it hears what the test scripts, and nothing else.
inline ProgramOptions OneCourseHeardByScript(ProgramOptions options = {}) {
    setenv("KESTROVA_ASR", "scripted", 1);
    options.one_course = true;
    return options;
}

// One phrase heard, with its score (59999, a sure hearing, unless told).
inline speech::ScriptedOutcome Said(const std::string& phrase, WORD score = 59999) {
    speech::ScriptedOutcome o;
    o.results = {{phrase, score}};
    return o;
}

}  // namespace kestrova::test
