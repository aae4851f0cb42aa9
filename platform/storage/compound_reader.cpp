/*
 * Parses a compound file held in memory into a tree of Elements with their stream data copied out.
 * Reader works in stages that each rely on the one before: the header gives the sector size, the
 * FAT lets chains be followed, the directory lists the entries, and the mini stream holds the
 * small streams. Only then is the tree built. Damage found at any stage ends the run with an error
 * code and no tree.
 */
#include "platform/storage/compound_reader.h"

#include <algorithm>

#include "platform/storage/compound_format.h"
#include "platform/storage/element_name.h"
#include "platform/storage/storage_interfaces.h"

namespace kestrova::storage {

using namespace format;

namespace {

// Storages nested deeper than this are taken as a damaged file: no writer
// needs them, and the tree is walked recursively elsewhere.
constexpr int kMaxDepth = 200;

// One decoded directory record. left and right link siblings within one storage, child leads to
// the sibling tree beneath a storage, and start is the first sector of the entry's data.
struct DirEntry {
    std::u16string name;
    BYTE type = 0;
    DWORD left = kNoStream, right = kNoStream, child = kNoStream;
    DWORD start = kEndOfChain;
    ULONGLONG size = 0;
};

// Borrows the input bytes without copying them, so they must stay valid while run() works; the
// result does not refer to them.
class Reader {
public:
    Reader(const BYTE* bytes, size_t size) : bytes_(bytes), size_(size) {}

    ReadResult run() {
        ReadResult r;
        r.hr = read_header();
        if (r.hr == S_OK) r.hr = read_fat();
        if (r.hr == S_OK) r.hr = read_directory();
        if (r.hr == S_OK) r.hr = read_mini_stream();
        if (r.hr == S_OK) r.hr = build_tree(r.root);
        // build_tree may fail halfway, so the partial tree is discarded and a caller sees either a
        // whole tree or none.
        if (r.hr != S_OK) r.root.reset();
        return r;
    }

private:
    // Copies sector n, zero-filling what lies past the end of a short file.
    void copy_sector(DWORD n, BYTE* out, size_t count) const {
        // Sector 0 follows the header, which takes up one full sector: with 512-byte sectors,
        // sector 2 starts at (2 + 1) * 512 = 1536.
        size_t offset = (static_cast<size_t>(n) + 1) * sector_size_;
        size_t have = offset < size_ ? std::min(count, size_ - offset) : 0;
        if (have) std::memcpy(out, bytes_ + offset, have);
        std::memset(out + have, 0, count - have);
    }

    // Follows a chain from start through `table`, at most max_length links,
    // every link below `limit` and none seen twice in this chain.
    HRESULT walk(DWORD start, const std::vector<DWORD>& table, size_t limit, size_t max_length,
                 std::vector<DWORD>& chain) {
        chain.clear();
        // Each walk stamps the sectors it visits with its own number, so seen_ need not be cleared
        // between walks. Numbering starts at 1, so fresh zero entries do not match.
        ++walk_id_;
        if (seen_.size() < limit) seen_.resize(limit, 0);
        DWORD s = start;
        // Stopping at max_length is not an error, and neither is a chain that ends early; callers
        // that need an exact length check chain.size() themselves.
        while (chain.size() < max_length && s != kEndOfChain) {
            // This also catches the special marks such as kFreeSect in the middle of a chain, as
            // they lie far above any real limit.
            if (s >= limit || s >= table.size()) return STG_E_DOCFILECORRUPT;
            if (seen_[s] == walk_id_) return STG_E_DOCFILECORRUPT;
            seen_[s] = walk_id_;
            chain.push_back(s);
            s = table[s];
        }
        return S_OK;
    }

