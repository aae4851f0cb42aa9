#pragma once
// The registry tree in memory, the case rule of its names, and the hive
// file's layout.
//
// Hive file (all integers little-endian):
//   16 bytes  "KESTROVA HIVE 1\n"
//   u32       body length, u32 CRC-32 of the body
//   body      key HKEY_CURRENT_USER, key HKEY_LOCAL_MACHINE
//   key       u16 name length, name, u64 last write (FILETIME),
//             u32 value count, values, u32 sub-key count, sub-keys
//   value     u16 name length, name, u32 type, u32 data length, data
// Sub-keys are stored in their enumeration order; the reader rejects
// anything out of order, duplicated, too deep, too long or left over.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::registry {

constexpr size_t kMaxKeyName = 255;
constexpr size_t kMaxValueName = 16383;
// Windows' own limit on the depth of a registry tree.
constexpr size_t kMaxDepth = 512;

struct Value {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct Key {
    std::string name;
    uint64_t last_write = 0;     // FILETIME: 100 ns since 1601-01-01 UTC
    std::vector<Value> values;   // in the order they were first set
    std::vector<Key> subkeys;    // ordered by compare_names
};

struct Hive {
    Key current_user;
    Key local_machine;
};

// Orders names as the registry does: by their letters upper-cased (ASCII and
// code page 1252), compared as Unicode characters. 0 means the same name.
int compare_names(std::string_view a, std::string_view b);
bool same_name(std::string_view a, std::string_view b);

// Where a sub-key of this name is or would go.
size_t subkey_position(const Key& key, std::string_view name);
Key* find_subkey(Key& key, std::string_view name);
Value* find_value(Key& key, std::string_view name);

std::string encode_hive(const Hive& hive);
// The file around an encoded body: magic, length and checksum.
std::string frame_hive_body(std::string_view body);
// Fills `hive` from the bytes of a hive file; false (with a reason) when the
// bytes are not a whole, valid hive.
bool decode_hive(std::string_view bytes, Hive& hive, std::string& error);

}  // namespace kestrova::registry
