#pragma once
// The colour-keyed copy of one row of 8-bit pixels: every source byte that
// is not the key replaces the destination byte. The page compositions of
// every screen go through it, so it has a vector form per instruction set;
// each is declared here so that the tests hold all of them to the plain rule.
#include <cstdint>
#include <utility>
#include <vector>

namespace kestrova::dib {

using KeyedRowCopy = void (*)(uint8_t* d, const uint8_t* s, int w, uint8_t key);

// The copy the machine runs: the widest form it has. Rows may be of any
// length: a caller whose rows lie end to end in both pictures passes them
// as one.
void copy_row_keyed(uint8_t* d, const uint8_t* s, int w, uint8_t key);

// Each form this build and machine have, narrowest first: the portable one
// always (16 bytes a step where the build targets SSE2), then the 32-byte
// blend and the 32-byte masked store where the processor has them. The
// copy above runs the last.
void keyed_blocks_portable(uint8_t* d, const uint8_t* s, int w, uint8_t key);
std::vector<std::pair<const char*, KeyedRowCopy>> keyed_row_forms();

}  // namespace kestrova::dib