    HRESULT read_header() {
        // The signature test also guarantees kHeaderSize bytes, so the fixed offsets read below
        // are in range. Its error differs from the damage codes, which lets a caller tell a
        // foreign file from a broken one.
        if (!has_compound_signature(bytes_, size_)) return STG_E_FILEALREADYEXISTS;
        const BYTE* h = bytes_;
        if (load_le16(h + 28) != 0xFFFE) return STG_E_INVALIDHEADER;
        WORD shift = load_le16(h + 30);
        // The shift gives sectors of 512 bytes (9) or 4096 bytes (12).
        if (shift != 9 && shift != 12) return STG_E_INVALIDHEADER;
        if (load_le16(h + 32) != 6) return STG_E_INVALIDHEADER;
        sector_size_ = size_t{1} << shift;
        version4_ = shift == 12;
        if (size_ < sector_size_) return STG_E_DOCFILECORRUPT;
        // Rounds up so that a truncated last sector still counts: 1636 bytes with 512-byte sectors
        // leave 1124 after the header, which makes 3 sectors.
        sector_count_ = (size_ - sector_size_ + sector_size_ - 1) / sector_size_;
        fat_sectors_ = load_le32(h + 44);
        first_dir_ = load_le32(h + 48);
        cutoff_ = load_le32(h + 56);
        first_minifat_ = load_le32(h + 60);
        first_difat_ = load_le32(h + 68);
        difat_sectors_ = load_le32(h + 72);
        // Bounding both counts by the real file size keeps a forged header from causing huge
        // tables or long loops.
        if (fat_sectors_ > sector_count_ || difat_sectors_ > sector_count_) return STG_E_DOCFILECORRUPT;
        return S_OK;
    }

    HRESULT read_fat() {
        std::vector<DWORD> fat_list;
        // Collects one FAT sector number. Unused slots are skipped, and so is whatever follows
        // once the header's count is reached.
        auto take = [&](DWORD s) {
            if (fat_list.size() >= fat_sectors_ || s == kFreeSect || s == kEndOfChain) return S_OK;
            if (s >= sector_count_) return STG_E_DOCFILECORRUPT;
            fat_list.push_back(s);
            return S_OK;
        };
        for (size_t i = 0; i < kHeaderDifatEntries; ++i) {
            if (HRESULT hr = take(load_le32(bytes_ + 76 + 4 * i)); hr != S_OK) return hr;
        }
        // The DIFAT chain: each sector lists FAT sectors and ends with the next one.
        const size_t per_sector = sector_size_ / 4 - 1;
        std::vector<BYTE> buf(sector_size_);
        std::vector<bool> seen(sector_count_, false);
        DWORD s = first_difat_;
        for (DWORD n = 0; n < difat_sectors_ && fat_list.size() < fat_sectors_; ++n) {
            if (s == kEndOfChain || s == kFreeSect) break;
            // A repeated sector would mean a DIFAT loop.
            if (s >= sector_count_ || seen[s]) return STG_E_DOCFILECORRUPT;
            seen[s] = true;
            copy_sector(s, buf.data(), sector_size_);
            for (size_t i = 0; i < per_sector; ++i) {
                if (HRESULT hr = take(load_le32(buf.data() + 4 * i)); hr != S_OK) return hr;
            }
            // The last slot of the sector is the link to the next one, not a FAT sector number.
            s = load_le32(buf.data() + 4 * per_sector);
        }
        fat_.resize(fat_list.size() * (sector_size_ / 4));
        for (size_t i = 0; i < fat_list.size(); ++i) {
            copy_sector(fat_list[i], buf.data(), sector_size_);
            // Keeps the list order: entry j of the i-th listed FAT sector describes sector i * 128
            // + j when sectors are 512 bytes.
            for (size_t j = 0; j < sector_size_ / 4; ++j) fat_[i * (sector_size_ / 4) + j] = load_le32(buf.data() + 4 * j);
        }
        // The last FAT sector usually describes more sectors than the file has; the surplus is cut
        // off, so a 10-sector file keeps 10 entries of 128.
        if (fat_.size() > sector_count_) fat_.resize(sector_count_);
        return S_OK;
    }

    // Reads whole sectors, so the result may be longer than the data wanted, or shorter if the
    // chain ends before max_sectors.
    HRESULT read_chain_bytes(DWORD start, size_t max_sectors, std::vector<BYTE>& out) {
        std::vector<DWORD> chain;
        if (HRESULT hr = walk(start, fat_, sector_count_, max_sectors, chain); hr != S_OK) return hr;
        out.resize(chain.size() * sector_size_);
        for (size_t i = 0; i < chain.size(); ++i) copy_sector(chain[i], out.data() + i * sector_size_, sector_size_);
        return S_OK;
    }

