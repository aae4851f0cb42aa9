/*
 * Turns an element tree into the bytes of a compound file in one pass over a buffer sized
 * beforehand. The tree is first flattened into directory entries, whose order also fixes the order
 * of stream data. Writer then computes the sector counts and places the regions one after another:
 * FAT, DIFAT, directory, mini FAT, mini stream, big streams. The stream writers fill in each
 * entry's start sector and rewrite its directory slot, and the FAT goes into the buffer last, once
 * each chain is known.
 */
#include "platform/storage/compound_writer.h"

#include <deque>

#include "platform/storage/compound_format.h"
#include "platform/storage/element_name.h"
#include "platform/storage/storage_interfaces.h"

namespace kestrova::storage {

using namespace format;

namespace {

struct OutEntry {
    const Element* element = nullptr;
    BYTE type = kTypeUnused;
    BYTE colour = kBlack;
    DWORD left = kNoStream, right = kNoStream, child = kNoStream;
    DWORD start = kEndOfChain;
    ULONGLONG size = 0;
};

size_t ceil_div(size_t a, size_t b) { return (a + b - 1) / b; }

// Links ids[lo, hi) (sorted by name) as a tree split at the middle: every
// level but the last is full, so colouring the last level red when it is
// incomplete (black otherwise) gives equal black heights and no red child
// of a red node. Returns the subtree's root id.
DWORD link_balanced(std::vector<OutEntry>& out, const std::vector<DWORD>& ids, size_t lo, size_t hi, int depth,
                    int last_level, bool last_level_red) {
    if (lo >= hi) return kNoStream;
    // For five ids the middle is index 2, the halves are [0, 2) and [3, 5), and their middles are
    // 1 and 4. Indexes 0 and 3 end up alone on level 2.
    size_t mid = lo + (hi - lo) / 2;
    OutEntry& e = out[ids[mid]];
    e.colour = (depth == last_level && last_level_red) ? kRed : kBlack;
    DWORD left = link_balanced(out, ids, lo, mid, depth + 1, last_level, last_level_red);
    DWORD right = link_balanced(out, ids, mid + 1, hi, depth + 1, last_level, last_level_red);
    out[ids[mid]].left = left;
    out[ids[mid]].right = right;
    return ids[mid];
}

// Finds the depth link_balanced will reach, since the colouring needs it beforehand. Five children
// need levels 0 to 2, which have room for seven, so the last level is red; seven fill them and all
// nodes are black. A single child counts as full, so the root of the tree is never red.
DWORD link_children(std::vector<OutEntry>& out, const std::vector<DWORD>& ids) {
    size_t n = ids.size();
    if (n == 0) return kNoStream;
    int last_level = 0;
    while ((size_t{2} << last_level) - 1 < n) ++last_level;  // levels 0..last_level hold n
    bool full = (size_t{2} << last_level) - 1 == n;
    return link_balanced(out, ids, 0, n, 0, last_level, !full);
}

// Directory entries in breadth order: the root, then each storage's
// children together, in name order.
std::vector<OutEntry> plan_directory(const Element& root) {
    std::vector<OutEntry> out(1);
    out[0].element = &root;
    out[0].type = kTypeRoot;
    std::deque<DWORD> storages{0};
    while (!storages.empty()) {
        DWORD parent = storages.front();
        storages.pop_front();
        std::vector<DWORD> ids;
        // The loop walks the element's own vector, not out, so the push_back below may reallocate
        // out without disturbing it.
        for (const auto& c : out[parent].element->children) {
            OutEntry e;
            e.element = c.get();
            // STGTY_STORAGE and STGTY_STREAM have the same values as the format's entry types, so
            // a cast is enough. A foreign type keeps its name and type but gets no size and no
            // children.
            e.type = static_cast<BYTE>(c->type);
            if (c->type == STGTY_STREAM) e.size = c->data.size();
            ids.push_back(static_cast<DWORD>(out.size()));
            out.push_back(e);
            if (c->type == STGTY_STORAGE) storages.push_back(ids.back());
        }
        out[parent].child = link_children(out, ids);
    }
    return out;
}

class Writer {
public:
    Writer(const Element& root, int shift) : ssz_(size_t{1} << shift), shift_(shift), entries_(plan_directory(root)) {}

    // The order matters: layout fixes the region positions the other steps use, and the zero fill
    // supplies the fields that are never written, such as times and class ids. The buffer is moved
    // out at the end, so a Writer runs once.
    std::vector<BYTE> run() {
        layout();
        bytes_.assign((1 + total_) * ssz_, 0);
        write_fat_and_difat();
        write_directory();
        write_mini();
        write_big_streams();
        write_header();
        return std::move(bytes_);
    }

private:
    // The header takes up a whole sector ahead of sector 0, so with 512-byte sectors sector 0
    // starts at byte 512 and sector 3 at byte 2048.
    BYTE* sector(size_t n) { return bytes_.data() + (n + 1) * ssz_; }
    void set_fat(size_t n, DWORD value) { fat_[n] = value; }
    // For sectors laid out in a row: chain(5, 3) links 5 to 6 and 6 to 7 and ends the chain at 7.
    // A count of 0 writes nothing.
    void chain(size_t first, size_t count) {
        for (size_t i = 0; i < count; ++i) set_fat(first + i, i + 1 < count ? static_cast<DWORD>(first + i + 1) : kEndOfChain);
    }

