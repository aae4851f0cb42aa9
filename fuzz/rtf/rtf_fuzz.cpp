// Feeds arbitrary bytes to the rich-text reader and checks the document it
// gives (rtf_checks.h). Laying the pages out is left to rtf_layout_fuzz.cpp:
// measuring the text costs several times the reading, so the reader gets its
// own target and the depth of many more inputs.
#include "fuzz/rtf/rtf_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kestrova::fuzz::read_and_check(data, size);
    return 0;
}
