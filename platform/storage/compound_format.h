/*
 * Gives the fixed sizes, marker values and type codes of compound files, which the reader compares
 * with raw header, table and directory fields.
 */
#pragma once
// Constants of the compound-file format (fields are read with byte_order.h).
#include <cstring>

#include "platform/base/byte_order.h"
#include "platform/base/win_types.h"

namespace kestrova::storage::format {

inline constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
inline constexpr size_t kHeaderSize = 512;
// These entries fill the header from byte 76 to its end: 76 + 109 * 4 = 512.
inline constexpr size_t kHeaderDifatEntries = 109;
inline constexpr size_t kDirEntrySize = 128;
inline constexpr size_t kMiniSectorSize = 64;
inline constexpr DWORD kMiniStreamCutoff = 4096;

inline constexpr DWORD kMaxRegSect = 0xFFFFFFFA;
inline constexpr DWORD kDifSect = 0xFFFFFFFC;
inline constexpr DWORD kFatSect = 0xFFFFFFFD;
inline constexpr DWORD kEndOfChain = 0xFFFFFFFE;
inline constexpr DWORD kFreeSect = 0xFFFFFFFF;
// Same value as kFreeSect, but it marks an absent directory entry link, not a sector.
inline constexpr DWORD kNoStream = 0xFFFFFFFF;

inline constexpr BYTE kTypeUnused = 0;
inline constexpr BYTE kTypeStorage = 1;
inline constexpr BYTE kTypeStream = 2;
inline constexpr BYTE kTypeRoot = 5;
inline constexpr BYTE kRed = 0;
inline constexpr BYTE kBlack = 1;

}  // namespace kestrova::storage::format
