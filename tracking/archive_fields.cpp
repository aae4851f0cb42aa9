/*
 * Moves vectors, string lists and grids between memory and a CArchive as 32-bit counts followed by
 * the items. The readers pass their counts through one shared check before they size a container,
 * then extract item by item. Reader and writer of a form share no description of the layout, so
 * they have to change together.
 */
#include "tracking/archive_fields.h"

#include "platform/base/exceptions.h"
#include "platform/fs/file.h"

namespace kestrova::tracking {

// The bound is the length of the whole file, not the bytes still unread, so a count that passes
// can still run out of data later. With a 100-byte file and 2-byte items, 50 passes and 51 throws.
// An archive without a file counts as length 0, which refuses any count of sized items but 0.
void CheckCount(CArchive& ar, ULONGLONG count, ULONGLONG item_bytes) {
    CFile* file = ar.GetFile();
    ULONGLONG length = file ? file->GetLength() : 0;
    // Written as a division so that no product can overflow.
    if (item_bytes != 0 && count > length / item_bytes) AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

namespace {

DWORD ReadCount32(CArchive& ar, ULONGLONG item_bytes) {
    DWORD count = 0;
    ar >> count;
    CheckCount(ar, count, item_bytes);
    return count;
}

}  // namespace

void WriteBytes(CArchive& ar, const std::vector<BYTE>& items) {
    ar << static_cast<DWORD>(items.size());
    if (!items.empty()) ar.Write(items.data(), static_cast<UINT>(items.size()));
}

void ReadBytes(CArchive& ar, std::vector<BYTE>& items) {
    DWORD count = ReadCount32(ar, 1);
    items.assign(count, 0);
    // If the stream ends here, the exception leaves the vector at its full size with the unread
    // tail zero.
    for (BYTE& b : items) ar >> b;
}

void WriteWords(CArchive& ar, const std::vector<WORD>& items) {
    ar << static_cast<DWORD>(items.size());
    for (WORD w : items) ar << w;
}

void ReadWords(CArchive& ar, std::vector<WORD>& items) {
    DWORD count = ReadCount32(ar, 2);
    items.assign(count, 0);
    for (WORD& w : items) ar >> w;
}

void WriteWordVectors(CArchive& ar, const std::vector<std::vector<WORD>>& items) {
    ar << static_cast<DWORD>(items.size());
    for (const auto& inner : items) WriteWords(ar, inner);
}

void ReadWordVectors(CArchive& ar, std::vector<std::vector<WORD>>& items) {
    DWORD count = ReadCount32(ar, 4);  // each inner vector has its own u32
    items.assign(count, {});
    // Each inner count is checked again on its own, against the same whole file length.
    for (auto& inner : items) ReadWords(ar, inner);
}

void WriteStrings(CArchive& ar, const std::vector<CString>& items) {
    ar << static_cast<DWORD>(items.size());
    for (const CString& s : items) ar << s;
}

void ReadStrings(CArchive& ar, std::vector<CString>& items) {
    DWORD count = ReadCount32(ar, 1);  // an empty string is one length byte
    items.assign(count, CString());
    for (CString& s : items) ar >> s;
}

void WriteGrid(CArchive& ar, const GridBytes& grid) {
    ar << grid.first << grid.second;
    // Exactly first x second bytes, whatever the producer left in cells.
    ULONGLONG cells = static_cast<ULONGLONG>(grid.first) * grid.second;
    // A 3 x 2 grid with four cells is padded with two zeros; with nine cells the last three are
    // dropped. Either way ReadGrid finds the six bytes it expects.
    for (ULONGLONG i = 0; i < cells; ++i) ar << (i < grid.cells.size() ? grid.cells[static_cast<size_t>(i)] : BYTE{0});
}

void ReadGrid(CArchive& ar, GridBytes& grid) {
    DWORD first = 0, second = 0;
    ar >> first >> second;
    ULONGLONG cells = static_cast<ULONGLONG>(first) * second;  // both below 2^32: no overflow in 64 bits
    CheckCount(ar, cells, 1);
    // The grid is first touched here, after the check, so a refused count leaves the old grid
    // whole.
    grid.first = first;
    grid.second = second;
    grid.cells.assign(static_cast<size_t>(cells), 0);
    for (BYTE& b : grid.cells) ar >> b;
}

}  // namespace kestrova::tracking
