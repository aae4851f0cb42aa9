#pragma once
// The resource directory of a PE file, read once into a flat tree of
// types, names and languages. The three levels are checked as they are
// read: a loop, a level too deep, a count or an offset past the section
// refuses the whole file.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/resources/pe_image.h"

namespace kestrova::pe {

// A resource type or name: a 16-bit id, or a counted UTF-16 name.
struct ResourceKey {
    bool is_name = false;
    WORD id = 0;
    std::u16string name;

    static ResourceKey from_id(WORD id) { return ResourceKey{false, id, {}}; }
    static ResourceKey from_name(std::u16string name) { return ResourceKey{true, 0, std::move(name)}; }
    // Ids compare by value, names ignoring case as Windows does.
    bool matches(const ResourceKey& other) const;
};

// One language of one resource: where its bytes are in the file.
struct ResourceData {
    LANGID language = 0;
    DWORD code_page = 0;
    size_t offset = 0;
    DWORD size = 0;
};

struct ResourceName {
    ResourceKey key;
    size_t first_data = 0;  // range in ResourceTree::data()
    size_t data_count = 0;
};

struct ResourceType {
    ResourceKey key;
    std::vector<ResourceName> names;
};

class ResourceTree {
public:
    // Reads the directory of `image`; an image without one gives an empty
    // tree. On a damaged directory returns null and says why in `error`.
    static std::shared_ptr<const ResourceTree> parse(PeImage image, std::string& error);

    const std::vector<ResourceType>& types() const { return types_; }
    const std::vector<ResourceData>& data() const { return data_; }

    // The resource with that type and name, in `language` when present,
    // else (with `sublanguages`) in another sublanguage of its language,
    // else the neutral language, else the first one listed.
    const ResourceData* find(const ResourceKey& type, const ResourceKey& name, LANGID language,
                             bool sublanguages = false) const;
    // Its bytes (size() of them), 4-byte aligned so that callers may read
    // 16- and 32-bit units in place.
    const uint8_t* bytes(const ResourceData& data) const;
    bool owns(const ResourceData* data) const {
        return !data_.empty() && data >= data_.data() && data < data_.data() + data_.size();
    }

    explicit ResourceTree(PeImage image) : image_(std::move(image)) {}

private:
    class Reader;
    PeImage image_;
    std::vector<ResourceType> types_;
    std::vector<ResourceData> data_;
    // Copies of resources whose place in the file is not aligned, made on
    // first use.
    mutable std::vector<std::unique_ptr<uint8_t[]>> aligned_;
    mutable std::mutex aligned_lock_;
};

}  // namespace kestrova::pe
