// The format codec on its own: what the writer lays out and what the reader
// accepts or refuses.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/storage/compound_format.h"
#include "platform/storage/compound_reader.h"
#include "platform/storage/compound_writer.h"
#include "platform/storage/docfile.h"
#include "platform/storage/element_name.h"
#include "platform/storage/storage_interfaces.h"
#include "tests/platform/storage/storage_test_util.h"

namespace kestrova::storage {
namespace {

using namespace format;
using test::pattern_bytes;

// The new element belongs to its parent afterwards. The pointer handed back is borrowed, which
// lets a storage just added serve as the parent in the next call.
Element* add(Element& parent, const std::u16string& name, DWORD type, const std::string& data = "") {
    auto e = std::make_unique<Element>();
    e->name = name;
    e->type = type;
    e->data.assign(data.begin(), data.end());
    return parent.insert(std::move(e));
}

std::unique_ptr<Element> new_root() {
    auto r = std::make_unique<Element>();
    r->type = STGTY_STORAGE;
    return r;
}

// name path ("a/b/c") -> stream bytes, or "<storage>".
void flatten(const Element& e, const std::string& prefix, std::map<std::string, std::string>& out) {
    for (const auto& c : e.children) {
        // Each UTF-16 unit is cut to one byte, so U+00C9 becomes the byte C9, and names differing
        // only in their high bytes would share a key. Both sides of a comparison pass through this
        // function, so the loss does not upset it.
        std::string path = prefix + std::string(c->name.begin(), c->name.end());
        if (c->type == STGTY_STORAGE) {
            out[path] = "<storage>";
            flatten(*c, path + "/", out);
        } else {
            out[path] = std::string(c->data.begin(), c->data.end());
        }
    }
}

std::map<std::string, std::string> contents(const std::vector<BYTE>& file) {
    ReadResult r = read_compound_file(file.data(), file.size());
    EXPECT_EQ(r.hr, S_OK);
    std::map<std::string, std::string> out;
    // A failed read has been reported by now and gives an empty map, so no caller has to deal with
    // a null root.
    if (r.root) flatten(*r.root, "", out);
    return out;
}

// An independent look at the directory of a file we wrote: every storage's
// children must form a red-black tree ordered as the format says.
struct Dir {
    std::vector<BYTE> file;
    size_t ssz;
    // The loaded FAT sectors joined end to end: fat[s] is the sector that follows s in its chain.
    std::vector<DWORD> fat;
    explicit Dir(std::vector<BYTE> f) : file(std::move(f)) {
        // Offset 30 holds the sector size as a power of two: 9 means 512 bytes, 12 means 4096.
        ssz = size_t{1} << load_le16(file.data() + 30);
        DWORD nfat = load_le32(file.data() + 44);
        // The header has room for 109 FAT sector locations, from offset 76. Those listed in the
        // DIFAT are not loaded, so the directory chain must lie within what these 109 map.
        for (DWORD i = 0; i < nfat && i < 109; ++i) {
            DWORD s = load_le32(file.data() + 76 + 4 * i);
            // The header takes the place of one sector, so sector s starts at (s + 1) * ssz: with
            // 512-byte sectors, sector 0 is at byte 512.
            for (size_t j = 0; j < ssz / 4; ++j) fat.push_back(load_le32(file.data() + (s + 1) * ssz + 4 * j));
        }
    }
    const BYTE* entry(DWORD id) const {
        DWORD s = load_le32(file.data() + 48);
        // Entries are 128 bytes long, four to a 512-byte sector. Entry 9 is two steps along the
        // chain from the first directory sector and then the second slot there. at() throws if the
        // chain leaves the loaded FAT.
        for (DWORD skip = id / (ssz / 128); skip; --skip) s = fat.at(s);
        return file.data() + (s + 1) * ssz + (id % (ssz / 128)) * 128;
    }
    std::u16string name(DWORD id) const {
        const BYTE* e = entry(id);
        std::u16string n;
        // The length at offset 64 is in bytes and includes the terminator: "abc" is stored as 8,
        // which is four units, and the loop takes three. Comparing i + 1 keeps a length of 0 from
        // wrapping round; it gives an empty name.
        for (size_t i = 0; i + 1 < load_le16(e + 64) / 2u; ++i) n.push_back(load_le16(e + 2 * i));
        return n;
    }
    // Black height of the subtree, or -1 when a rule is broken.
    int check(DWORD id, const std::u16string* lo, const std::u16string* hi, bool parent_red, int& count) const {
        if (id == kNoStream) return 0;
        ++count;
        const BYTE* e = entry(id);
        bool red = e[67] == kRed;
        if (red && parent_red) return -1;
        std::u16string n = name(id);
        // The bounds come from the ancestors and hold for the whole subtree, not just the next
        // child; null means unbounded. Equal names fail as well. A cycle ends here too, since an
        // entry met again below itself breaks the bound it set.
        if ((lo && compare_names(*lo, n) >= 0) || (hi && compare_names(n, *hi) >= 0)) return -1;
        int l = check(load_le32(e + 68), lo, &n, red, count);
        int r = check(load_le32(e + 72), &n, hi, red, count);
        if (l < 0 || r < 0 || l != r) return -1;
        // A missing child counts 0 and a black entry adds one, so a lone black entry gives 1, and
        // still 1 with a red child below it.
        return l + (red ? 0 : 1);
    }
};

TEST(CompoundFormat, RoundTripKeepsTreeAndBytes) {
    auto root = new_root();
    add(*root, u"empty", STGTY_STREAM);
    add(*root, u"small", STGTY_STREAM, "abc");
    // Streams under 4096 bytes are kept in the mini stream, in pieces of 64 bytes, and longer ones
    // in sectors of their own. These two sit on either side of that cutoff.
    add(*root, u"edge4095", STGTY_STREAM, pattern_bytes(4095, 1));
    add(*root, u"edge4096", STGTY_STREAM, pattern_bytes(4096, 2));
    add(*root, u"big", STGTY_STREAM, pattern_bytes(10000, 3));
    Element* a = add(*root, u"Lessons", STGTY_STORAGE);
    Element* b = add(*a, u"L01", STGTY_STORAGE);
    add(*b, u"Text", STGTY_STREAM, "hello");
    add(*add(*b, u"Deep", STGTY_STORAGE), u"Leaf", STGTY_STREAM, pattern_bytes(700, 4));
    add(*root, u"\u00c9t\u00e9", STGTY_STREAM, "unicode");

    std::vector<BYTE> file = write_compound_file(*root);
    ASSERT_EQ(file.size() % 512, 0u);
    std::map<std::string, std::string> want;
    flatten(*root, "", want);
    EXPECT_EQ(contents(file), want);
    // Nothing in the output depends on anything but the tree.
    EXPECT_EQ(file, write_compound_file(*root));
    // Times and class ids are zero: entry 0 from offset 80 to 116.
    Dir d(file);
    // Besides the class id and the two times, the range takes in the four bytes of state bits
    // between them, at 96.
    const BYTE* e0 = d.entry(0);
    for (int i = 80; i < 116; ++i) EXPECT_EQ(e0[i], 0) << i;
}

TEST(CompoundFormat, VersionFourIsRead) {
    auto root = new_root();
    add(*root, u"small", STGTY_STREAM, "abc");
    add(*add(*root, u"S", STGTY_STORAGE), u"big", STGTY_STREAM, pattern_bytes(9000, 5));
    // The second argument is the sector shift: 12 gives sectors of 4096 bytes, which go with major
    // version 4 at header offset 26.
    std::vector<BYTE> file = write_compound_file(*root, 12);
    EXPECT_EQ(load_le16(file.data() + 26), 4);
    EXPECT_EQ(file.size() % 4096, 0u);
    std::map<std::string, std::string> want;
    flatten(*root, "", want);
    EXPECT_EQ(contents(file), want);
}

TEST(CompoundFormat, EveryChildCountGivesAValidRedBlackTree) {
    for (int n = 0; n <= 40; ++n) {
        auto root = new_root();
        // Mixed lengths and cases, inserted out of order.
        for (int i = n - 1; i >= 0; --i) {
            // 7919 and 1000 share no factor, so the numbers differ for each i: 1 gives "s919", 2
            // gives "s838", 3 gives "Storage757". Repeated names would be refused by check().
            std::string name = (i % 3 ? "s" : "Storage") + std::to_string(i * 7919 % 1000);
            add(*root, test::W(name), STGTY_STREAM, "x");
        }
        Dir d(write_compound_file(*root));
        int count = 0;
        DWORD top = load_le32(d.entry(0) + 76);
        // The root has no child when n is 0. Otherwise the colour of the top entry is tested here,
        // because check() is told its parent is not red and would accept a red one.
        if (top != kNoStream) {
            EXPECT_EQ(d.entry(top)[67], kBlack) << n;
        }
        EXPECT_GE(d.check(top, nullptr, nullptr, false, count), 0) << n;
        // An entry written but not linked into the tree breaks no order or colour rule; the count
        // is what reveals it.
        EXPECT_EQ(count, n);
    }
}

TEST(CompoundFormat, MoreThan109FatSectorsUseTheDifat) {
    auto root = new_root();
    // 109 FAT sectors map 109 * 128 sectors of 512 bytes: about 6.8 MB.
    std::string big = pattern_bytes(7'500'000, 6);
    add(*root, u"huge", STGTY_STREAM, big);
    add(*root, u"tiny", STGTY_STREAM, "t");
    std::vector<BYTE> file = write_compound_file(*root);
    // The big stream fills 14,649 sectors, which take at least 115 FAT sectors at 128 entries
    // each. The few locations past the header's 109 fit in one DIFAT sector, which holds 127.
    EXPECT_GT(load_le32(file.data() + 44), 109u);
    EXPECT_EQ(load_le32(file.data() + 72), 1u);
    auto got = contents(file);
    // Compared inside EXPECT_TRUE so that a failure does not print millions of bytes.
    EXPECT_TRUE(got["huge"] == big);
    EXPECT_EQ(got["tiny"], "t");
}

// A small file whose layout the damage cases rely on: sector 0 FAT,
// 1 directory, 2 mini FAT, 3 mini stream, 4.. the stream "big".
std::vector<BYTE> small_file() {
    auto root = new_root();
    // 5000 bytes take ten sectors, 4 to 13. The other two streams take four and two mini sectors,
    // 384 bytes in sector 3. With the root there are four entries, which exactly fill the one
    // directory sector.
    add(*root, u"big", STGTY_STREAM, pattern_bytes(5000, 7));
    add(*root, u"s1", STGTY_STREAM, pattern_bytes(200, 8));
    add(*root, u"s2", STGTY_STREAM, pattern_bytes(100, 9));
    return write_compound_file(*root);
}

BYTE* sector(std::vector<BYTE>& f, DWORD n) { return f.data() + (n + 1) * 512; }
// Directory entry of a name in the flat small file.
BYTE* entry_named(std::vector<BYTE>& f, const std::u16string& name) {
    for (int i = 0; i < 4; ++i) {
        Dir d(f);
        // The Dir has its own copy of the bytes, so the result must point into f for a caller's
        // change to reach the file.
        if (d.name(i) == name) return sector(f, 1) + i * 128;
    }
    return nullptr;
}

TEST(CompoundFormat, DamagedFilesGiveErrors) {
    struct Case {
        const char* what;
        // In the FAT cases 4 * 6 is the entry of sector 6, the third sector of "big". Writing 5
        // there makes sectors 5 and 6 follow each other for ever; ending the chain there leaves
        // three sectors for 5000 bytes that need ten.
        std::function<void(std::vector<BYTE>&)> damage;
        // Bytes that do not start as a compound file give one error, a header with impossible
        // fields another, and broken structure behind a good header a third.
        HRESULT want;
    } cases[] = {
        {"wrong signature", [](auto& f) { f[0] = 'X'; }, STG_E_FILEALREADYEXISTS},
        {"shorter than a header", [](auto& f) { f.resize(300); }, STG_E_FILEALREADYEXISTS},
        {"byte order", [](auto& f) { store_le16(f.data() + 28, 0xFEFF); }, STG_E_INVALIDHEADER},
        {"sector shift", [](auto& f) { store_le16(f.data() + 30, 20); }, STG_E_INVALIDHEADER},
        {"loop in a stream chain", [](auto& f) { store_le32(sector(f, 0) + 4 * 6, 5); }, STG_E_DOCFILECORRUPT},
        {"sector past the end", [](auto& f) { store_le32(sector(f, 0) + 4 * 6, 90000); }, STG_E_DOCFILECORRUPT},
        {"chain ends early", [](auto& f) { store_le32(sector(f, 0) + 4 * 6, kEndOfChain); }, STG_E_DOCFILECORRUPT},
        {"loop in the directory chain", [](auto& f) { store_le32(sector(f, 0) + 4 * 1, 1); }, STG_E_DOCFILECORRUPT},
        {"loop in the mini FAT", [](auto& f) { store_le32(sector(f, 2) + 0, 0); }, STG_E_DOCFILECORRUPT},
        {"size past the file", [](auto& f) { store_le32(entry_named(f, u"big") + 120, 0x7FFFFFF0); }, STG_E_DOCFILECORRUPT},
        {"mini size past the mini stream",
         [](auto& f) { store_le32(entry_named(f, u"s2") + 120, 4000); }, STG_E_DOCFILECORRUPT},
        {"directory cycle",
         [](auto& f) {
             // Every entry points back at the root's first child.
             DWORD top = load_le32(sector(f, 1) + 76);
             // Offset 68 is the left sibling. The first child becomes its own sibling, so a walk
             // that did not notice repeats would not end.
             for (int i = 1; i < 4; ++i) store_le32(sector(f, 1) + i * 128 + 68, top);
         },
         STG_E_DOCFILECORRUPT},
        {"sibling past the directory", [](auto& f) { store_le32(sector(f, 1) + 128 + 72, 77); }, STG_E_DOCFILECORRUPT},
        {"root of another type", [](auto& f) { sector(f, 1)[66] = 2; }, STG_E_DOCFILECORRUPT},
        {"more FAT sectors than the file", [](auto& f) { store_le32(f.data() + 44, 5000); }, STG_E_DOCFILECORRUPT},
        {"file cut short", [](auto& f) { f.resize(f.size() - 1024); }, STG_E_DOCFILECORRUPT},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh file, so one kind of damage cannot hide another.
        std::vector<BYTE> f = small_file();
        c.damage(f);
        ReadResult r = read_compound_file(f.data(), f.size());
        EXPECT_EQ(r.hr, c.want) << c.what;
        EXPECT_EQ(r.root, nullptr) << c.what;
    }
}

TEST(CompoundFormat, TolerantOfHarmlessOddities) {
    // A last sector cut short, an uninitialised high size half in version 3,
    // and an unordered, all-red tree are still read.
    std::vector<BYTE> f = small_file();
    // "big" uses 392 bytes of the last sector, so these 100 bytes are padding and no stream loses
    // data. The 1024 bytes cut in the damage cases take two whole sectors of it.
    f.resize(f.size() - 100);
    for (int i = 1; i < 4; ++i) {
        sector(f, 1)[i * 128 + 67] = kRed;
        // Offset 124 is the upper half of the 64-bit size. Taken at its word, it would put the
        // stream far past the end of the file.
        store_le32(sector(f, 1) + i * 128 + 124, 0xDEADBEEF);
    }
    ReadResult r = read_compound_file(f.data(), f.size());
    ASSERT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.root->children.size(), 3u);
}

// A stream of 90 bytes whose name field holds 32 units of U+FFFF, no
// terminator, and a name length of 0xFFFF.
std::vector<BYTE> unterminated_name_file() {
    auto root = new_root();
    add(*root, std::u16string(31, u'\xFFFF'), STGTY_STREAM, pattern_bytes(90, 9));
    std::vector<BYTE> f = write_compound_file(*root);
    const Dir dir(f);
    // The entry lies in the copy held by dir; its offset there is applied to f, which is the file
    // being changed.
    BYTE* e = f.data() + (dir.entry(1) - dir.file.data());
    // 31 units fill bytes 0 to 61 of the name field, so the terminator at 62 is overwritten.
    store_le16(e + 62, 0xFFFF);
    store_le16(e + 64, 0xFFFF);
    return f;
}

TEST(CompoundFormat, ANameIsListedOpenedAndWrittenBackByOneRule) {
    const std::vector<BYTE> f = unterminated_name_file();
    const std::u16string name(31, u'\xFFFF');
    IStorage* root = nullptr;
    ASSERT_EQ(open_storage_in_memory(f.data(), f.size(), &root), S_OK);
    IEnumSTATSTG* listing = nullptr;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, &listing), S_OK);
    STATSTG st;
    ASSERT_EQ(listing->Next(1, &st, nullptr), S_OK);
    // The field holds 32 units, but a name has at most 31, so the listing must cut it there and
    // terminate it.
    EXPECT_EQ(std::u16string(st.pwcsName), name);
    IStream* stream = nullptr;
    EXPECT_EQ(root->OpenStream(st.pwcsName, nullptr, STGM_SHARE_EXCLUSIVE, 0, &stream), S_OK);
    if (stream) {
        char buf[100];
        ULONG got = 0;
        EXPECT_EQ(stream->Read(buf, sizeof buf, &got), S_OK);
        EXPECT_EQ(got, 90u);
        stream->Release();
    }
    // The listing's name belongs to the caller and is freed after OpenStream has used it.
    CoTaskMemFree(st.pwcsName);
    listing->Release();
    root->Release();

    const ReadResult first = read_compound_file(f.data(), f.size());
    ASSERT_EQ(first.hr, S_OK);
    const std::vector<BYTE> again = write_compound_file(*first.root);
    // Dir::name() goes by the stored length, so a match shows that the rewritten entry has a
    // proper length of 64 in place of 0xFFFF.
    EXPECT_EQ(Dir(again).name(1), name);
    EXPECT_EQ(contents(again), contents(f));
}

