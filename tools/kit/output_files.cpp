/*
 * Reads and writes whole files for the kit's jobs. A write first reads the target back and stops
 * if the bytes agree; otherwise it fills a temporary file and renames it over the target. Text
 * takes the same path after being copied into a byte vector.
 */
#include "tools/kit/output_files.h"

#include <fstream>
#include <stdexcept>

#include "platform/base/code_page.h"

namespace kestrova::kit {

void write_output(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    // A missing or unreadable target gives no value here, so it is written like a changed one.
    if (auto old = read_bytes(path); old && *old == bytes) return;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create the folder " + path.parent_path().string() + ": " + ec.message());
    // Kept in the target's own folder, so the rename does not have to cross volumes.
    const std::filesystem::path temporary = path.string() + ".kit-new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Also catches a failed open or write, since the stream keeps its error state. The throw
        // comes before the rename, so the target keeps its old bytes. The block closes the file
        // before it is renamed.
        if (!out.flush()) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) throw std::runtime_error("cannot rename " + temporary.string() + ": " + ec.message());
}

void write_output(const std::filesystem::path& path, std::string_view bytes) {
    write_output(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::optional<std::vector<uint8_t>> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // In blocks straight into the vector: every output is read back before
    // it is written, and a byte at a time made that most of a build's time
    // in the sanitiser's tree.
    constexpr size_t kBlock = 1 << 16;
    std::vector<uint8_t> bytes;
    for (;;) {
        const size_t at = bytes.size();
        bytes.resize(at + kBlock);
        in.read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(kBlock));
        // Cuts the block to what arrived. A file of exactly 65536 bytes takes a second round that
        // reads nothing and ends the loop.
        bytes.resize(at + static_cast<size_t>(in.gcount()));
        if (!in) break;
    }
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::string to_1252(std::string_view utf8) {
    auto converted = try_utf8_to_ansi(utf8);
    if (!converted) throw std::runtime_error("text not in code page 1252: " + std::string(utf8));
    return *converted;
}

}  // namespace kestrova::kit
