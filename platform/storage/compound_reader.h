#pragma once
// Reads a compound file (version 3 or 4) into an element tree. Nothing in the
// file is trusted: every chain is bounded by the file and walked once, so a
// damaged file gives an error result, never a crash or an endless walk.
#include <memory>

#include "platform/storage/compound_tree.h"

namespace kestrova::storage {

struct ReadResult {
    HRESULT hr = S_OK;  // STG_E_FILEALREADYEXISTS (not a compound file), STG_E_INVALIDHEADER, STG_E_DOCFILECORRUPT
    std::unique_ptr<Element> root;
};

bool has_compound_signature(const BYTE* bytes, size_t size);
ReadResult read_compound_file(const BYTE* bytes, size_t size);

}  // namespace kestrova::storage
