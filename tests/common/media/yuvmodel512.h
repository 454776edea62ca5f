#pragma once

// A plain C++ model of the AVX-512 instructions the 512-bit frame kernel uses, each
// written from the instruction's definition (lanes of 128 bits for the unpacks and
// packs, dword indexes taken modulo 16 for the permutation, masked-off elements
// neither read nor written). The kernel's own code runs on it here, so that its
// layout, tails and arithmetic are checked on machines without AVX-512 too.

#include <cstdint>
#include <cstring>

#include "kyyuvkernels_p.h"
#include "kyyuvrow512_p.h"

namespace {

struct ModelOps
{
    struct V
    {
        std::uint8_t b[64];
        std::uint16_t w(int i) const
        {
            std::uint16_t x;
            std::memcpy(&x, b + 2 * i, 2);
            return x;
        }
        void setW(int i, std::uint16_t x) { std::memcpy(b + 2 * i, &x, 2); }
        std::uint32_t d(int i) const
        {
            std::uint32_t x;
            std::memcpy(&x, b + 4 * i, 4);
            return x;
        }
        void setD(int i, std::uint32_t x) { std::memcpy(b + 4 * i, &x, 4); }
    };

    static V zero()
    {
        V v;
        std::memset(v.b, 0, 64);
        return v;
    }
    static V load(const std::uint32_t *p)
    {
        V v;
        std::memcpy(v.b, p, 64);
        return v;
    }
    static V set16(short x)
    {
        V v;
        for (int i = 0; i < 32; ++i)
            v.setW(i, std::uint16_t(x));
        return v;
    }
    static V set8(char x)
    {
        V v;
        std::memset(v.b, x, 64);
        return v;
    }
    static V opaque(V x) { return x; }
    static V loadBytes(const std::uint8_t *p, int n)
    {
        V v = zero();
        for (int i = 0; i < n; ++i)
            v.b[i] = p[i];
        return v;
    }
    // vpmovzxbw of the low 32 bytes of a masked byte load.
    static V loadWiden(const std::uint8_t *p, int n)
    {
        V v = zero();
        for (int i = 0; i < n; ++i)
            v.setW(i, p[i]);
        return v;
    }
    // vpermd: element i = x[idx[i] mod 16].
    static V permd(const V &idx, const V &x)
    {
        V v;
        for (int i = 0; i < 16; ++i)
            v.setD(i, x.d(int(idx.d(i) & 15)));
        return v;
    }
    // vpunpckl/hbw: within each 128-bit lane, bytes 0..7 (8..15) of a and b alternated.
    static V unpack8(const V &a, const V &b, int half)
    {
        V v;
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < 8; ++i) {
                v.b[16 * lane + 2 * i] = a.b[16 * lane + 8 * half + i];
                v.b[16 * lane + 2 * i + 1] = b.b[16 * lane + 8 * half + i];
            }
        return v;
    }
    static V unpacklo8(const V &a, const V &b) { return unpack8(a, b, 0); }
    static V unpackhi8(const V &a, const V &b) { return unpack8(a, b, 1); }
    // vpunpckl/hwd: within each lane, words 0..3 (4..7) of a and b alternated.
    static V unpack16(const V &a, const V &b, int half)
    {
        V v;
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < 4; ++i) {
                v.setW(8 * lane + 2 * i, a.w(8 * lane + 4 * half + i));
                v.setW(8 * lane + 2 * i + 1, b.w(8 * lane + 4 * half + i));
            }
        return v;
    }
    static V unpacklo16(const V &a, const V &b) { return unpack16(a, b, 0); }
    static V unpackhi16(const V &a, const V &b) { return unpack16(a, b, 1); }
    template <typename F>
    static V words(const V &a, const V &b, F f)
    {
        V v;
        for (int i = 0; i < 32; ++i)
            v.setW(i, std::uint16_t(f(a.w(i), b.w(i))));
        return v;
    }
    static V add16(const V &a, const V &b)
    {
        return words(a, b, [](std::uint16_t x, std::uint16_t y) { return std::uint32_t(x) + y; });
    }
    static V sub16(const V &a, const V &b)
    {
        return words(a, b, [](std::uint16_t x, std::uint16_t y) { return std::uint32_t(x) - y; });
    }
    static V adds16(const V &a, const V &b)
    {
        return words(a, b, [](std::uint16_t x, std::uint16_t y) {
            const int s = int(std::int16_t(x)) + int(std::int16_t(y));
            return s > 32767 ? 32767 : s < -32768 ? -32768 : s;
        });
    }
    static V mullo16(const V &a, const V &b)
    {
        return words(a, b, [](std::uint16_t x, std::uint16_t y) { return std::uint32_t(x) * y; });
    }
    static V mulhiu16(const V &a, const V &b)
    {
        return words(a, b, [](std::uint16_t x, std::uint16_t y) { return (std::uint32_t(x) * y) >> 16; });
    }
    static V srai16_6(const V &a)
    {
        V v;
        for (int i = 0; i < 32; ++i) {
            const int x = std::int16_t(a.w(i));
            v.setW(i, std::uint16_t(x < 0 ? -((-x + 63) >> 6) : x >> 6));
        }
        return v;
    }
    // vpackuswb: within each lane, the 8 words of a then the 8 of b, as signed words
    // saturated to 0..255.
    static V packus16(const V &a, const V &b)
    {
        V v;
        auto sat = [](std::uint16_t x) {
            const int s = std::int16_t(x);
            return std::uint8_t(s < 0 ? 0 : s > 255 ? 255 : s);
        };
        for (int lane = 0; lane < 4; ++lane)
            for (int i = 0; i < 8; ++i) {
                v.b[16 * lane + i] = sat(a.w(8 * lane + i));
                v.b[16 * lane + 8 + i] = sat(b.w(8 * lane + i));
            }
        return v;
    }
    static void store(std::uint8_t *p, const V &x) { std::memcpy(p, x.b, 64); }
    static void storePixels(std::uint8_t *p, const V &x, int n) { std::memcpy(p, x.b, size_t(4 * n)); }
};

using ModelKernel = KyYuvRow512<ModelOps>;

void modelFrame(const KyYuvKernels::Frame &f, ModelKernel::Frame &m)
{
    m = {f.y, f.u, f.v, f.yStride, f.uStride, f.vStride, f.dst, f.dstStride, f.width, f.height};
}

void modelPairs(const KyYuvKernels::Frame &f)
{
    ModelKernel::Frame m;
    modelFrame(f, m);
    ModelKernel::convertPairs(m);
}

void modelRows(const KyYuvKernels::Frame &f)
{
    ModelKernel::Frame m;
    modelFrame(f, m);
    ModelKernel::convertRows(m);
}

} // namespace
