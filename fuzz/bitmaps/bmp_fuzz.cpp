// BMP reading: into pictures of every palette class and through the factory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/bitmaps/dib.h"
#include "platform/fs/mem_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> bytes(data, data + size);
    bytes.insert(bytes.begin(), {'B', 'M'});  // reach the BMP reader every time
    CDib256 d8;
    CDib16 d4;
    CDib2 d1;
    CDib24 d24;
    // Each class reads through a new CMemFile, so every attempt starts at the first byte of the
    // same buffer.
    for (CDib* d : {static_cast<CDib*>(&d8), static_cast<CDib*>(&d4), static_cast<CDib*>(&d1), static_cast<CDib*>(&d24)}) {
        CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
        if (d->Read(&f) && d->m_pInfo && d->m_pBits) {
            // The volatile target keeps the compiler from dropping the read, which touches the
            // last pixel of row 0.
            volatile BYTE sink = *d->GetPixelAddress(d->GetWidth() - 1, 0);
            (void)sink;
        }
    }
    CMemFile f(bytes.data(), static_cast<UINT>(bytes.size()));
    try {
        CDib* p = CreateDibFromImage(&f);
        if (p) {
            CDib256 dst;
            dst.Create(64, 64);
            // Offsets of -3 and extents of 200 reach past the 64 by 64 target on every side.
            dst.Copy(-3, -3, 200, 200, p, 0, 0, 0x01000000, nullptr);
        }
        delete p;
    } catch (CPictureException* e) {
        // A refused picture is an expected outcome, so the exception is freed and the run ends
        // normally.
        e->Delete();
    }
    return 0;
}
