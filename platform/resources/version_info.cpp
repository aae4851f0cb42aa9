// GetFileVersionInfo and VerQueryValue over RT_VERSION resources.
//
// The block handed to callers is the resource itself, a marker, then an
// area as long again where VerQueryValueA leaves the ANSI form of a text
// value, at the same offset as its UTF-16 form (a UTF-16 unit never takes
// more than two ANSI bytes, so the texts never overlap).
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/base/byte_order.h"
#include "platform/base/code_page.h"
#include "platform/base/last_error.h"
#include "platform/resources/module_table.h"
#include "platform/resources/resource.h"

namespace {

constexpr char kMarker[4] = {'K', 'V', 'A', '\0'};
constexpr size_t kNodeHeader = 6;  // wLength, wValueLength, wType

// Rounds up to a multiple of four: 5 becomes 8, while 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~size_t{3}; }


// Lowering comes before the suffix test, so "C:\Games\Play.EXE" gives "play". Only A to Z are
// folded, whatever the locale, and a path without a separator is taken whole.
std::string lower_file_stem(std::string_view path) {
    const size_t slash = path.find_last_of("\\/:");
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    });
    if (name.ends_with(".exe")) name.resize(name.size() - 4);
    return name;
}

// The program's executable is named by its own file name, with or without
// ".exe", in whatever folder the caller puts it.
bool names_the_program(LPCSTR file_name) {
    std::error_code ec;
    // If the link cannot be read the answer is false, and the file is then loaded by its path like
    // any other.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return !ec && lower_file_stem(file_name) == lower_file_stem(exe.filename().string());
}

// The version resource of the file: its bytes, or empty.
std::vector<uint8_t> version_resource(LPCSTR file_name) {
    HMODULE module = nullptr;
    bool loaded = false;
    // For the program itself module stays null and there is nothing to free; any other file is
    // loaded as data and released below.
    if (!names_the_program(file_name)) {
        module = LoadLibraryExA(file_name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (module == nullptr) return {};
        loaded = true;
    }
    const auto found = kestrova::resources_detail::resource_bytes(module, MAKEINTRESOURCEA(1), RT_VERSION);
    std::vector<uint8_t> bytes;
    // The first word is the length the resource claims for itself. It must cover the node header
    // and fit in what was found; bytes past it are dropped, so the result's size equals that word.
    if (found.size() >= kNodeHeader && kestrova::load_le16(found.data()) >= kNodeHeader && kestrova::load_le16(found.data()) <= found.size()) {
        bytes.assign(found.begin(), found.begin() + kestrova::load_le16(found.data()));
    }
    if (loaded) FreeLibrary(module);
    // Set after FreeLibrary, so that the release cannot overwrite the error the caller reads.
    if (bytes.empty()) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return bytes;
}

// Padded resource, marker, then the ANSI area: a 10-byte resource takes 12 + 4 + 10 = 26 bytes.
DWORD block_size(size_t resource_length) { return static_cast<DWORD>(align4(resource_length) + 4 + resource_length); }

// One node of the version tree, all within [begin, end) of the block.
struct Node {
    // Offsets count from the start of the block, not of the node, so they can be aligned and
    // mirrored into the ANSI area directly.
    size_t begin = 0;
    size_t end = 0;
    std::u16string key;
    size_t value = 0;
    size_t value_bytes = 0;
    bool text = false;
    size_t children = 0;
};

// Decodes the node at offset at, which must end by limit. For a root with the key "Foo", the
// header takes 6 bytes and the key with its NUL 8, so the value starts at align4(14) = 16. On
// false, node may be partly filled and must not be used.
bool read_node(const uint8_t* block, size_t at, size_t limit, Node& node) {
    if (at + kNodeHeader > limit) return false;
    const size_t length = kestrova::load_le16(block + at);
    // A length below the header size is refused, which also keeps a walk over siblings moving
    // forward: zero padding read as a node stops it.
    if (length < kNodeHeader || length > limit - at) return false;
    node.begin = at;
    node.end = at + length;
    node.text = kestrova::load_le16(block + at + 4) == 1;
    size_t p = at + kNodeHeader;
    node.key.clear();
    for (;; p += 2) {
        if (p + 2 > node.end) return false;
        const char16_t c = kestrova::load_le16(block + p);
        if (c == 0) break;
        node.key.push_back(c);
    }
    // The padding after the key may run past the end of a node without value or children, hence
    // the clamp.
    node.value = std::min(align4(p + 2), node.end);
    const size_t value_length = kestrova::load_le16(block + at + 2);
    // For text the length field counts UTF-16 units, so 5 means 10 bytes; for binary values it
    // counts bytes already. Clamping to the node's end keeps later reads inside it.
    node.value_bytes = std::min(node.text ? value_length * 2 : value_length, node.end - node.value);
    node.children = std::min(align4(node.value + node.value_bytes), node.end);
    return true;
}

bool same_key(const std::u16string& key, std::string_view wanted) {
    if (key.size() != wanted.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t a = key[i];
        // Going through unsigned char keeps a byte above 127 from being sign-extended into a
        // different UTF-16 unit.
        char16_t b = static_cast<unsigned char>(wanted[i]);
        if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
        if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
        if (a != b) return false;
    }
    return true;
}

}  // namespace

