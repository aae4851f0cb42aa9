#pragma once
// The content of a compound file as it is held while open: a tree of
// storages and streams, each stream's bytes in memory. The file format is
// only met when a file is read (compound_reader) or written (compound_writer).
#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::storage {

struct Element {
    std::u16string name;
    DWORD type = 0;  // STGTY_STORAGE, STGTY_STREAM, or a kept foreign type
    std::vector<BYTE> data;  // streams
    std::vector<std::unique_ptr<Element>> children;  // storages, in the format's name order
    int open_count = 0;  // interface objects currently open on this element

    Element* find(const std::u16string& child_name) const;
    // Inserts keeping the name order; the name must not be present.
    Element* insert(std::unique_ptr<Element> child);
    std::unique_ptr<Element> remove(const Element* child);
    bool open_below() const;  // this element or a descendant is open
    std::unique_ptr<Element> deep_copy() const;
};

}  // namespace kestrova::storage