    // Counts the sectors of each region and derives its first sector from the regions before it.
    // Empty streams take no room; the others go to the mini stream or to sectors of their own,
    // depending on the cutoff.
    void layout() {
        size_t mini_sectors = 0;
        big_ = 0;
        for (const OutEntry& e : entries_) {
            if (e.type != kTypeStream || e.size == 0) continue;
            if (e.size < kMiniStreamCutoff) mini_sectors += ceil_div(e.size, kMiniSectorSize);
            else big_ += ceil_div(e.size, ssz_);
        }
        mini_count_ = mini_sectors;
        dir_ = ceil_div(entries_.size() * kDirEntrySize, ssz_);
        minifat_ = ceil_div(mini_sectors * 4, ssz_);
        ministream_ = ceil_div(mini_sectors * kMiniSectorSize, ssz_);
        size_t rest = dir_ + minifat_ + ministream_ + big_;
        size_t per_fat = ssz_ / 4;
        fat_sectors_ = 0;
        // The FAT also has to describe its own sectors and those of the DIFAT, so its size is
        // raised until it covers itself. With 128 entries per sector, 127 other sectors need one
        // FAT sector, but 128 need two: the first try gives 1, then 129 sectors call for 2, and
        // 130 still fit.
        for (;;) {
            difat_sectors_ = fat_sectors_ > kHeaderDifatEntries ? ceil_div(fat_sectors_ - kHeaderDifatEntries, per_fat - 1) : 0;
            size_t need = ceil_div(rest + fat_sectors_ + difat_sectors_, per_fat);
            if (need <= fat_sectors_) break;
            fat_sectors_ = need;
        }
        total_ = fat_sectors_ + difat_sectors_ + rest;
        first_dir_ = fat_sectors_ + difat_sectors_;
        first_minifat_ = first_dir_ + dir_;
        first_ministream_ = first_minifat_ + minifat_;
        first_big_ = first_ministream_ + ministream_;
        // Entries past the last used sector keep this free mark, which pads the final FAT sector.
        fat_.assign(fat_sectors_ * per_fat, kFreeSect);
    }

    void write_fat_and_difat() {
        for (size_t i = 0; i < fat_sectors_; ++i) set_fat(i, kFatSect);
        for (size_t i = 0; i < difat_sectors_; ++i) set_fat(fat_sectors_ + i, kDifSect);
        chain(first_dir_, dir_);
        chain(first_minifat_, minifat_);
        chain(first_ministream_, ministream_);
        // Big-stream chains are added by write_big_streams before the FAT is stored.
    }

    void store_fat() {
        size_t per_fat = ssz_ / 4;
        for (size_t i = 0; i < fat_.size(); ++i) store_le32(sector(i / per_fat) + 4 * (i % per_fat), fat_[i]);
        size_t per_difat = per_fat - 1;
        for (size_t d = 0; d < difat_sectors_; ++d) {
            BYTE* s = sector(fat_sectors_ + d);
            for (size_t i = 0; i < per_difat; ++i) {
                // The FAT starts at sector 0, so the index of a FAT sector is also its sector
                // number. The header lists the first ones and these sectors continue from there,
                // the last slot of each linking to the next.
                size_t fat_index = kHeaderDifatEntries + d * per_difat + i;
                store_le32(s + 4 * i, fat_index < fat_sectors_ ? static_cast<DWORD>(fat_index) : kFreeSect);
            }
            store_le32(s + 4 * per_difat, d + 1 < difat_sectors_ ? static_cast<DWORD>(fat_sectors_ + d + 1) : kEndOfChain);
        }
    }

    // Packs the small streams in entry order, with starts counted in mini sectors from the
    // beginning of the mini stream. A first stream of 100 bytes takes mini sectors 0 and 1, so the
    // next one starts at 2.
    void write_mini() {
        size_t next = 0;
        std::vector<DWORD> minifat(minifat_ * ssz_ / 4, kFreeSect);
        for (OutEntry& e : entries_) {
            if (e.type != kTypeStream || e.size == 0 || e.size >= kMiniStreamCutoff) continue;
            size_t count = ceil_div(e.size, kMiniSectorSize);
            e.start = static_cast<DWORD>(next);
            for (size_t i = 0; i < count; ++i) {
                minifat[next + i] = i + 1 < count ? static_cast<DWORD>(next + i + 1) : kEndOfChain;
            }
            // The mini stream's sectors are contiguous, so its bytes are too.
            std::memcpy(sector(first_ministream_) + next * kMiniSectorSize, e.element->data.data(), e.size);
            next += count;
        }
        for (size_t i = 0; i < minifat.size(); ++i) store_le32(sector(first_minifat_) + 4 * i, minifat[i]);
        // The root entry carries the place and length of the mini stream itself, which is why it
        // is written only after the small streams are counted.
        entries_[0].start = mini_count_ ? static_cast<DWORD>(first_ministream_) : kEndOfChain;
        entries_[0].size = mini_count_ * kMiniSectorSize;
        rewrite_entry(0);
        for (size_t i = 1; i < entries_.size(); ++i) rewrite_entry(i);
    }

