/*
 * Turns a registry tree into one block of bytes and back. Encoding writes the two root keys depth
 * first into a body, then puts a magic text, the body's length and its CRC-32 in front. Decoding
 * checks that frame first, then parses the body with a bounds-checked cursor and hands over the
 * tree only when everything fits. Names are compared without regard to case by one folding rule,
 * and sub-keys are kept sorted by it: lookups search by halves, and the decoder rejects a file in
 * another order. A change to the folding can therefore make files already written unreadable.
 */
#include "platform/registry/hive.h"

#include <algorithm>
#include <array>
#include <set>

namespace kestrova::registry {

namespace {

constexpr std::string_view kMagic = "KESTROVA HIVE 1\n";
// The roots are written under these two names whatever their Key objects are called, and
// decode_hive demands exactly them.
constexpr std::string_view kCurrentUserName = "HKEY_CURRENT_USER";
constexpr std::string_view kLocalMachineName = "HKEY_LOCAL_MACHINE";

// Code page 1252 bytes 0x80-0x9F as Unicode; the rest map to themselves.
constexpr std::array<char16_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Folds one code page 1252 byte to its capital as a UTF-16 unit. Most accented letters lie 0x20
// above their capital, so 0xE9 gives 0xC9; 0xF7 is the division sign and has none. The switch
// holds the letters whose capital lies elsewhere.
char16_t upper_char(unsigned char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 0x20);
    if (c >= 0xE0 && c != 0xF7 && c != 0xFF) return static_cast<char16_t>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x0160;  // š
    case 0x9C: return 0x0152;  // œ
    case 0x9E: return 0x017D;  // ž
    case 0xFF: return 0x0178;  // ÿ
    }
    if (c >= 0x80 && c < 0xA0) return kHigh1252[c - 0x80];
    return c;
}

// The common reflected CRC-32, as in zip files: "123456789" gives 0xCBF43926. The table is built
// once, on the first call.
uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

class Writer {
public:
    // The array from le() is a temporary that lives to the end of this statement; bytes() has
    // copied it by then. Only the low 16 bits are written, so a name has to be shorter than 65536
    // bytes.
    void u16(uint32_t v) { bytes(reinterpret_cast<const char*>(le(v, 2).data()), 2); }
    void u32(uint32_t v) { bytes(reinterpret_cast<const char*>(le(v, 4).data()), 4); }
    void u64(uint64_t v) { bytes(reinterpret_cast<const char*>(le(v, 8).data()), 8); }
    void bytes(const char* p, size_t n) { out.append(p, n); }
    void name(const std::string& s) {
        u16(static_cast<uint32_t>(s.size()));
        out += s;
    }
    void key(const Key& k) { key(k, k.name); }
    // Layout of a key: name, last write time, value count, the values, sub-key count, the sub-keys
    // in the same form. Reader::key reads the fields in this order, so the two must change
    // together. The separate name serves the roots.
    void key(const Key& k, const std::string& key_name) {
        name(key_name);
        u64(k.last_write);
        u32(static_cast<uint32_t>(k.values.size()));
        for (const Value& v : k.values) {
            name(v.name);
            u32(v.type);
            u32(static_cast<uint32_t>(v.data.size()));
            bytes(reinterpret_cast<const char*>(v.data.data()), v.data.size());
        }
        u32(static_cast<uint32_t>(k.subkeys.size()));
        for (const Key& s : k.subkeys) key(s);
    }
    std::string out;

private:
    // Lowest byte first on any machine: 0x1234 with n = 2 gives 0x34, 0x12.
    static std::array<unsigned char, 8> le(uint64_t v, int n) {
        std::array<unsigned char, 8> b{};
        for (int i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
        return b;
    }
};

// A cursor over bytes it does not own; they must outlive it. Each read either succeeds and moves
// on or returns false with the reason in error.
class Reader {
public:
    explicit Reader(std::string_view b) : data_(b) {}

    bool u16(uint32_t& v) { return le(2, v); }
    bool u32(uint32_t& v) { return le(4, v); }
    bool u64(uint64_t& v) {
        uint32_t lo = 0, hi = 0;
        if (!le(4, lo) || !le(4, hi)) return false;
        v = (static_cast<uint64_t>(hi) << 32) | lo;
        return true;
    }
    bool take(size_t n, std::string_view& out) {
        // Compared with what is left rather than as pos_ + n, which could overflow for a huge n.
        // pos_ never passes the end, so the subtraction cannot go below zero.
        if (n > data_.size() - pos_) return fail("truncated");
        out = data_.substr(pos_, n);
        pos_ += n;
        return true;
    }
    bool name(size_t limit, std::string& out) {
        uint32_t n = 0;
        std::string_view s;
        if (!u16(n) || !take(n, s)) return false;
        if (n > limit) return fail("name too long");
        if (s.find('\0') != std::string_view::npos) return fail("name holds a NUL");
        out.assign(s);
        return true;
    }
    size_t left() const { return data_.size() - pos_; }
    bool fail(const char* why) {
        // The first reason stays, as later failures only follow from it. Returning false lets
        // callers write "return fail(...)".
        if (error.empty()) error = why;
        return false;
    }

