#pragma once
// The one reader of BMP files: the file header, the 40-byte or OS/2 (12-byte)
// info header, the colour table and the rows, uncompressed or run-length.
// Every picture reader of the system (CDib::ReadBmp, the picture factory,
// CImage) takes its BMP pictures from here, so they accept the same files.
#include <cstddef>
#include <vector>

#include "platform/gdi/gdi_types.h"

namespace kestrova::bmp {

// Where the rows are: at the file header's pixel offset, or right after the
// colour table (CImage's DIB mode, which ignores the offset).
enum class RowsAt { pixel_offset, after_table };

enum class Fault {
    none,
    truncated,      // a header, table or rows run past the end of the file
    bad_header,     // an info header of another size
    unknown_depth,  // bits per pixel not 1, 4, 8, 16, 24 or 32
    unsupported,    // sizes, planes or compression no screen of the system uses
    bad_runs,       // run-length data that is not a picture of that size
};

struct Picture {
    BITMAPINFOHEADER header{};   // the 40-byte form; BI_RGB once the rows are decoded
    bool core = false;           // the file had an OS/2 header
    std::vector<RGBQUAD> table;  // the entries the file stores (see table_entries)
    std::vector<BYTE> rows;      // stride x height bytes, in the file's row order
    int height = 0;              // |biHeight|
    int stride = 0;
};

// The colour entries a header says follow it: 2^bits for 1, 4 and 8 bits,
// fewer when a non-zero biClrUsed says so; biClrUsed for deeper pictures.
DWORD table_entries(const BITMAPINFOHEADER& header, bool core);

// Reads a BMP file image of `size` bytes (from its "BM").
Fault read(const BYTE* data, size_t size, Picture& out, RowsAt rows = RowsAt::pixel_offset);

// Decodes BI_RLE8/BI_RLE4 data into bottom-up rows of `stride` bytes; false
// when a run reads past the data or passes the end of its stored row
// (its padding included). Data that
// ends early leaves the rest of the picture black.
bool decode_rle(const BYTE* p, size_t n, int bits, int width, int height, int stride, BYTE* out);

}  // namespace kestrova::bmp