    void write_big_streams() {
        size_t next = first_big_;
        for (size_t i = 1; i < entries_.size(); ++i) {
            OutEntry& e = entries_[i];
            // The cutoff test has to agree with the one in layout, which reserved the room;
            // otherwise streams would run past their region.
            if (e.type != kTypeStream || e.size < kMiniStreamCutoff) continue;
            size_t count = ceil_div(e.size, ssz_);
            e.start = static_cast<DWORD>(next);
            chain(next, count);
            std::memcpy(sector(next), e.element->data.data(), e.size);
            next += count;
            rewrite_entry(i);
        }
        // Only now are the big streams' chains in fat_, so storing it any earlier would leave
        // their sectors marked free.
        store_fat();
    }

    void write_directory() {
        // Unused slots of the last sector are free entries.
        size_t slots = dir_ * ssz_ / kDirEntrySize;
        // A zero link would name entry 0, the root, so the links are set to kNoStream explicitly.
        // Five entries of 128 bytes take two 512-byte sectors with eight slots, leaving slots 5 to
        // 7 to be filled here.
        for (size_t i = entries_.size(); i < slots; ++i) {
            BYTE* p = sector(first_dir_) + i * kDirEntrySize;
            store_le32(p + 68, kNoStream);
            store_le32(p + 72, kNoStream);
            store_le32(p + 76, kNoStream);
        }
    }

    // Writes the slot from the current state of the entry, so it can be called again once a start
    // is known. The root gets the fixed name whatever its element is called.
    void rewrite_entry(size_t i) {
        const OutEntry& e = entries_[i];
        BYTE* p = sector(first_dir_) + i * kDirEntrySize;
        std::u16string name = i == 0 ? std::u16string(u"Root Entry") : e.element->name;
        write_entry_name(p, name);
        p[66] = e.type;
        p[67] = e.colour;
        store_le32(p + 68, e.left);
        store_le32(p + 72, e.right);
        store_le32(p + 76, e.child);
        bool has_data = e.type == kTypeStream || e.type == kTypeRoot;
        store_le32(p + 116, has_data ? e.start : 0);
        store_le32(p + 120, static_cast<DWORD>(e.size));
        store_le32(p + 124, static_cast<DWORD>(e.size >> 32));
        if (e.type == kTypeStream && e.size == 0) store_le32(p + 116, kEndOfChain);
    }

    void write_header() {
        BYTE* h = bytes_.data();
        std::memcpy(h, kSignature, sizeof kSignature);
        store_le16(h + 24, 0x003E);
        store_le16(h + 26, shift_ == 12 ? 4 : 3);
        store_le16(h + 28, 0xFFFE);
        store_le16(h + 30, static_cast<WORD>(shift_));
        store_le16(h + 32, 6);
        // The count of directory sectors is given in version 4 only; version 3 requires zero here.
        store_le32(h + 40, shift_ == 12 ? static_cast<DWORD>(dir_) : 0);
        store_le32(h + 44, static_cast<DWORD>(fat_sectors_));
        store_le32(h + 48, static_cast<DWORD>(first_dir_));
        store_le32(h + 56, kMiniStreamCutoff);
        store_le32(h + 60, minifat_ ? static_cast<DWORD>(first_minifat_) : kEndOfChain);
        store_le32(h + 64, static_cast<DWORD>(minifat_));
        store_le32(h + 68, difat_sectors_ ? static_cast<DWORD>(fat_sectors_) : kEndOfChain);
        store_le32(h + 72, static_cast<DWORD>(difat_sectors_));
        for (size_t i = 0; i < kHeaderDifatEntries; ++i) {
            store_le32(h + 76 + 4 * i, i < fat_sectors_ ? static_cast<DWORD>(i) : kFreeSect);
        }
    }

    size_t ssz_;
    int shift_;
    std::vector<OutEntry> entries_;
    std::vector<BYTE> bytes_;
    std::vector<DWORD> fat_;
    size_t dir_ = 0, minifat_ = 0, ministream_ = 0, big_ = 0, mini_count_ = 0;
    size_t fat_sectors_ = 0, difat_sectors_ = 0, total_ = 0;
    size_t first_dir_ = 0, first_minifat_ = 0, first_ministream_ = 0, first_big_ = 0;
};

}  // namespace

// Any shift other than 12 falls back to 9, so the Writer only meets the two valid sector sizes.
std::vector<BYTE> write_compound_file(const Element& root, int sector_shift) {
    return Writer(root, sector_shift == 12 ? 12 : 9).run();
}

}  // namespace kestrova::storage
