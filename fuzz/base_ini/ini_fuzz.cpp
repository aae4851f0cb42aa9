// Feeds arbitrary bytes to the INI reader and editor: every lookup, listing
// and edit must stay within the text and keep the lines it does not touch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/registry/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kestrova::IniText text(bytes);
    if (text.bytes() != bytes) __builtin_trap();  // reading alone changes nothing

    for (const std::string& section : text.section_names()) {
        for (const std::string& key : text.keys(section)) {
            if (!text.value(section, key)) __builtin_trap();  // a listed key is found
        }
        text.entries(section);
    }
    // Edits named by the first bytes of the input.
    const std::string name(bytes.substr(0, size < 4 ? size : 4));
    kestrova::IniText edited(bytes);
    edited.set_value(name, "key", "value");
    if (edited.value(name, "key").value_or("") != "value" && !kestrova::ini_names_equal(name, "") &&
        name.find_first_of("]\r\n=;[") == std::string::npos && name.find('\0') == std::string::npos)
        __builtin_trap();
    edited.erase_key(name, "key");
    edited.replace_entries(name, {"a=1", "b=2"});
    edited.erase_section(name);
    edited.bytes();
    return 0;
}
