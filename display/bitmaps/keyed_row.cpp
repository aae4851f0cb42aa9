#include "display/bitmaps/keyed_row.h"

#include <cstring>
#include <utility>
#include <vector>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KESTROVA_X86 1
#endif

namespace kestrova::dib {
namespace {

// Eight pixels at a time in a 64-bit word: the bytes of s that are not the
// key replace those of d.
inline uint64_t keyed_merge(uint64_t s, uint64_t d, uint64_t key8) {
    const uint64_t lo7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = s ^ key8;  // zero bytes: key pixels
    const uint64_t nonzero = ((x & lo7) + lo7) | x;
    const uint64_t high = nonzero & ~lo7;      // 0x80 in every byte that is not the key
    const uint64_t mask = (high >> 7) * 0xFF;  // 0xFF in those bytes
    return (s & mask) | (d & ~mask);
}

void keyed_tail(uint8_t* d, const uint8_t* s, int x, int w, uint8_t key) {
    const uint64_t key8 = 0x0101010101010101ull * key;
    for (; x + 8 <= w; x += 8) {
        uint64_t sv, dv;
        std::memcpy(&sv, s + x, 8);
        std::memcpy(&dv, d + x, 8);
        dv = keyed_merge(sv, dv, key8);
        std::memcpy(d + x, &dv, 8);
    }
    for (; x < w; ++x)
        if (s[x] != key) d[x] = s[x];
}

#if defined(KESTROVA_X86) && (defined(__GNUC__) || defined(__clang__))
#define KESTROVA_HAVE_AVX2 1

__attribute__((target("avx2"))) inline void blend32(uint8_t* d, const uint8_t* s, __m256i k) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
    const __m256i da = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_blendv_epi8(a, da, _mm256_cmpeq_epi8(a, k)));
}

// Thirty-two pixels a vector, every vector blended with the destination
// without a branch: key pixels fall where no branch predictor expects them,
// and a missed branch costs more than the blend. The destination is walked
// in whole cache lines (a first unaligned vector brings it there), so no
// store is split; pixels done twice get the same value again.
__attribute__((target("avx2"))) void keyed_blocks_avx2(uint8_t* d, const uint8_t* s, int w, uint8_t key) {
    const __m256i k = _mm256_set1_epi8(static_cast<char>(key));
    if (w < 32) {
        keyed_tail(d, s, 0, w, key);
        return;
    }
    blend32(d, s, k);
    int x = 32;
    if (w >= 128) {
        blend32(d + 32, s + 32, k);
        x = 64 - static_cast<int>(reinterpret_cast<uintptr_t>(d) & 63);
    }
    for (; x + 64 <= w; x += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x + 32));
        const __m256i da = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i db = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x), _mm256_blendv_epi8(a, da, _mm256_cmpeq_epi8(a, k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + x + 32),
                            _mm256_blendv_epi8(b, db, _mm256_cmpeq_epi8(b, k)));
    }
    for (; x + 32 <= w; x += 32) blend32(d + x, s + x, k);
    if (x < w) blend32(d + w - 32, s + w - 32, k);
}

// Thirty-two pixels a step where the processor has byte masks: the store
// itself leaves the key pixels alone, so the destination is never read and
// the copy moves what a plain copy moves. Measured on whole pages, 32-byte
// steps beat 64-byte ones whenever the two pictures' rows are not aligned
// alike (a 64-byte load then always spans two cache lines), and need no
// aligning start.
__attribute__((target("avx512f,avx512bw,avx512vl,bmi2"))) void keyed_blocks_masked(uint8_t* d, const uint8_t* s,
                                                                                  int w, uint8_t key) {
    const __m256i k = _mm256_set1_epi8(static_cast<char>(key));
    int x = 0;
    for (; x + 64 <= w; x += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x + 32));
        _mm256_mask_storeu_epi8(d + x, _mm256_cmpneq_epi8_mask(a, k), a);
        _mm256_mask_storeu_epi8(d + x + 32, _mm256_cmpneq_epi8_mask(b, k), b);
    }
    for (; x + 32 <= w; x += 32) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        _mm256_mask_storeu_epi8(d + x, _mm256_cmpneq_epi8_mask(a, k), a);
    }
    if (x < w) {
        // Masked loads and stores touch nothing past the row's end.
        const __mmask32 rest = _bzhi_u32(~0u, static_cast<unsigned>(w - x));
        const __m256i a = _mm256_maskz_loadu_epi8(rest, s + x);
        _mm256_mask_storeu_epi8(d + x, rest & _mm256_cmpneq_epi8_mask(a, k), a);
    }
}
#endif

}  // namespace

std::vector<std::pair<const char*, KeyedRowCopy>> keyed_row_forms() {
    std::vector<std::pair<const char*, KeyedRowCopy>> forms{{"portable", keyed_blocks_portable}};
#if defined(KESTROVA_HAVE_AVX2)
    if (__builtin_cpu_supports("avx2")) forms.push_back({"avx2", keyed_blocks_avx2});
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("bmi2"))
        forms.push_back({"masked", keyed_blocks_masked});
#endif
    return forms;
}

namespace {
// The last form is the widest.
KeyedRowCopy choose() { return keyed_row_forms().back().second; }

}  // namespace

void keyed_blocks_portable(uint8_t* d, const uint8_t* s, int w, uint8_t key) {
    int x = 0;
#if defined(KESTROVA_X86) && defined(__SSE2__)
    // Sixteen at a time: a block without a key pixel is stored as it is, a
    // block of key pixels skipped; only mixed blocks read the destination.
    const __m128i k = _mm_set1_epi8(static_cast<char>(key));
    auto block = [&](int at, __m128i sv, __m128i is_key, int keys) {
        if (keys == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at), sv);
        } else if (keys != 0xFFFF) {
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + at),
                             _mm_or_si128(_mm_and_si128(is_key, dv), _mm_andnot_si128(is_key, sv)));
        }
    };
    for (; x + 32 <= w; x += 32) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x + 16));
        const __m128i ka = _mm_cmpeq_epi8(a, k), kb = _mm_cmpeq_epi8(b, k);
        const int ma = _mm_movemask_epi8(ka), mb = _mm_movemask_epi8(kb);
        if ((ma | mb) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x + 16), b);
            continue;
        }
        block(x, a, ka, ma);
        block(x + 16, b, kb, mb);
    }
    for (; x + 16 <= w; x += 16) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i is_key = _mm_cmpeq_epi8(sv, k);
        block(x, sv, is_key, _mm_movemask_epi8(is_key));
    }
#endif
    keyed_tail(d, s, x, w, key);
}

void copy_row_keyed(uint8_t* d, const uint8_t* s, int w, uint8_t key) {
    if (w <= 0) return;
    // Chosen once: the processor does not change under a running program.
    static const KeyedRowCopy blocks = choose();
    blocks(d, s, w, key);
}

}  // namespace kestrova::dib
