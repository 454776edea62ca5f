#pragma once

// The 512-bit I420 -> RGBA8888 kernel, written once over a small set of vector
// operations (Ops) so that the very same code runs on AVX-512 (kyyuvkernels_avx512.cpp)
// and, in the tests, on a plain C++ model of those instructions.
//
// Arithmetic (BT.601 limited range, 6-bit fixed point, the same as scalarKernel()):
//   Y'  = (y * 257 * 18997) >> 16                       (1.164 * 64 * y)
//   r   = 102 * (v - 128) - 1160                        (1160 = 1.164*64*16 - 32, rounding)
//   g   = -52 * (v - 128) - 25 * (u - 128) - 1160
//   b   = 129 * (u - 128) - 1160
//   out = clamp((Y' + term) >> 6, 0, 255)   with a saturating 16-bit add
//
// Layout: 64 pixels per step. One dword permutation T (a 4x4 transpose of the dwords)
// of the Y bytes and of each widened chroma row puts the values where the in-lane
// unpacks of the RGBA interleave need them, so that the four 64-byte stores come out
// in pixel order:
//   permuted Y, lane j, dword d   = pixels 16d + 4j .. 16d + 4j + 3
//   permuted chroma, lane j, dword d = chroma samples 8d + 2j, 8d + 2j + 1
//   unpacklo16(c, c) doubles the chroma words 0..3 of a lane (for the Y words of
//   unpacklo8), unpackhi16(c, c) words 4..7 (for those of unpackhi8).
//   Output vector k (unpack lo/hi of RG with lo/hi of BA) = pixels 16k .. 16k + 15.
// Everything in this header is internal to the translation unit that includes it:
// it is compiled with different instruction sets in different files.

#include <cstdint>

namespace {

template <class Ops>
struct KyYuvRow512
{
    using V = typename Ops::V;

    struct Terms
    {
        V rLo, rHi, gLo, gHi, bLo, bHi;
    };

    struct Consts
    {
        V perm, yg, k128, cvr, cvg, cug, cub, bias, alpha;
        Consts()
        {
            static const std::uint32_t transpose[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
            perm = Ops::load(transpose);
            yg = Ops::set16(18997);
            k128 = Ops::set16(128);
            // The coefficients stay multiplies (the compiler would otherwise turn
            // them into shift and add chains and run out of registers).
            cvr = Ops::opaque(Ops::set16(102));
            cvg = Ops::opaque(Ops::set16(52));
            cug = Ops::opaque(Ops::set16(25));
            cub = Ops::opaque(Ops::set16(129));
            bias = Ops::set16(-1160);
            alpha = Ops::set8(-1);
        }
    };

    // Chroma terms of 2 * nc pixels from nc (1..32) samples of each chroma row.
    static inline Terms terms(const Consts &c, const std::uint8_t *u, const std::uint8_t *v, int nc)
    {
        const V uu = Ops::sub16(Ops::permd(c.perm, Ops::loadWiden(u, nc)), c.k128);
        const V vv = Ops::sub16(Ops::permd(c.perm, Ops::loadWiden(v, nc)), c.k128);
        const V r = Ops::add16(Ops::mullo16(vv, c.cvr), c.bias);
        const V g = Ops::sub16(c.bias, Ops::add16(Ops::mullo16(vv, c.cvg), Ops::mullo16(uu, c.cug)));
        const V b = Ops::add16(Ops::mullo16(uu, c.cub), c.bias);
        Terms t;
        t.rLo = Ops::unpacklo16(r, r);
        t.rHi = Ops::unpackhi16(r, r);
        t.gLo = Ops::unpacklo16(g, g);
        t.gHi = Ops::unpackhi16(g, g);
        t.bLo = Ops::unpacklo16(b, b);
        t.bHi = Ops::unpackhi16(b, b);
        return t;
    }

    static inline V channel(const V &yLo, const V &yHi, const V &tLo, const V &tHi)
    {
        return Ops::packus16(Ops::srai16_6(Ops::adds16(yLo, tLo)), Ops::srai16_6(Ops::adds16(yHi, tHi)));
    }

