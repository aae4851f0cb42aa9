#pragma once
// Writes an element tree as a compound file. The output depends on nothing
// but the tree: times and class ids are zero, elements are laid out in name
// order, and each storage's children form a valid red-black tree.
#include <vector>

#include "platform/storage/compound_tree.h"

namespace kestrova::storage {

// sector_shift 9 writes version 3 (512-byte sectors), the form every reader
// knows; 12 writes version 4 (4096-byte sectors).
std::vector<BYTE> write_compound_file(const Element& root, int sector_shift = 9);

}  // namespace kestrova::storage
