/*
 * Implements the Win32 resource calls on top of a parsed ResourceTree. A lookup turns the type and
 * name into ResourceKeys, asks the module's tree, and hands the address of the matching
 * ResourceData back as the HRSRC. LoadResource and SizeofResource fetch the tree again and check
 * that it owns that address before reading it, so a handle has to be used with the module it came
 * from. String loading bypasses handles: find_string walks a string block, and its callers copy,
 * convert or point into the UTF-16 text. The process-wide resource language steers FindResourceA,
 * while string lookups ask for the neutral language.
 */
#include "platform/resources/resource.h"

#include <atomic>
#include <cstring>

#include "platform/base/code_page.h"
#include "platform/base/cstring.h"
#include "platform/base/last_error.h"
#include "platform/resources/module_table.h"

using kestrova::pe::ResourceData;
using kestrova::pe::ResourceKey;
using kestrova::pe::ResourceTree;
using kestrova::resources_detail::resources_of;

namespace {

constexpr int kStringsPerBlock = 16;

// A type or name as FindResource takes it: MAKEINTRESOURCE, "#123", or text.
ResourceKey key_from(LPCSTR text) {
    if (IS_INTRESOURCE(text)) return ResourceKey::from_id(static_cast<WORD>(reinterpret_cast<ULONG_PTR>(text)));
    if (text[0] == '#' && text[1] != '\0') {
        // The loop stops once value passes 0xFFFF, so it cannot overflow however many digits
        // follow. "#123" becomes id 123; "#70000" and "#12a" fail the test below and are looked up
        // as ordinary names.
        DWORD value = 0;
        const char* p = text + 1;
        while (*p >= '0' && *p <= '9' && value <= 0xFFFF) value = value * 10 + static_cast<DWORD>(*p++ - '0');
        if (*p == '\0' && value <= 0xFFFF) return ResourceKey::from_id(static_cast<WORD>(value));
    }
    // A length of -1 makes the count include the NUL: "OK" needs 3 units, and pop_back leaves 2.
    // If the conversion fails, the one-unit buffer shrinks to an empty name.
    const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string name(needed > 0 ? static_cast<size_t>(needed) : 1u, u'\0');
    if (needed > 0) MultiByteToWideChar(CP_ACP, 0, text, -1, name.data(), needed);
    name.pop_back();  // the NUL
    return ResourceKey::from_name(std::move(name));
}

// The handle is the address of an entry in the tree's data vector, so it means nothing once that
// tree is gone. Null stays null.
HRSRC as_handle(const ResourceData* data) { return reinterpret_cast<HRSRC>(const_cast<ResourceData*>(data)); }

HRSRC find(HMODULE module, LPCSTR type, LPCSTR name, WORD language, bool sublanguages = false) {
    // MAKEINTRESOURCE(0) is a null pointer too, so id 0 is refused here as well.
    if (type == nullptr || name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto tree = resources_of(module);
    if (!tree) return nullptr;
    const ResourceKey type_key = key_from(type);
    const ResourceData* data = tree->find(type_key, key_from(name), language, sublanguages);
    if (data == nullptr) {
        // The types are scanned again after a miss just to choose the error code: a known type
        // means that the name was at fault.
        bool type_present = false;
        for (const auto& t : tree->types()) type_present = type_present || t.key.matches(type_key);
        SetLastError(type_present ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    return as_handle(data);
}

// The entry `id` of the module's string tables, as UTF-16 units pointing
// into the resource, which `tree` keeps alive. False when the block or the
// entry is missing.
bool find_string(HMODULE module, UINT id, std::shared_ptr<const ResourceTree>& tree, const char16_t*& text,
                 size_t& length) {
    // Strings are stored sixteen to a block and blocks are numbered from 1: id 100 is entry 4 of
    // block 100 / 16 + 1 = 7.
    const UINT block = id / kStringsPerBlock + 1;
    // Block numbers are 16-bit resource ids; without this test the cast below would wrap a larger
    // one onto an unrelated block.
    if (block > 0xFFFF) return false;
    tree = resources_of(module);
    if (!tree) return false;
    const ResourceData* data = tree->find(ResourceKey::from_id(6), ResourceKey::from_id(static_cast<WORD>(block)),
                                          MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    if (data == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return false;
    }
    const uint8_t* p = tree->bytes(*data);
    size_t left = data->size / 2;
    // A block has no index: each entry is a 16-bit count followed by that many units, so the
    // earlier ones must be stepped over. With "Yes", "" and "No" stored first, the text of entry 2
    // starts at byte 2 + 6 + 2 + 2 = 12. Running out of units before the wanted entry means it is
    // absent.
    for (UINT entry = 0;; ++entry) {
        if (left == 0) return false;
        WORD count;
        std::memcpy(&count, p, 2);
        --left;
        p += 2;
        if (count > left) return false;
        // An empty entry also ends up here, giving true with length 0, which lets callers tell it
        // from a missing one.
        if (entry == id % kStringsPerBlock) {
            text = reinterpret_cast<const char16_t*>(p);
            length = count;
            return true;
        }
        left -= count;
        p += size_t{count} * 2;
    }
}

std::string to_code_page(const char16_t* text, size_t length, UINT code_page) {
    // WideCharToMultiByte treats a zero length as an error, so empty text is answered before the
    // call.
    if (length == 0) return {};
    const int wide = static_cast<int>(length);
    const int needed = WideCharToMultiByte(code_page, 0, text, wide, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return {};
    std::string bytes(static_cast<size_t>(needed), '\0');
    WideCharToMultiByte(code_page, 0, text, wide, bytes.data(), needed, nullptr, nullptr);
    return bytes;
}

// The longest prefix of at most `limit` bytes that ends on a character
// boundary of the code page.
size_t whole_characters(const std::string& bytes, size_t limit, UINT code_page) {
    size_t i = 0;
    while (i < bytes.size()) {
        const size_t step = IsDBCSLeadByteEx(code_page, static_cast<BYTE>(bytes[i])) ? 2 : 1;
        if (i + step > limit) break;
        i += step;
    }
    // A lead byte at the very end still counts as a step of 2 and can carry i one past the size.
    return std::min(i, bytes.size());
}

class ResourceStringHost : public kestrova::StringHost {
public:
    // As the framework's: an empty text counts as missing.
    BOOL LoadString(UINT id, CString& text) override {
        auto loaded = kestrova::load_string_cp(kestrova::resource_module(), id, CP_ACP);
        // On FALSE the caller's text is left as it was.
        if (!loaded || loaded->empty()) return FALSE;
        text = CString(std::string_view(*loaded));
        return TRUE;
    }
};

}  // namespace

// The span points into the module's resource rather than a copy, so it must not outlive the
// module. It is empty both for a missing resource and for one of size 0.
std::span<const uint8_t> kestrova::resources_detail::resource_bytes(HMODULE module, LPCSTR name, LPCSTR type) {
    HRSRC found = FindResourceA(module, name, type);
    if (found == nullptr) return {};
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    if (bytes == nullptr) return {};
    return {bytes, SizeofResource(module, found)};
}

kestrova::StringHost& kestrova::resource_string_host() {
    static ResourceStringHost host;
    return host;
}

// The interface's language may be another sublanguage of the one a
// resource is held in (a library of Canadian French, the program's box
// faces in French of France): that variant comes before the neutral one.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
    return find(module, type, name, kestrova::resource_language(), true);
}

// Sublanguages are not tried here: with French of France and neutral entries held, asking for
// French of Canada gives the neutral one.
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
    return find(module, type, name, language);
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const auto tree = resources_of(module);
    const auto* data = reinterpret_cast<const ResourceData*>(resource);
    // owns compares addresses without reading through the handle, so a null handle or one from
    // another module's tree ends in the error.
    if (!tree || !tree->owns(data)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<uint8_t*>(tree->bytes(*data));
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

// 0 is also the honest size of an empty resource; the last error is set just for a handle this
// module does not own.
DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const auto tree = resources_of(module);
    const auto* data = reinterpret_cast<const ResourceData*>(resource);
    if (!tree || !tree->owns(data)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return 0;
    }
    return data->size;
}

// LoadResource hands out memory the tree keeps, so there is nothing to release; FALSE is how Win32
// reports success here.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int buffer_max) {
    if (buffer == nullptr || buffer_max <= 0) return 0;
    buffer[0] = '\0';
    auto text = kestrova::load_string_cp(module, id, CP_ACP);
    if (!text) return 0;
    // The text was converted with CP_ACP, and GetACP names that same page for finding character
    // boundaries. One byte is held back for the NUL, so a buffer_max of 1 yields "".
    const size_t n = whole_characters(*text, static_cast<size_t>(buffer_max - 1), GetACP());
    std::memcpy(buffer, text->data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int buffer_max) {
    if (buffer == nullptr || buffer_max < 0) return 0;
    std::shared_ptr<const ResourceTree> tree;
    const char16_t* text = nullptr;
    size_t length = 0;
    const bool found = find_string(module, id, tree, text, length);
    // This must come before the write to buffer[0], because in this mode buffer is really the
    // address of a pointer. The stored pointer outlasts the local `tree`, so it relies on the
    // module staying loaded.
    if (buffer_max == 0) {
        *reinterpret_cast<const char16_t**>(buffer) = found ? text : nullptr;
        return found ? static_cast<int>(length) : 0;
    }
    buffer[0] = u'\0';
    if (!found) return 0;
    const size_t n = std::min(length, static_cast<size_t>(buffer_max - 1));
    std::memcpy(buffer, text, n * 2);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

namespace kestrova {

namespace {
std::atomic<LANGID> g_resource_language{MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL)};
}  // namespace

void set_resource_language(LANGID language) { g_resource_language = language; }

LANGID resource_language() { return g_resource_language; }

LANGID module_language(HMODULE module) {
    const auto tree = module ? resources_of(module) : nullptr;
    if (!tree) return MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
    for (const auto& type : tree->types()) {
        // The data_count test matters because first_data of a name without data may index another
        // name's entry or the end of the vector.
        if (!type.key.matches(ResourceKey::from_id(6)) || type.names.empty() || type.names[0].data_count == 0) continue;
        return tree->data()[type.names[0].first_data].language;
    }
    return MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);
}

std::optional<std::string> load_string_cp(HMODULE module, UINT id, UINT code_page) {
    std::shared_ptr<const ResourceTree> tree;
    const char16_t* text = nullptr;
    size_t length = 0;
    // The local `tree` holds the resource while text is converted. A conversion that fails gives
    // "" rather than nullopt.
    if (!find_string(module, id, tree, text, length)) return std::nullopt;
    return to_code_page(text, length, code_page);
}

}  // namespace kestrova
