// The AVX2 frame kernels. This file alone is compiled with AVX2 enabled (and nothing
// newer); nothing here runs unless the processor has it (the caller checks), and it
// includes no standard library header whose inline functions could be merged with
// the generic ones of other files.
//
// Arithmetic: the scalar kernel's, step for step (BT.601 limited range, 6-bit fixed
// point):
//   Y'  = ((y * 257 * 18997) >> 16) - 1160   vpmulhuw of the doubled bytes
//   r   = Y' + 102 * (v - 128)               plain 16-bit adds: R and G cannot leave
//   g   = Y' - (52 * (v - 128) + 25 * (u - 128))   the int16 range
//   b   = Y' + 129 * (u - 128)               saturating (it saturates only far above
//                                            255, which clamps to 255 either way)
//   out = clamp(x >> 6, 0, 255)              >> 6 as vpmulhw by 1024, which is exact
// The chroma terms come from vpmaddubsw of unsigned coefficient pairs with the
// (u - 128, v - 128) byte pairs.
//
// Layout: 32 pixels per step, no instruction crosses the two 128-bit lanes. Each
// 16-byte half of the Y bytes is broadcast into both lanes and one vpshufb doubles
// 8 of its bytes per lane into words (y * 257):
//   words W0, lane 0 = pixels 0-3, 8-11, lane 1 = pixels 4-7, 12-15 (W1: + 16)
// The chroma term words are shuffled into the same places. Packing W0 with W1 per
// channel, then two levels of in-lane unpacks with the other channels give four
// vectors of 8 RGBA pixels each, in pixel order.
#include <immintrin.h>
#include <stdint.h>

namespace {

struct Consts
{
    __m256i yDouble, cDouble, yg, bias, toSigned, cr, cg, cb, shift6, alpha;
    Consts()
    {
        // Per lane, the bytes of the pixels that lane holds, each twice.
        yDouble = _mm256_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 8, 8, 9, 9, 10, 10, 11, 11, //
                                   4, 4, 5, 5, 6, 6, 7, 7, 12, 12, 13, 13, 14, 14, 15, 15);
        // Per lane, the (u, v) pair of each pixel of that lane: pair k for pixels 2k, 2k + 1.
        cDouble = _mm256_setr_epi8(0, 1, 0, 1, 2, 3, 2, 3, 8, 9, 8, 9, 10, 11, 10, 11, //
                                   4, 5, 4, 5, 6, 7, 6, 7, 12, 13, 12, 13, 14, 15, 14, 15);
        yg = _mm256_set1_epi16(18997);
        bias = _mm256_set1_epi16(-1160);
        toSigned = _mm256_set1_epi8(char(0x80));
        // (u, v) coefficient pairs, u in the low byte.
        cr = _mm256_set1_epi16(102 << 8);
        cg = _mm256_set1_epi16(25 | 52 << 8);
        cb = _mm256_set1_epi16(129);
        shift6 = _mm256_set1_epi16(1 << 10);
        alpha = _mm256_set1_epi8(char(0xff));
    }
};

// Chroma terms of 32 pixels: 0 for pixels 0-15, 1 for 16-31, in the words' layout.
struct Terms
{
    __m256i r0, g0, b0, r1, g1, b1;
};

inline __m256i broadcast16(const uint8_t *p)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// 16 samples of each chroma row.
inline Terms terms(const Consts &c, const uint8_t *u, const uint8_t *v)
{
    const __m256i uu = broadcast16(u);
    const __m256i vv = broadcast16(v);
    const __m256i p0 = _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_unpacklo_epi8(uu, vv), c.cDouble), c.toSigned);
    const __m256i p1 = _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_unpackhi_epi8(uu, vv), c.cDouble), c.toSigned);
    Terms t;
    t.r0 = _mm256_maddubs_epi16(c.cr, p0);
    t.g0 = _mm256_maddubs_epi16(c.cg, p0);
    t.b0 = _mm256_maddubs_epi16(c.cb, p0);
    t.r1 = _mm256_maddubs_epi16(c.cr, p1);
    t.g1 = _mm256_maddubs_epi16(c.cg, p1);
    t.b1 = _mm256_maddubs_epi16(c.cb, p1);
    return t;
}

inline __m256i luma(const Consts &c, const uint8_t *y)
{
    return _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_shuffle_epi8(broadcast16(y), c.yDouble), c.yg), c.bias);
}

inline __m256i pack(const Consts &c, __m256i a, __m256i b)
{
    return _mm256_packus_epi16(_mm256_mulhi_epi16(a, c.shift6), _mm256_mulhi_epi16(b, c.shift6));
}