TEST(CompoundFormat, DifatLoopIsAnError) {
    auto root = new_root();
    add(*root, u"huge", STGTY_STREAM, pattern_bytes(7'500'000, 6));
    std::vector<BYTE> f = write_compound_file(*root);
    DWORD difat = load_le32(f.data() + 68);
    store_le32(f.data() + 72, 3);                  // claim more DIFAT sectors
    // The counts have to agree for the chain to be followed: 300 more FAT sectors, on top of the
    // few already past 109, need three DIFAT sectors of 127 locations.
    store_le32(f.data() + 44, load_le32(f.data() + 44) + 300);
    // The last four bytes of a DIFAT sector name the next one.
    store_le32(sector(f, difat) + 508, difat);     // and point the chain at itself
    EXPECT_EQ(read_compound_file(f.data(), f.size()).hr, STG_E_DOCFILECORRUPT);
}

TEST(CompoundFormat, RandomDamageNeverCrashes) {
    std::vector<BYTE> base = small_file();
    // A fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    unsigned x = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::vector<BYTE> f = base;
        for (int k = 0; k < 4; ++k) {
            // Unsigned arithmetic wraps as intended. The low bits of such a generator repeat
            // quickly, so the position and the byte are taken from higher ones.
            x = x * 1103515245u + 12345u;
            size_t at = (x >> 8) % f.size();
            x = x * 1103515245u + 12345u;
            f[at] = static_cast<BYTE>(x >> 16);
        }
        ReadResult r = read_compound_file(f.data(), f.size());
        // Damage may fall on stream content or padding and leave a readable file, so either
        // outcome is accepted as long as the result code and the tree agree.
        EXPECT_EQ(r.hr == S_OK, r.root != nullptr);
    }
}

}  // namespace
}  // namespace kestrova::storage
