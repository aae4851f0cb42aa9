/*
 * Builds a packed folder as one growing byte stream, in the order of the calls. Files land in the
 * folder entered last, so callers pair each enter with a leave before going on in the parent.
 */
#include "tools/kit/packed_folder_writer.h"

#include <stdexcept>

namespace kestrova::kit {

PackedFolderWriter::PackedFolderWriter() { out_.text("SF"); }

void PackedFolderWriter::name(const std::string& text) {
    if (text.empty() || text == "." || text == ".." || text.find_first_of("\\/:") != std::string::npos ||
        text.find('\0') != std::string::npos || text.size() + 1 > 16384)
        throw std::invalid_argument("a packed folder cannot hold the name \"" + text + "\"");
    // For "A.TXT" the length is 6: five characters and the zero.
    out_.u16(static_cast<uint32_t>(text.size() + 1));  // the length counts the terminating zero
    out_.text(text);
    out_.u8(0);
}

void PackedFolderWriter::enter(const std::string& folder) {
    out_.u8('R');
    name(folder);
    ++depth_;
}

void PackedFolderWriter::leave() {
    // depth_ counts the folders still open; the closing record carries no name.
    if (depth_ == 0) throw std::logic_error("a packed folder cannot leave its top folder");
    out_.u8('r');
    --depth_;
}

void PackedFolderWriter::file(const std::string& file_name, const std::vector<uint8_t>& content) {
    out_.u8('F');
    name(file_name);
    out_.u32(static_cast<uint32_t>(content.size()));
    out_.append(content);
}

}  // namespace kestrova::kit