    HRESULT read_directory() {
        std::vector<BYTE> dir;
        if (HRESULT hr = read_chain_bytes(first_dir_, sector_count_, dir); hr != S_OK) return hr;
        size_t count = dir.size() / kDirEntrySize;
        if (count == 0) return STG_E_DOCFILECORRUPT;
        entries_.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const BYTE* e = dir.data() + i * kDirEntrySize;
            DirEntry& d = entries_[i];
            d.name = read_entry_name(e);
            d.type = e[66];
            d.left = load_le32(e + 68);
            d.right = load_le32(e + 72);
            d.child = load_le32(e + 76);
            d.start = load_le32(e + 116);
            // Version 3 writers were allowed to leave the high half uninitialised.
            d.size = load_le32(e + 120);
            if (version4_) d.size |= static_cast<ULONGLONG>(load_le32(e + 124)) << 32;
        }
        // Entry 0 must be the root: read_mini_stream and build_tree both start from it without
        // looking further.
        if (entries_[0].type != kTypeRoot) return STG_E_DOCFILECORRUPT;
        return S_OK;
    }

    // The root entry's own data is the mini stream, a container for the small streams. It lies in
    // ordinary sectors, while the mini FAT chains the 64-byte pieces inside it.
    HRESULT read_mini_stream() {
        const DirEntry& root = entries_[0];
        if (root.size > size_) return STG_E_DOCFILECORRUPT;
        size_t needed = (root.size + sector_size_ - 1) / sector_size_;
        if (needed) {
            if (HRESULT hr = read_chain_bytes(root.start, needed, mini_stream_); hr != S_OK) return hr;
            if (mini_stream_.size() < root.size) return STG_E_DOCFILECORRUPT;
            // Trimming the sector padding lets read_stream notice pieces that reach past the real
            // end.
            mini_stream_.resize(root.size);
        }
        if (first_minifat_ == kEndOfChain || first_minifat_ == kFreeSect) return S_OK;
        std::vector<BYTE> raw;
        if (HRESULT hr = read_chain_bytes(first_minifat_, sector_count_, raw); hr != S_OK) return hr;
        minifat_.resize(raw.size() / 4);
        for (size_t i = 0; i < minifat_.size(); ++i) minifat_[i] = load_le32(raw.data() + 4 * i);
        return S_OK;
    }

    HRESULT read_stream(const DirEntry& d, std::vector<BYTE>& out) {
        // Checked before the narrowing cast and the resize, so a false size cannot trigger a huge
        // allocation.
        if (d.size > size_) return STG_E_DOCFILECORRUPT;  // no stream is longer than its file
        size_t size = static_cast<size_t>(d.size);
        // An empty stream succeeds without its start field being looked at.
        if (size == 0) return S_OK;
        std::vector<DWORD> chain;
        // The header's cutoff decides where the data lives: shorter streams are chained through
        // the mini FAT, the rest, including one of exactly that size, through the FAT.
        if (d.size < cutoff_) {
            size_t mini_sectors = (mini_stream_.size() + kMiniSectorSize - 1) / kMiniSectorSize;
            size_t needed = (size + kMiniSectorSize - 1) / kMiniSectorSize;
            if (HRESULT hr = walk(d.start, minifat_, mini_sectors, needed, chain); hr != S_OK) return hr;
            if (chain.size() < needed) return STG_E_DOCFILECORRUPT;
            out.resize(size);
            for (size_t i = 0; i < needed; ++i) {
                size_t from = static_cast<size_t>(chain[i]) * kMiniSectorSize;
                size_t count = std::min(kMiniSectorSize, size - i * kMiniSectorSize);
                // The last mini sector may be partial. With a 100-byte mini stream, sector 1 holds
                // 36 bytes, so a stream wanting 40 from it is refused.
                if (from + count > mini_stream_.size()) return STG_E_DOCFILECORRUPT;
                std::memcpy(out.data() + i * kMiniSectorSize, mini_stream_.data() + from, count);
            }
            return S_OK;
        }
        size_t needed = (size + sector_size_ - 1) / sector_size_;
        if (HRESULT hr = walk(d.start, fat_, sector_count_, needed, chain); hr != S_OK) return hr;
        if (chain.size() < needed) return STG_E_DOCFILECORRUPT;
        out.resize(size);
        for (size_t i = 0; i < needed; ++i) {
            // The last sector is copied in part: 5000 bytes in 512-byte sectors need 10, and the
            // tenth supplies 392.
            size_t count = std::min(sector_size_, size - i * sector_size_);
            copy_sector(chain[i], out.data() + i * sector_size_, count);
        }
        return S_OK;
    }

