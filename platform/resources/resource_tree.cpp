/*
 * Reads the resource directory of a PE image into flat vectors and answers lookups over them.
 * ResourceTree::parse creates the tree and has a Reader fill types_ and data_ in one depth-first
 * pass, where the first error abandons the whole tree. Names refer to data_ by index range, since
 * pointers would break as the vector grows during reading. After parse the tree is handed out as
 * const, and just the aligned copies are still added, under their lock. find returns pointers into
 * data_, and bytes and owns identify an entry by its address there, so both need the tree's own
 * entry, not a copy.
 */
#include "platform/resources/resource_tree.h"

#include <cstring>

namespace kestrova::pe {
namespace {

constexpr size_t kDirectorySize = 16;
constexpr size_t kEntrySize = 8;
constexpr size_t kDataEntrySize = 16;
// In the first word of an entry this bit marks a name offset instead of an id; in the second it
// marks a subdirectory instead of a data entry.
constexpr DWORD kHighBit = 0x80000000u;
// Far beyond any real library; bounds the work a file of shared
// subdirectories could otherwise multiply.
constexpr size_t kMaxEntries = 1u << 16;

// Both ranges lie 32 above their capitals: 0xE9 becomes 0xC9. 0xF7 is the division sign, not a
// letter, and 0xFF is left out because its capital is outside Latin-1. Other characters have to
// match exactly.
char16_t fold(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Latin-1 letters, as the system's upper-case table has them.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    return c;
}

}  // namespace

bool ResourceKey::matches(const ResourceKey& other) const {
    // An id does not match a name, even one spelled with the same digits.
    if (is_name != other.is_name) return false;
    if (!is_name) return id == other.id;
    if (name.size() != other.name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (fold(name[i]) != fold(other.name[i])) return false;
    return true;
}

// Walks the three levels (type, name, language) of the directory.
class ResourceTree::Reader {
public:
    Reader(ResourceTree& tree, size_t base, size_t length) : tree_(tree), base_(base), length_(length) {}

    bool read(std::string& error) {
        std::vector<Entry> types;
        if (!read_directory(0, 0, types, error)) return false;
        for (const Entry& t : types) {
            ResourceType type{t.key, {}};
            std::vector<Entry> names;
            if (!read_directory(t.target, 1, names, error)) return false;
            for (const Entry& n : names) {
                // first_data is taken before the languages are read, and read_data appends one
                // entry for each, so the range is contiguous. With 3 entries already stored and 2
                // languages here, it covers indexes 3 and 4.
                ResourceName name{n.key, tree_.data_.size(), 0};
                std::vector<Entry> languages;
                if (!read_directory(n.target, 2, languages, error)) return false;
                for (const Entry& l : languages) {
                    if (!read_data(l, error)) return false;
                    ++name.data_count;
                }
                type.names.push_back(std::move(name));
            }
            tree_.types_.push_back(std::move(type));
        }
        return true;
    }

private:
    struct Entry {
        ResourceKey key;
        DWORD target = 0;  // offset of the subdirectory or data entry
    };

    // Offsets in the directory count from its own start, which base_ places in the file. Nothing
    // is checked here, so callers test with inside first.
    const uint8_t* at(size_t offset) const { return tree_.image_.bytes().data() + base_ + offset; }
    // Subtracting, rather than adding offset and size, keeps a huge value from wrapping round.
    // With length_ 100, offset 96 and size 8, 8 <= 4 fails.
    bool inside(size_t offset, size_t size) const { return offset <= length_ && size <= length_ - offset; }

    bool read_directory(DWORD offset, int level, std::vector<Entry>& out, std::string& error) {
        // chain_ holds the directories on the path from the root to this one. Comparing with those
        // above catches a loop, yet lets two entries share a subdirectory.
        chain_[level] = offset;
        for (int i = 0; i < level; ++i) {
            if (chain_[i] == offset) {
                error = "the resource directory loops back on itself";
                return false;
            }
        }
        if (!inside(offset, kDirectorySize)) {
            error = "a resource directory lies outside the resource section";
            return false;
        }
        // The header counts named entries at byte 12 and id entries at byte 14; the two groups
        // follow it as one array.
        const size_t count = size_t{load_le16(at(offset) + 12)} + load_le16(at(offset) + 14);
        if (!inside(offset + kDirectorySize, count * kEntrySize)) {
            error = "a resource directory lists more entries than the section holds";
            return false;
        }
        // The total runs over the whole read and counts a shared subdirectory each time it is
        // reached, which is what bounds the work.
        visited_ += count;
        if (visited_ > kMaxEntries) {
            error = "the resource directory has too many entries";
            return false;
        }
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = at(offset + kDirectorySize + i * kEntrySize);
            const DWORD name = load_le32(e);
            const DWORD target = load_le32(e + 4);
            Entry entry;
            if (name & kHighBit) {
                if (!read_name(name & ~kHighBit, entry.key, error)) return false;
            } else {
                // Windows keeps only the low 16 bits of an id.
                entry.key = ResourceKey::from_id(static_cast<WORD>(name));
            }
            const bool is_directory = (target & kHighBit) != 0;
            // Types and names must lead to a subdirectory and languages to a data entry; the next
            // step reads target as one or the other with no further check of its kind.
            if (level < 2 && !is_directory) {
                error = "the resource directory is shallower than three levels";
                return false;
            }
            if (level == 2 && is_directory) {
                error = "the resource directory is deeper than three levels";
                return false;
            }
            entry.target = target & ~kHighBit;
            out.push_back(std::move(entry));
        }
        return true;
    }

    bool read_name(DWORD offset, ResourceKey& key, std::string& error) {
        // The order matters: the count word must be known to lie inside before it is read to
        // measure the characters after it.
        if (!inside(offset, 2) || !inside(offset + 2, size_t{load_le16(at(offset))} * 2)) {
            error = "a resource name lies outside the resource section";
            return false;
        }
        const size_t length = load_le16(at(offset));
        std::u16string name(length, u'\0');
        for (size_t i = 0; i < length; ++i) name[i] = static_cast<char16_t>(load_le16(at(offset + 2 + 2 * i)));
        key = ResourceKey::from_name(std::move(name));
        return true;
    }

    bool read_data(const Entry& entry, std::string& error) {
        if (!inside(entry.target, kDataEntrySize)) {
            error = "a resource data entry lies outside the resource section";
            return false;
        }
        const uint8_t* d = at(entry.target);
        ResourceData data;
        // At this level the key is the language id; a named entry has none and is filed as
        // neutral.
        data.language = entry.key.is_name ? 0 : entry.key.id;
        data.size = load_le32(d + 4);
        data.code_page = load_le32(d + 8);
        if (data.size != 0) {
            // Unlike the other offsets, this one is an address in the loaded image, so the image
            // maps it to a place in the file. Empty data skips the mapping and keeps offset 0.
            const auto offset = tree_.image_.file_offset(load_le32(d), data.size);
            if (!offset) {
                error = "a resource's data lies outside the file";
                return false;
            }
            data.offset = *offset;
        }
        tree_.data_.push_back(data);
        return true;
    }

    ResourceTree& tree_;
    size_t base_;
    size_t length_;
    DWORD chain_[3] = {};
    size_t visited_ = 0;
};

std::shared_ptr<const ResourceTree> ResourceTree::parse(PeImage image, std::string& error) {
    auto tree = std::make_shared<ResourceTree>(std::move(image));
    const PeImage& img = tree->image_;
    // An image without resources is not an error: it gives an empty tree, in which each lookup
    // finds nothing.
    if (img.resource_rva() != 0 && img.resource_size() != 0) {
        const auto base = img.file_offset(img.resource_rva(), 1);
        if (!base) {
            error = "the resource directory lies outside every section";
            return nullptr;
        }
        Reader reader(*tree, *base, img.bytes_after(img.resource_rva()));
        if (!reader.read(error)) return nullptr;
    }
    // bytes indexes aligned_ by an entry's position in data_, so there must be one slot per entry
    // before the tree is shared.
    tree->aligned_.resize(tree->data_.size());
    return tree;
}

const ResourceData* ResourceTree::find(const ResourceKey& type, const ResourceKey& name, LANGID language,
                                       bool sublanguages) const {
    for (const ResourceType& t : types_) {
        if (!t.key.matches(type)) continue;
        for (const ResourceName& n : t.names) {
            // A name with no data is passed over; otherwise the final fallback would return an
            // entry outside its range.
            if (!n.key.matches(name) || n.data_count == 0) continue;
            const ResourceData* first = data_.data() + n.first_data;
            const ResourceData* last = first + n.data_count;
            for (const ResourceData* d = first; d != last; ++d)
                if (d->language == language) return d;
            // Another sublanguage of the same language (French of Canada
            // asking, French of France held): its neutral one first, then
            // its default, then any.
            const WORD primary = language & 0x3FF;
            // Asking for 0x0C0C (French of Canada) gives primary 0x0C, so 0x000C is tried, then 1
            // << 10 | 0x0C = 0x040C, then any other French. Primary 0 skips this, as the neutral
            // search below covers it.
            if (sublanguages && primary != 0) {
                for (const WORD sub : {0, 1})  // neutral, default
                    for (const ResourceData* d = first; d != last; ++d)
                        if (d->language == (sub << 10 | primary)) return d;
                for (const ResourceData* d = first; d != last; ++d)
                    if ((d->language & 0x3FF) == primary) return d;
            }
            // The neutral language: primary language 0, whatever the sublanguage.
            for (const ResourceData* d = first; d != last; ++d)
                if ((d->language & 0x3FF) == 0) return d;
            return first;
        }
    }
    return nullptr;
}

const uint8_t* ResourceTree::bytes(const ResourceData& data) const {
    const uint8_t* p = image_.bytes().data() + data.offset;
    // The address in memory is tested, not the file offset, because that is what the caller will
    // read from.
    if (reinterpret_cast<uintptr_t>(p) % 4 == 0) return p;
    // Without the lock, two threads could both fill an empty slot, and the copy one of them had
    // returned would be freed. Once made, a copy stays until the tree goes, so its pointer remains
    // good.
    std::lock_guard lock(aligned_lock_);
    auto& copy = aligned_[static_cast<size_t>(&data - data_.data())];
    if (!copy) {
        copy = std::make_unique<uint8_t[]>(data.size);
        std::memcpy(copy.get(), p, data.size);
    }
    return copy.get();
}

}  // namespace kestrova::pe
