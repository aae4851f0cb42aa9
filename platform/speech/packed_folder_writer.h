#pragma once
// Packed folder files ("SF", then records that enter a folder, leave it, or
// hold a file), as the recognition subsystem unpacks them: the course's
// recognition database travels in one.
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::speech {

class PackedFolderWriter {
public:
    PackedFolderWriter();
    // Names are file names in code page 1252 without separators; a name the
    // reader would refuse throws std::invalid_argument.
    void enter(const std::string& folder);
    void leave();  // back to the parent; throws std::logic_error at the top
    void file(const std::string& name, const std::vector<uint8_t>& content);
    const std::vector<uint8_t>& bytes() const { return out_; }

private:
    void name(const std::string& text);
    void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v);
    void u32(uint32_t v);
    std::vector<uint8_t> out_;
    int depth_ = 0;
};

}  // namespace kestrova::speech