    // Walks the sibling tree below `storage_entry` (whatever its shape or
    // colours) and adds every element to `parent`. Each directory entry may
    // appear once in the whole file, which ends cycles.
    HRESULT add_children(DWORD first, Element& parent, int depth, std::vector<std::pair<DWORD, Element*>>& pending) {
        std::vector<DWORD> todo;
        if (first != kNoStream) todo.push_back(first);
        while (!todo.empty()) {
            DWORD id = todo.back();
            todo.pop_back();
            if (id >= entries_.size() || visited_[id]) return STG_E_DOCFILECORRUPT;
            visited_[id] = true;
            const DirEntry& d = entries_[id];
            // Siblings are queued before the entry itself is judged, so the links of an unused or
            // dropped entry are still followed.
            if (d.left != kNoStream) todo.push_back(d.left);
            if (d.right != kNoStream) todo.push_back(d.right);
            if (d.type == kTypeUnused || d.type == kTypeRoot) continue;
            if (d.name.empty() || parent.find(d.name)) continue;  // unusable or shadowed: dropped
            auto e = std::make_unique<Element>();
            e->name = d.name;
            e->type = d.type;
            if (d.type == kTypeStream) {
                if (HRESULT hr = read_stream(d, e->data); hr != S_OK) return hr;
            }
            // The pointer returned by insert goes into pending, so that the next level can add
            // children to this element in place.
            Element* added = parent.insert(std::move(e));
            if (d.type == kTypeStorage) {
                // depth is the parent's, with the root at 0, so a storage at level 200 is accepted
                // and one at 201 is refused.
                if (depth + 1 > kMaxDepth) return STG_E_DOCFILECORRUPT;
                pending.emplace_back(id, added);
            }
        }
        return S_OK;
    }

    HRESULT build_tree(std::unique_ptr<Element>& root) {
        root = std::make_unique<Element>();
        root->name = entries_[0].name;
        root->type = STGTY_STORAGE;
        visited_.assign(entries_.size(), false);
        // Marking the root as visited makes any link back to it count as damage.
        visited_[0] = true;
        // Breadth by levels keeps the depth known without recursion.
        std::vector<std::pair<DWORD, Element*>> level{{0, root.get()}};
        for (int depth = 0; !level.empty(); ++depth) {
            std::vector<std::pair<DWORD, Element*>> next;
            // Each storage found on this level has its children read now, and the storages among
            // those form the next level.
            for (auto [id, element] : level) {
                if (HRESULT hr = add_children(entries_[id].child, *element, depth, next); hr != S_OK) return hr;
            }
            level = std::move(next);
        }
        return S_OK;
    }

    const BYTE* bytes_;
    size_t size_;
    size_t sector_size_ = 512;
    bool version4_ = false;
    size_t sector_count_ = 0;
    DWORD fat_sectors_ = 0, first_dir_ = 0, cutoff_ = kMiniStreamCutoff, first_minifat_ = 0, first_difat_ = 0,
          difat_sectors_ = 0;
    std::vector<DWORD> fat_, minifat_;
    std::vector<BYTE> mini_stream_;
    std::vector<DirEntry> entries_;
    std::vector<bool> visited_;
    // Number of the last walk that touched each sector; shared by FAT and mini FAT walks, as each
    // has its own walk_id_.
    std::vector<DWORD> seen_;
    DWORD walk_id_ = 0;
};

}  // namespace

bool has_compound_signature(const BYTE* bytes, size_t size) {
    // The size is tested first, so a short buffer is not read at all.
    return size >= kHeaderSize && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

ReadResult read_compound_file(const BYTE* bytes, size_t size) { return Reader(bytes, size).run(); }

}  // namespace kestrova::storage