namespace kestrova::resources_detail {

// Builds the block VerQueryValueA expects, with the ANSI area zeroed. A resource whose own length
// field is too small or exceeds size gives an empty vector.
std::vector<uint8_t> version_block(const uint8_t* resource, size_t size) {
    if (size < kNodeHeader || kestrova::load_le16(resource) < kNodeHeader || kestrova::load_le16(resource) > size) return {};
    const size_t length = kestrova::load_le16(resource);
    std::vector<uint8_t> block(block_size(length), 0);
    std::memcpy(block.data(), resource, length);
    std::memcpy(block.data() + align4(length), kMarker, 4);
    return block;
}

}  // namespace kestrova::resources_detail

DWORD GetFileVersionInfoSizeA(LPCSTR file_name, LPDWORD handle) {
    if (handle != nullptr) *handle = 0;
    if (file_name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto resource = version_resource(file_name);
    return resource.empty() ? 0 : block_size(resource.size());
}

BOOL GetFileVersionInfoA(LPCSTR file_name, DWORD, DWORD length, LPVOID data) {
    if (file_name == nullptr || data == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto resource = version_resource(file_name);
    if (resource.empty()) return FALSE;
    const auto block = kestrova::resources_detail::version_block(resource.data(), resource.size());
    // The size comes from the same block_size that GetFileVersionInfoSizeA reports, so a buffer of
    // that size is enough. A shorter one is left untouched, not partly filled.
    if (length < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(data, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID block_pointer, LPCSTR sub_block, LPVOID* buffer, PUINT length) {
    if (block_pointer == nullptr || sub_block == nullptr || buffer == nullptr) return FALSE;
    // Text queries write their ANSI form into the caller's block, so it must be writable, and the
    // returned pointers last only as long as it does.
    auto* block = static_cast<uint8_t*>(const_cast<void*>(block_pointer));
    const size_t total = kestrova::load_le16(block);
    // The marker's place follows from the resource length in the first word. Without it there is
    // no ANSI area to write to, so the query is refused.
    if (std::memcmp(block + align4(total), kMarker, 4) != 0) return FALSE;

    Node node;
    if (!read_node(block, 0, total, node)) return FALSE;
    std::string_view path(sub_block);
    while (!path.empty()) {
        while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
        if (path.empty()) break;
        const size_t cut = path.find('\\');
        const std::string_view wanted = path.substr(0, cut);
        // The rest keeps its leading backslash, which the next round strips. "\A\B" looks up A,
        // then B among A's children; "\" or an empty path stays at the root.
        path = cut == std::string_view::npos ? std::string_view() : path.substr(cut);
        Node child;
        bool found = false;
        // Siblings start on four-byte boundaries, so the next is sought at the aligned end of the
        // last. The parent's end is the limit for each child.
        for (size_t at = node.children; at < node.end && read_node(block, at, node.end, child);
             at = align4(child.end)) {
            if (same_key(child.key, wanted)) {
                found = true;
                break;
            }
        }
        if (!found) return FALSE;
        node = child;
    }
    if (node.value_bytes == 0) return FALSE;
    if (!node.text) {
        *buffer = block + node.value;
        if (length != nullptr) *length = static_cast<UINT>(node.value_bytes);
        return TRUE;
    }
    // Text: up to its NUL, converted into the mirrored place of the ANSI area.
    size_t units = 0;
    while (units * 2 < node.value_bytes && kestrova::load_le16(block + node.value + units * 2) != 0) ++units;
    std::u16string wide(units, u'\0');
    for (size_t i = 0; i < units; ++i) wide[i] = kestrova::load_le16(block + node.value + i * 2);
    char* ansi = reinterpret_cast<char*>(block + align4(total) + 4 + node.value);
    // With total 100 and a value at 40, the text goes to 100 + 4 + 40 = 144 and the block ends at
    // 204, leaving 60 bytes. One is held back for the NUL.
    const size_t room = total - node.value;  // the mirrored area's bytes from here
    int written = 0;
    if (units > 0) {
        written = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(units), ansi,
                                      static_cast<int>(room > 0 ? room - 1 : 0), nullptr, nullptr);
        if (written < 0) written = 0;
    }
    ansi[written] = '\0';
    *buffer = ansi;
    // The length of text is in ANSI bytes with the NUL included: "1.0" reports 4.
    if (length != nullptr) *length = static_cast<UINT>(written + 1);
    return TRUE;
}