    // n (1..64) pixels of one row.
    static inline void pixels(const Consts &c, const Terms &t, const std::uint8_t *y, std::uint8_t *dst, int n)
    {
        const V yp = Ops::permd(c.perm, Ops::loadBytes(y, n));
        const V yLo = Ops::mulhiu16(Ops::unpacklo8(yp, yp), c.yg);
        const V yHi = Ops::mulhiu16(Ops::unpackhi8(yp, yp), c.yg);
        const V r = channel(yLo, yHi, t.rLo, t.rHi);
        const V g = channel(yLo, yHi, t.gLo, t.gHi);
        const V b = channel(yLo, yHi, t.bLo, t.bHi);
        const V rgLo = Ops::unpacklo8(r, g);
        const V rgHi = Ops::unpackhi8(r, g);
        const V baLo = Ops::unpacklo8(b, c.alpha);
        const V baHi = Ops::unpackhi8(b, c.alpha);
        const V out0 = Ops::unpacklo16(rgLo, baLo);
        const V out1 = Ops::unpackhi16(rgLo, baLo);
        const V out2 = Ops::unpacklo16(rgHi, baHi);
        const V out3 = Ops::unpackhi16(rgHi, baHi);
        if (n == 64) {
            Ops::store(dst, out0);
            Ops::store(dst + 64, out1);
            Ops::store(dst + 128, out2);
            Ops::store(dst + 192, out3);
        } else {
            // The tail: the first n pixels, 16 per vector.
            Ops::storePixels(dst, out0, n < 16 ? n : 16);
            if (n > 16)
                Ops::storePixels(dst + 64, out1, n < 32 ? n - 16 : 16);
            if (n > 32)
                Ops::storePixels(dst + 128, out2, n < 48 ? n - 32 : 16);
            if (n > 48)
                Ops::storePixels(dst + 192, out3, n - 48);
        }
    }

    // Two rows that share a chroma row, side by side (y1/dst1 null: one row only).
    static inline void rowPair(const Consts &c, const std::uint8_t *y0, const std::uint8_t *y1, const std::uint8_t *u,
                               const std::uint8_t *v, std::uint8_t *dst0, std::uint8_t *dst1, int width)
    {
        for (int x = 0; x < width; x += 64) {
            const int n = width - x < 64 ? width - x : 64;
            const Terms t = terms(c, u + x / 2, v + x / 2, (n + 1) / 2);
            pixels(c, t, y0 + x, dst0 + 4 * x, n);
            if (y1)
                pixels(c, t, y1 + x, dst1 + 4 * x, n);
        }
    }

    struct Frame
    {
        const std::uint8_t *y, *u, *v;
        int yStride, uStride, vStride;
        std::uint8_t *dst;
        int dstStride;
        int width, height;
    };

    // Rows side by side: each chroma row read once for its two rows.
    static void convertPairs(const Frame &f)
    {
        const Consts c;
        int row = 0;
        for (; row + 1 < f.height; row += 2) {
            const int cr = row / 2;
            rowPair(c, f.y + std::intptr_t(row) * f.yStride, f.y + std::intptr_t(row + 1) * f.yStride,
                    f.u + std::intptr_t(cr) * f.uStride, f.v + std::intptr_t(cr) * f.vStride,
                    f.dst + std::intptr_t(row) * f.dstStride, f.dst + std::intptr_t(row + 1) * f.dstStride, f.width);
        }
        if (row < f.height)
            rowPair(c, f.y + std::intptr_t(row) * f.yStride, nullptr, f.u + std::intptr_t(row / 2) * f.uStride,
                    f.v + std::intptr_t(row / 2) * f.vStride, f.dst + std::intptr_t(row) * f.dstStride, nullptr,
                    f.width);
    }

    // Rows one after the other: one output stream, for frames that are not in the
    // cache.
    static void convertRows(const Frame &f)
    {
        const Consts c;
        for (int row = 0; row < f.height; ++row) {
            const int cr = row / 2;
            rowPair(c, f.y + std::intptr_t(row) * f.yStride, nullptr, f.u + std::intptr_t(cr) * f.uStride,
                    f.v + std::intptr_t(cr) * f.vStride, f.dst + std::intptr_t(row) * f.dstStride, nullptr, f.width);
        }
    }
};

} // namespace
