// Feeds arbitrary bytes to the PE resource reader, then walks whatever it
// accepted the way LoadString, FindResource and VerQueryValue do.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/resources/module_table.h"
#include "platform/resources/pe_image.h"
#include "platform/resources/resource.h"
#include "platform/resources/resource_tree.h"

using kestrova::pe::PeImage;
using kestrova::pe::ResourceKey;
using kestrova::pe::ResourceTree;

// Parses the input as a PE image, moves that image into a resource tree, and reads through
// whatever the tree exposes: the data entries, a few lookups by id and name, then version values.
// A refusal by either parser ends the run early. The volatile sum keeps the reads from being
// optimised away.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto image = PeImage::parse(std::vector<uint8_t>(data, data + size), error);
    if (!image) return 0;
    auto tree = ResourceTree::parse(std::move(*image), error);
    if (!tree) return 0;
    volatile uint32_t sum = 0;
    for (const auto& d : tree->data()) {
        const uint8_t* p = tree->bytes(d);
        // One byte in 64 keeps large entries cheap, and the last byte is read separately: a size
        // of 130 touches offsets 0, 64, 128 and 129.
        for (DWORD i = 0; i < d.size; i += 64) sum = sum + p[i];
        if (d.size > 0) sum = sum + p[d.size - 1];
    }
    // Type 6 is RT_STRING, where block b holds string ids from (b - 1) * 16, so block 253 covers
    // 4032 to 4047.
    for (WORD block : {1, 2, 253, 295}) {
        if (const auto* d = tree->find(ResourceKey::from_id(6), ResourceKey::from_id(block), 0x409)) {
            sum = sum + d->size;
        }
    }
    tree->find(ResourceKey::from_name(u"TEXTS"), ResourceKey::from_name(u"GREETING"), 0);

    // Version resources, laid out as GetFileVersionInfoA hands them over.
    for (const auto& type : tree->types()) {
        // Numeric type 16 is RT_VERSION.
        if (type.key.is_name || type.key.id != 16) continue;
        for (const auto& name : type.names) {
            for (size_t i = 0; i < name.data_count; ++i) {
                const auto& d = tree->data()[name.first_data + i];
                auto block = kestrova::resources_detail::version_block(tree->bytes(d), d.size);
                if (block.empty()) continue;
                for (const char* path : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\040904E4\\ProductVersion",
                                         "\\StringFileInfo\\040C04E4\\FileDescription"}) {
                    LPVOID value = nullptr;
                    UINT value_length = 0;
                    if (VerQueryValueA(block.data(), path, &value, &value_length) && value_length > 0) {
                        // Reads the last byte the returned length covers, which tests pointer and
                        // length together.
                        sum = sum + static_cast<const uint8_t*>(value)[value_length - 1];
                    }
                }
            }
        }
    }
    return 0;
}
