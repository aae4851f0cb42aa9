// PCX reading, into an existing picture and through the factory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/bitmaps/dib.h"
#include "platform/fs/mem_file.h"

// Puts the bytes 0x0A 0x05 before the input, then decodes the result twice, each time from a fresh
// CMemFile.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> bytes(data, data + size);
    bytes.insert(bytes.begin(), {0x0A, 0x05});
    CDib256 d;
    CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
    if (d.Read(&f)) {
        // The bottom-right pixel is the furthest one the accepted width and height promise.
        volatile BYTE sink = d.GetPixel(d.GetWidth() - 1, d.GetHeight() - 1);
        (void)sink;
    }
    CMemFile g(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        delete CreateDibFromImage(&g);
    } catch (CPictureException* e) {
        e->Delete();
    }
    return 0;
}
