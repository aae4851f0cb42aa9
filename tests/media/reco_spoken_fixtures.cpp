// The spoken fixtures of the engine's own checks, built into this program
// too: the wrapper's accuracy check speaks the same way.
#include "tests/platform/speech/spoken_fixtures.cpp"
