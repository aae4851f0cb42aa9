#pragma once
// Packed folder files ("SF", then records that enter a folder, leave it, or
// hold a file), as the recognition subsystem unpacks them.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/kit/byte_writer.h"

namespace kestrova::kit {

class PackedFolderWriter {
public:
    PackedFolderWriter();
    // Names are file names in code page 1252 without separators; a name the
    // reader would refuse throws std::invalid_argument.
    void enter(const std::string& folder);
    void leave();  // back to the parent; throws std::logic_error at the top
    void file(const std::string& name, const std::vector<uint8_t>& content);
    std::vector<uint8_t> bytes() const { return out_.bytes(); }

private:
    void name(const std::string& text);
    mutable ByteWriter out_;
    int depth_ = 0;
};

}  // namespace kestrova::kit
