// The AVX-512 (F + BW) frame kernels. This file alone is compiled with those
// instructions enabled; nothing here runs unless the processor has them (the caller
// checks), and it includes no standard library header whose inline functions could
// be merged with the generic ones of other files.
#include <immintrin.h>
#include <stdint.h>

#include "kyyuvrow512_p.h"

namespace {

struct Avx512Ops
{
    using V = __m512i;

    static inline V load(const uint32_t *p) { return _mm512_loadu_si512(p); }
    static inline V set16(short x) { return _mm512_set1_epi16(x); }
    static inline V set8(char x) { return _mm512_set1_epi8(x); }
    static inline V opaque(V x)
    {
        __asm__("" : "+v"(x));
        return x;
    }
    // n (1..64) bytes; the rest zero, never read.
    static inline V loadBytes(const uint8_t *p, int n)
    {
        if (n == 64)
            return _mm512_loadu_si512(p);
        return _mm512_maskz_loadu_epi8((__mmask64(1) << n) - 1, p);
    }
    // n (1..32) bytes widened to 16-bit words; the rest zero, never read.
    static inline V loadWiden(const uint8_t *p, int n)
    {
        const __m512i bytes = _mm512_maskz_loadu_epi8(n == 32 ? __mmask64(0xffffffffu) : (__mmask64(1) << n) - 1, p);
        return _mm512_cvtepu8_epi16(_mm512_castsi512_si256(bytes));
    }
    static inline V permd(V idx, V x) { return _mm512_permutexvar_epi32(idx, x); }
    static inline V unpacklo8(V a, V b) { return _mm512_unpacklo_epi8(a, b); }
    static inline V unpackhi8(V a, V b) { return _mm512_unpackhi_epi8(a, b); }
    static inline V unpacklo16(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static inline V unpackhi16(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static inline V add16(V a, V b) { return _mm512_add_epi16(a, b); }
    static inline V sub16(V a, V b) { return _mm512_sub_epi16(a, b); }
    static inline V adds16(V a, V b) { return _mm512_adds_epi16(a, b); }
    static inline V mullo16(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static inline V mulhiu16(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static inline V srai16_6(V a) { return _mm512_srai_epi16(a, 6); }
    static inline V packus16(V a, V b) { return _mm512_packus_epi16(a, b); }
    static inline void store(uint8_t *p, V x) { _mm512_storeu_si512(p, x); }
    // The first n (1..16) pixels (dwords) of x.
    static inline void storePixels(uint8_t *p, V x, int n)
    {
        _mm512_mask_storeu_epi32(p, __mmask16((1u << n) - 1), x);
    }
};

using Kernel = KyYuvRow512<Avx512Ops>;

} // namespace

// Entry points for kyyuvkernels.cpp (plain arguments: no shared types).
void kyYuvAvx512Pairs(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                      uint8_t *dst, int dstStride, int width, int height)
{
    const Kernel::Frame f = {y, u, v, yStride, uStride, vStride, dst, dstStride, width, height};
    Kernel::convertPairs(f);
}

void kyYuvAvx512Rows(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                     uint8_t *dst, int dstStride, int width, int height)
{
    const Kernel::Frame f = {y, u, v, yStride, uStride, vStride, dst, dstStride, width, height};
    Kernel::convertRows(f);
}
