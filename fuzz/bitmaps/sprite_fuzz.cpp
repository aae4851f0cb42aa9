// Picture streams: a BITMAPINFO header and its table, then DONNEES rows
// raw or in SpriteRle form, expanded or drawn compressed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "display/bitmaps/dib.h"
#include "platform/fs/mem_file.h"

namespace {
// Splits each input into a flag byte, a header part and row bytes. CreateDibForBitCount builds the
// picture from the header, LoadBits then fills it through this in-memory IStream, and the result
// is drawn into a 32 by 32 CDib256. A refusal at either step ends the run.
struct Stream : IStream {
    std::vector<BYTE> data;
    size_t pos = 0;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT Read(void* pv, ULONG cb, ULONG* got) override {
        // pos never passes data.size(), so the subtraction cannot wrap; at the end n is 0 and the
        // call still returns S_OK, leaving only the count in got to show a short read.
        ULONG n = static_cast<ULONG>(std::min<size_t>(cb, data.size() - pos));
        if (n) std::memcpy(pv, data.data() + pos, n);
        pos += n;
        if (got) *got = n;
        return S_OK;
    }
    HRESULT Write(const void*, ULONG, ULONG*) override { return E_FAIL; }
    HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_FAIL; }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_FAIL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Stat(STATSTG* st, DWORD) override {
        *st = STATSTG{};
        st->cbSize.QuadPart = data.size();
        return S_OK;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // First byte: flags; then a 40-byte header (+ table); the rest are rows.
    BYTE flags = data[0];
    // An input of 2000 bytes gives 1064 to the header and 935 to the rows; one of 500 gives 499
    // and no rows.
    size_t header = std::min<size_t>(size - 1, 40 + 1024);
    CMemFile info(const_cast<BYTE*>(data + 1), static_cast<UINT>(header));
    std::unique_ptr<CDib> d;
    try {
        d.reset(CreateDibForBitCount(&info));
    } catch (CPictureException* e) {
        e->Delete();
        return 0;
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    if (!d) return 0;
    Stream rows;
    rows.data.assign(data + 1 + header, data + size);
    if (flags & 4) d->SetTransparent(0x01000000 | flags);
    if (!d->LoadBits(&rows, flags & 1, flags & 2)) return 0;
    CDib256 dst;
    dst.Create(32, 32);
    if (d->m_bRleBits) dst.CopyFromRle(-5, 7, 0, 0, d.get(), 0, 0, (flags & 8) ? 3 : -1, nullptr);
    else dst.Copy(-5, 7, 40, 40, d.get(), 0, 0, (flags & 8) ? 3 : -1, nullptr);
    return 0;
}