// 32 pixels of one row as four vectors of 8 RGBA pixels each, in pixel order.
// (Named members, stored one by one: the compiler copies an array of them through
// the stack.)
struct Pixels
{
    __m256i v0, v1, v2, v3;
};

// The pixels of 32 Y bytes.
inline Pixels pixels(const Consts &c, const Terms &t, const uint8_t *y)
{
    const __m256i l0 = luma(c, y);
    const __m256i l1 = luma(c, y + 16);
    const __m256i r = pack(c, _mm256_add_epi16(l0, t.r0), _mm256_add_epi16(l1, t.r1));
    const __m256i g = pack(c, _mm256_sub_epi16(l0, t.g0), _mm256_sub_epi16(l1, t.g1));
    const __m256i b = pack(c, _mm256_adds_epi16(l0, t.b0), _mm256_adds_epi16(l1, t.b1));
    const __m256i rgLo = _mm256_unpacklo_epi8(r, g);
    const __m256i rgHi = _mm256_unpackhi_epi8(r, g);
    const __m256i baLo = _mm256_unpacklo_epi8(b, c.alpha);
    const __m256i baHi = _mm256_unpackhi_epi8(b, c.alpha);
    Pixels p;
    p.v0 = _mm256_unpacklo_epi16(rgLo, baLo);
    p.v1 = _mm256_unpackhi_epi16(rgLo, baLo);
    p.v2 = _mm256_unpacklo_epi16(rgHi, baHi);
    p.v3 = _mm256_unpackhi_epi16(rgHi, baHi);
    return p;
}

inline void store(uint8_t *dst, const Pixels &p)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), p.v0);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 32), p.v1);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 64), p.v2);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + 96), p.v3);
}

// Non-temporal: dst on a 32-byte boundary.
inline void stream(uint8_t *dst, const Pixels &p)
{
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst), p.v0);
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + 32), p.v1);
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + 64), p.v2);
    _mm256_stream_si256(reinterpret_cast<__m256i *>(dst + 96), p.v3);
}

// Of the 8 pixels x of one vector whose first pixel is pixel `at` of the step, those
// with first <= at + i < last, by a masked store: the others are not touched.
inline void storeSome(uint8_t *dst, __m256i x, int at, int first, int last)
{
    if (at + 8 <= first || at >= last)
        return;
    const __m256i i = _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(at));
    const __m256i mask =
        _mm256_and_si256(_mm256_cmpgt_epi32(i, _mm256_set1_epi32(first - 1)), _mm256_cmpgt_epi32(_mm256_set1_epi32(last), i));
    _mm256_maskstore_epi32(reinterpret_cast<int *>(dst), mask, x);
}

// Only the pixels first <= i < last of the 32 (dst: where pixel 0 goes).
inline void storeSome(uint8_t *dst, const Pixels &p, int first, int last)
{
    storeSome(dst, p.v0, 0, first, last);
    storeSome(dst + 32, p.v1, 8, first, last);
    storeSome(dst + 64, p.v2, 16, first, last);
    storeSome(dst + 96, p.v3, 24, first, last);
}

inline void copyBytes(uint8_t *to, const uint8_t *from, int n)
{
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
}

// n (1..31) pixels of one row, or of two rows sharing the chroma (y1 null: one row),
// through buffers: nothing outside the n pixels and their chroma is read or written.
inline void partial(const Consts &c, const uint8_t *y0, const uint8_t *y1, const uint8_t *u, const uint8_t *v,
                    uint8_t *dst0, uint8_t *dst1, int n)
{
    alignas(32) uint8_t yb[32] = {}, ub[16] = {}, vb[16] = {}, out[128];
    copyBytes(ub, u, (n + 1) / 2);
    copyBytes(vb, v, (n + 1) / 2);
    const Terms t = terms(c, ub, vb);
    copyBytes(yb, y0, n);
    store(out, pixels(c, t, yb));
    copyBytes(dst0, out, 4 * n);
    if (y1) {
        copyBytes(yb, y1, n);
        store(out, pixels(c, t, yb));
        copyBytes(dst1, out, 4 * n);
    }
}

struct Frame
{
    const uint8_t *y, *u, *v;
    int yStride, uStride, vStride;
    uint8_t *dst;
    int dstStride;
    int width, height;

    const uint8_t *yRow(int row) const { return y + intptr_t(row) * yStride; }
    const uint8_t *uRow(int row) const { return u + intptr_t(row / 2) * uStride; }
    const uint8_t *vRow(int row) const { return v + intptr_t(row / 2) * vStride; }
    uint8_t *dstRow(int row) const { return dst + intptr_t(row) * dstStride; }
};