    bool key(Key& k, size_t depth) {
        // The roots have depth 0. The limit also bounds the recursion, so a damaged file cannot
        // use up the stack.
        if (depth > kMaxDepth) return fail("tree too deep");
        uint32_t count = 0;
        if (!name(kMaxKeyName, k.name) || !u64(k.last_write) || !u32(count)) return false;
        // A backslash separates keys in a path, so a key with one in its name could not be
        // reached. The roots are exempt here because decode_hive checks their names.
        if (depth > 0 && (k.name.empty() || k.name.find('\\') != std::string::npos)) return fail("bad key name");
        // A value takes at least 10 bytes; a count beyond that is damage, not a reason to allocate.
        if (count > left() / 10) return fail("value count beyond the file");
        // Holds folded names, so "Size" and "SIZE" count as duplicates, just as find_value would
        // take them for the same. One value with an empty name is allowed.
        std::set<std::u16string> seen;
        k.values.resize(count);
        for (Value& v : k.values) {
            uint32_t size = 0;
            std::string_view data;
            if (!name(kMaxValueName, v.name) || !u32(v.type) || !u32(size) || !take(size, data)) return false;
            if (!seen.insert(fold(v.name)).second) return fail("duplicate value name");
            v.data.assign(data.begin(), data.end());
        }
        if (!u32(count)) return false;
        // The smallest key takes 18 bytes: 2 for the name length, 8 for the time and 4 for each of
        // the two counts. With 40 bytes left, a count of 3 is refused before anything is
        // allocated.
        if (count > left() / 18) return fail("sub-key count beyond the file");
        k.subkeys.resize(count);
        for (size_t i = 0; i < k.subkeys.size(); ++i) {
            if (!key(k.subkeys[i], depth + 1)) return false;
            // Strictly rising order is what the binary search in subkey_position relies on; an
            // equal neighbour is a duplicate.
            if (i > 0 && compare_names(k.subkeys[i - 1].name, k.subkeys[i].name) >= 0)
                return fail("sub-keys out of order or duplicated");
        }
        return true;
    }

    static std::u16string fold(std::string_view s) {
        std::u16string f;
        f.reserve(s.size());
        for (unsigned char c : s) f.push_back(upper_char(c));
        return f;
    }

    std::string error;

private:
    bool le(int n, uint32_t& v) {
        if (static_cast<size_t>(n) > left()) return fail("truncated");
        v = 0;
        // The inner cast matters where char is signed: a byte of 0x80 or more would otherwise be
        // widened with its sign and set all the higher bits.
        for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(data_[pos_ + i])) << (8 * i);
        pos_ += n;
        return true;
    }
    std::string_view data_;
    size_t pos_ = 0;
};

}  // namespace

// Orders by folded characters, not by locale. When one name begins the other, the shorter comes
// first: "ab" before "ABC".
int compare_names(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = upper_char(static_cast<unsigned char>(a[i]));
        char16_t y = upper_char(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool same_name(std::string_view a, std::string_view b) { return a.size() == b.size() && compare_names(a, b) == 0; }

// Binary search for the first sub-key not below the name, which is also where a new one must be
// inserted to keep the order. With "Apple" and "Cat", "bird" gives 1 and "dog" gives 2, the end.
size_t subkey_position(const Key& key, std::string_view name) {
    auto it = std::lower_bound(key.subkeys.begin(), key.subkeys.end(), name,
                               [](const Key& k, std::string_view n) { return compare_names(k.name, n) < 0; });
    return static_cast<size_t>(it - key.subkeys.begin());
}

// The position alone proves nothing, as it may be that of the next larger name, hence the
// comparison. The pointer goes stale when the vector of sub-keys changes.
Key* find_subkey(Key& key, std::string_view name) {
    size_t i = subkey_position(key, name);
    return i < key.subkeys.size() && same_name(key.subkeys[i].name, name) ? &key.subkeys[i] : nullptr;
}

// Values are not kept sorted, so this looks through them in turn. An empty name finds the value
// stored without a name.
Value* find_value(Key& key, std::string_view name) {
    for (Value& v : key.values)
        if (same_name(v.name, name)) return &v;
    return nullptr;
}

std::string encode_hive(const Hive& hive) {
    Writer body;
    body.key(hive.current_user, std::string(kCurrentUserName));
    body.key(hive.local_machine, std::string(kLocalMachineName));
    return frame_hive_body(body.out);
}

// Length and checksum cover the body alone, not the magic. The body is framed as given, without a
// check that it parses.
std::string frame_hive_body(std::string_view body) {
    Writer file;
    file.bytes(kMagic.data(), kMagic.size());
    file.u32(static_cast<uint32_t>(body.size()));
    file.u32(crc32(body));
    file.out += body;
    return file.out;
}

// On failure hive keeps its old contents and error tells why; on success error is left alone.
bool decode_hive(std::string_view bytes, Hive& hive, std::string& error) {
    Reader head(bytes);
    std::string_view magic, body;
    uint32_t size = 0, sum = 0;
    if (!head.take(kMagic.size(), magic) || magic != kMagic) {
        error = "not a hive file";
        return false;
    }
    // Needs an exact fit: a body cut short and extra bytes behind it are both refused.
    if (!head.u32(size) || !head.u32(sum) || !head.take(size, body) || head.left() != 0) {
        error = "the file's length does not match its header";
        return false;
    }
    if (crc32(body) != sum) {
        error = "checksum mismatch";
        return false;
    }
    Reader r(body);
    Hive h;
    if (!r.key(h.current_user, 0) || !r.key(h.local_machine, 0)) {
        error = r.error;
        return false;
    }
    // Compared exactly, case included, since the encoder writes these spellings.
    if (h.current_user.name != kCurrentUserName || h.local_machine.name != kLocalMachineName) {
        error = "unexpected root keys";
        return false;
    }
    // The checksum only shows that the body is as it was written; bytes that belong to no key are
    // still refused.
    if (r.left() != 0) {
        error = "bytes after the last key";
        return false;
    }
    // Parsed into a local tree first, so the caller never sees one that is half filled.
    hive = std::move(h);
    return true;
}

}  // namespace kestrova::registry
