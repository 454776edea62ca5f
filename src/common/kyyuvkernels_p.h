#pragma once

#include <cstdint>

#include "kycommon_export.h"

// The I420 -> RGBA8888 kernels behind KyYuv2Image, BT.601 limited range.
//   Scalar       the reference: defines the fixed-point arithmetic every kernel of
//                our own reproduces byte for byte
//   Libyuv       libyuv's I420ToABGR (its own rounding, within 3 levels of BT.601);
//                the choice on processors with neither AVX-512 nor AVX2
//   Avx512Pairs  64 pixels of two rows side by side (fastest while the frame is in
//                the cache)
//   Avx512Rows   the same, rows one after the other (faster once it is not)
//   Avx2Pairs    32 pixels of two rows side by side, the chroma terms once for both
//   Avx2Rows     rows one after the other with non-temporal stores (for frames that
//                are not in the cache)
// A processor with AVX-512 uses its two kernels, one with AVX2 only the AVX2 ones.
// A fast kernel is only used after it produced the scalar kernel's bytes on a fixed
// test frame on this machine (checked once, at first use).
namespace KyYuvKernels {

enum class Kernel { Scalar, Libyuv, Avx512Pairs, Avx512Rows, Avx2Pairs, Avx2Rows };
constexpr int kKernelCount = 6;
constexpr Kernel kAllKernels[kKernelCount] = {Kernel::Scalar,      Kernel::Libyuv,    Kernel::Avx512Pairs,
                                              Kernel::Avx512Rows, Kernel::Avx2Pairs, Kernel::Avx2Rows};

struct Frame
{
    const std::uint8_t *y = nullptr;
    const std::uint8_t *u = nullptr;
    const std::uint8_t *v = nullptr;
    int yStride = 0, uStride = 0, vStride = 0;
    std::uint8_t *dst = nullptr;
    int dstStride = 0;
    int width = 0, height = 0;
};

using KernelFunction = void (*)(const Frame &frame);

KYCOMMON_EXPORT const char *name(Kernel kernel);
// Built in and supported by this processor.
KYCOMMON_EXPORT bool runnable(Kernel kernel);
// Runnable and, for a fast kernel, in agreement with the scalar kernel here.
KYCOMMON_EXPORT bool usable(Kernel kernel);
KYCOMMON_EXPORT KernelFunction function(Kernel kernel);
// Runs the kernel on the frame (no checks of the frame; runnable() must hold).
KYCOMMON_EXPORT void convert(Kernel kernel, const Frame &frame);
// The check made before a fast kernel is used: the bytes of a few small frames
// (odd widths and heights, padded lines) and the bytes between the lines against
// the scalar kernel.
KYCOMMON_EXPORT bool agreesWithScalar(KernelFunction kernel);

// One pixel by the scalar kernel's arithmetic: out[0..2] = R, G, B.
inline void scalarPixel(int y, int u, int v, std::uint8_t out[3])
{
    const int luma = (y * 257 * 18997) >> 16;
    const int terms[3] = {102 * (v - 128) - 1160, -52 * (v - 128) - 25 * (u - 128) - 1160, 129 * (u - 128) - 1160};
    for (int c = 0; c < 3; ++c) {
        // An arithmetic shift, as the vector kernels do (floor, also below zero).
        const int value = (luma + terms[c]) >> 6;
        out[c] = std::uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
    }
}

} // namespace KyYuvKernels