// The last pixels of one or two rows, from x (fewer than 32). A row of an even width
// of at least 32 pixels ends with one more step over its last 32 pixels, which
// writes some of them again with the same values; other rows go through buffers.
inline void rowEnd(const Consts &c, const Frame &f, const uint8_t *y0, const uint8_t *y1, const uint8_t *u,
                   const uint8_t *v, uint8_t *d0, uint8_t *d1, int x)
{
    if (f.width % 2 == 0 && f.width >= 32) {
        const int s = f.width - 32;
        const Terms t = terms(c, u + s / 2, v + s / 2);
        store(d0 + 4 * s, pixels(c, t, y0 + s));
        if (y1)
            store(d1 + 4 * s, pixels(c, t, y1 + s));
    } else {
        partial(c, y0 + x, y1 ? y1 + x : nullptr, u + x / 2, v + x / 2, d0 + 4 * x, d1 ? d1 + 4 * x : nullptr,
                f.width - x);
    }
}

// Rows side by side: the chroma terms once for the two rows that share them.
void convertPairs(const Frame &f)
{
    const Consts c;
    for (int row = 0; row < f.height; row += 2) {
        const uint8_t *y0 = f.yRow(row), *u = f.uRow(row), *v = f.vRow(row);
        uint8_t *d0 = f.dstRow(row);
        const bool two = row + 1 < f.height;
        const uint8_t *y1 = two ? f.yRow(row + 1) : nullptr;
        uint8_t *d1 = two ? f.dstRow(row + 1) : nullptr;
        int x = 0;
        for (; x + 32 <= f.width; x += 32) {
            const Terms t = terms(c, u + x / 2, v + x / 2);
            store(d0 + 4 * x, pixels(c, t, y0 + x));
            if (two)
                store(d1 + 4 * x, pixels(c, t, y1 + x));
        }
        if (x < f.width)
            rowEnd(c, f, y0, y1, u, v, d0, d1, x);
    }
}

// Rows one after the other with non-temporal stores: a target that is not in the
// cache is not read for ownership first. The streamed stores fill whole 64-byte
// lines: the pixels of a row before its first line boundary and after its last full
// step go in with masked stores. A row whose first line boundary is an odd number of
// pixels away (or not on a pixel boundary) is written plainly.
void convertRows(const Frame &f)
{
    const Consts c;
    for (int row = 0; row < f.height; ++row) {
        const uint8_t *y = f.yRow(row), *u = f.uRow(row), *v = f.vRow(row);
        uint8_t *d = f.dstRow(row);
        const uintptr_t misaligned = reinterpret_cast<uintptr_t>(d) & 63;
        const int head = int((64 - misaligned) & 63) / 4;
        int x = 0;
        if (misaligned % 8 != 0 || head + 32 > f.width) {
            for (; x + 32 <= f.width; x += 32)
                store(d + 4 * x, pixels(c, terms(c, u + x / 2, v + x / 2), y + x));
            if (x < f.width)
                rowEnd(c, f, y, nullptr, u, v, d, nullptr, x);
            continue;
        }
        // The masked stores of the next row's edges write lines that are not in the
        // cache: fetched now, they do not hold up the streamed stores behind them.
        if (row + 1 < f.height) {
            const uint8_t *next = d + f.dstStride;
            _mm_prefetch(reinterpret_cast<const char *>(next), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char *>(next + 4 * f.width - 1), _MM_HINT_T0);
        }
        if (head) {
            storeSome(d, pixels(c, terms(c, u, v), y), 0, head);
            x = head;
        }
        for (; x + 32 <= f.width; x += 32)
            stream(d + 4 * x, pixels(c, terms(c, u + x / 2, v + x / 2), y + x));
        if (x < f.width && f.width % 2 == 0) {
            const int s = f.width - 32;
            storeSome(d + 4 * s, pixels(c, terms(c, u + s / 2, v + s / 2), y + s), x - s, 32);
        } else if (x < f.width) {
            partial(c, y + x, nullptr, u + x / 2, v + x / 2, d + 4 * x, nullptr, f.width - x);
        }
    }
    // The streamed stores are ordered before whatever the caller does next.
    _mm_sfence();
}

} // namespace

// Entry points for kyyuvkernels.cpp (plain arguments: no shared types).
void kyYuvAvx2Pairs(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                    uint8_t *dst, int dstStride, int width, int height)
{
    convertPairs({y, u, v, yStride, uStride, vStride, dst, dstStride, width, height});
}

void kyYuvAvx2Rows(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                   uint8_t *dst, int dstStride, int width, int height)
{
    convertRows({y, u, v, yStride, uStride, vStride, dst, dstStride, width, height});
}
