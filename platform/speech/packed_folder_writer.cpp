/*
 * Builds a packed folder in memory by appending tagged records: 'R' enters a folder, 'r' leaves it
 * and 'F' holds a file. Records apply to the folder currently entered, so call order decides where
 * a file lands. Names and contents carry their length in front.
 */
#include "platform/speech/packed_folder_writer.h"
#include "platform/base/byte_order.h"

#include <stdexcept>

namespace kestrova::speech {

PackedFolderWriter::PackedFolderWriter() : out_{'S', 'F'} {}

void PackedFolderWriter::u16(uint32_t v) { ByteWriter(out_).u16(static_cast<uint16_t>(v)); }

void PackedFolderWriter::u32(uint32_t v) { ByteWriter(out_).u32(v); }

void PackedFolderWriter::name(const std::string& text) {
    // The limit includes the terminating zero, leaving 16383 characters.
    if (text.empty() || text == "." || text == ".." || text.find_first_of("\\/:") != std::string::npos ||
        text.find('\0') != std::string::npos || text.size() + 1 > 16384)
        throw std::invalid_argument("a packed folder cannot hold the name \"" + text + "\"");
    // "DIALOG.voc" has 10 characters, so 11 is written.
    u16(static_cast<uint32_t>(text.size() + 1));  // the length counts the terminating zero
    out_.insert(out_.end(), text.begin(), text.end());
    u8(0);
}

void PackedFolderWriter::enter(const std::string& folder) {
    u8('R');
    name(folder);
    ++depth_;
}

void PackedFolderWriter::leave() {
    if (depth_ == 0) throw std::logic_error("a packed folder cannot leave its top folder");
    u8('r');
    --depth_;
}

void PackedFolderWriter::file(const std::string& file_name, const std::vector<uint8_t>& content) {
    u8('F');
    name(file_name);
    u32(static_cast<uint32_t>(content.size()));
    out_.insert(out_.end(), content.begin(), content.end());
}

}  // namespace kestrova::speech
