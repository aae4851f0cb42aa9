#pragma once
// The field forms of the tracking records on an archive: byte and word
// vectors, vectors of word vectors, string lists and character grids, each
// a u32 count (two for a grid) followed by the items.
//
// Every count read is checked against the length of the file under the
// archive before anything is allocated: a count that claims more bytes than
// the whole stream holds throws CArchiveException::endOfFile, as a stream
// that ends early does, so a damaged tracking file can never demand
// gigabytes.
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// A two-dimensional byte matrix: the first and the second dimension, then
// first x second bytes in storage order (the crossword's grid form).
struct GridBytes {
    DWORD first = 1;
    DWORD second = 1;
    std::vector<BYTE> cells = std::vector<BYTE>(1, 0);

    bool operator==(const GridBytes&) const = default;
};

namespace kestrova::tracking {

// Throws endOfFile unless count items of at least item_bytes each fit in
// the archive's file.
void CheckCount(CArchive& ar, ULONGLONG count, ULONGLONG item_bytes);

void WriteBytes(CArchive& ar, const std::vector<BYTE>& items);
void ReadBytes(CArchive& ar, std::vector<BYTE>& items);
void WriteWords(CArchive& ar, const std::vector<WORD>& items);
void ReadWords(CArchive& ar, std::vector<WORD>& items);
void WriteWordVectors(CArchive& ar, const std::vector<std::vector<WORD>>& items);
void ReadWordVectors(CArchive& ar, std::vector<std::vector<WORD>>& items);
void WriteStrings(CArchive& ar, const std::vector<CString>& items);
void ReadStrings(CArchive& ar, std::vector<CString>& items);
void WriteGrid(CArchive& ar, const GridBytes& grid);
void ReadGrid(CArchive& ar, GridBytes& grid);

}  // namespace kestrova::tracking
