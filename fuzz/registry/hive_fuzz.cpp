// The hive reader on arbitrary bytes. The first byte picks the mode: odd
// feeds the rest as a whole file; even frames it as a body with a correct
// header and checksum, so the fuzzer reaches the tree reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/registry/hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string file = (data[0] & 1) ? std::string(rest) : kestrova::registry::frame_hive_body(rest);
    kestrova::registry::Hive hive;
    std::string error;
    if (!kestrova::registry::decode_hive(file, hive, error)) return 0;
    // Whatever the reader accepts, the writer writes back and the reader accepts again.
    std::string again = kestrova::registry::encode_hive(hive);
    kestrova::registry::Hive second;
    if (!kestrova::registry::decode_hive(again, second, error) || kestrova::registry::encode_hive(second) != again)
        std::abort();
    return 0;
}
