/*
 * Turns an I420 frame into RGBA through a kernel picked by id, and answers whether that kernel can
 * run and whether its output matches the scalar one. A caller asks usable() first, then hands a
 * Frame to convert(), which looks the function up and calls it. The first usable() call for a
 * runnable kernel tests all the vector kernels at once. Only those results and the cached
 * processor checks outlive a call.
 */
#include "kyyuvkernels_p.h"

#include <QDebug>

#include <cstring>
#include <mutex>
#include <vector>

#include <libyuv/convert_argb.h>

#if defined(__x86_64__) && defined(__GNUC__)
#define KY_HAVE_AVX512_KERNELS 1
#define KY_HAVE_AVX2_KERNELS 1
// kyyuvkernels_avx512.cpp
void kyYuvAvx512Pairs(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                      uint8_t *dst, int dstStride, int width, int height);
void kyYuvAvx512Rows(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                     uint8_t *dst, int dstStride, int width, int height);
// kyyuvkernels_avx2.cpp
void kyYuvAvx2Pairs(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                    uint8_t *dst, int dstStride, int width, int height);
void kyYuvAvx2Rows(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v, int vStride,
                   uint8_t *dst, int dstStride, int width, int height);
#endif

namespace KyYuvKernels {

namespace {

void scalarKernel(const Frame &f)
{
    for (int row = 0; row < f.height; ++row) {
        // Widened before the multiplication, so that the offset of a late row in a large frame
        // does not overflow int.
        const std::uint8_t *y = f.y + std::intptr_t(row) * f.yStride;
        // Two rows share a chroma row: rows 4 and 5 both read row 2. With an odd height the last
        // chroma row serves a single row.
        const std::uint8_t *u = f.u + std::intptr_t(row / 2) * f.uStride;
        const std::uint8_t *v = f.v + std::intptr_t(row / 2) * f.vStride;
        std::uint8_t *out = f.dst + std::intptr_t(row) * f.dstStride;
        for (int col = 0; col < f.width; ++col, out += 4) {
            scalarPixel(y[col], u[col / 2], v[col / 2], out);
            // scalarPixel() writes only R, G and B.
            out[3] = 255;
        }
    }
}

void libyuvKernel(const Frame &f)
{
    // libyuv names formats by 32-bit word order: its "ABGR" is R, G, B, A in
    // memory, the byte order of RGBA8888.
    libyuv::I420ToABGR(f.y, f.yStride, f.u, f.uStride, f.v, f.vStride, f.dst, f.dstStride, f.width, f.height);
}

#if defined(KY_HAVE_AVX512_KERNELS) || defined(KY_HAVE_AVX2_KERNELS)
// The vector kernels' entry points take plain arguments (their files share no types).
using PlainKernel = void (*)(const uint8_t *y, int yStride, const uint8_t *u, int uStride, const uint8_t *v,
                             int vStride, uint8_t *dst, int dstStride, int width, int height);

// The entry point is a template argument, so each instantiation is an ordinary function whose
// address fits KernelFunction, with no state to carry.
template <PlainKernel kernel>
void plainKernel(const Frame &f)
{
    kernel(f.y, f.yStride, f.u, f.uStride, f.v, f.vStride, f.dst, f.dstStride, f.width, f.height);
}
#endif

#ifdef KY_HAVE_AVX512_KERNELS
bool processorHasAvx512()
{
    // libgcc also checks that the system saves the 512-bit registers.
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return has;
}
#endif

#ifdef KY_HAVE_AVX2_KERNELS
bool processorHasAvx2()
{
    // libgcc also checks that the system saves the 256-bit registers.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

std::once_flag s_checkOnce;
// Indexed by the Kernel value, so the order must follow the enum. The vector kernels start as
// false and change only inside the call_once.
bool s_agrees[kKernelCount] = {true, true, false, false, false, false};

void checkKernels()
{
    for (Kernel k : kAllKernels) {
        // Libyuv rounds in its own way, so a byte comparison would reject it. A kernel that is not
        // runnable must not be called: its function may be null or its instructions illegal here.
        if (k == Kernel::Scalar || k == Kernel::Libyuv || !runnable(k))
            continue;
        s_agrees[int(k)] = agreesWithScalar(function(k));
        if (!s_agrees[int(k)])
            qWarning("KyYuv2Image: the %s kernel does not reproduce the scalar kernel on this machine; "
                     "frames are converted without it",
                     name(k));
    }
}

} // namespace

const char *name(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Libyuv:
        return "libyuv";
    case Kernel::Avx512Pairs:
        return "AVX-512, row pairs";
    case Kernel::Avx512Rows:
        return "AVX-512, rows in turn";
    case Kernel::Avx2Pairs:
        return "AVX2, row pairs";
    case Kernel::Avx2Rows:
        return "AVX2, rows in turn";
    }
    return "?";
}

bool runnable(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
    case Kernel::Libyuv:
        return true;
    case Kernel::Avx512Pairs:
    case Kernel::Avx512Rows:
#ifdef KY_HAVE_AVX512_KERNELS
        return processorHasAvx512();
#else
        return false;
#endif
    case Kernel::Avx2Pairs:
    case Kernel::Avx2Rows:
#ifdef KY_HAVE_AVX2_KERNELS
        return processorHasAvx2();
#else
        return false;
#endif
    }
    return false;
}

bool usable(Kernel kernel)
{
    if (!runnable(kernel))
        return false;
    // Threads arriving during the check wait for it, so the table is complete when read.
    // checkKernels() must not call usable(), which would enter the same once_flag again.
    std::call_once(s_checkOnce, checkKernels);
    return s_agrees[int(kernel)];
}

// Null for a kernel that is not built in. A non-null result does not show that the processor
// supports it; runnable() tells that.
KernelFunction function(Kernel kernel)
{
    switch (kernel) {
    case Kernel::Scalar:
        return scalarKernel;
    case Kernel::Libyuv:
        return libyuvKernel;
#ifdef KY_HAVE_AVX512_KERNELS
    case Kernel::Avx512Pairs:
        return plainKernel<kyYuvAvx512Pairs>;
    case Kernel::Avx512Rows:
        return plainKernel<kyYuvAvx512Rows>;
#endif
#ifdef KY_HAVE_AVX2_KERNELS
    case Kernel::Avx2Pairs:
        return plainKernel<kyYuvAvx2Pairs>;
    case Kernel::Avx2Rows:
        return plainKernel<kyYuvAvx2Rows>;
#endif
    default:
        break;
    }
    return nullptr;
}

void convert(Kernel kernel, const Frame &frame)
{
    function(kernel)(frame);
}

bool agreesWithScalar(KernelFunction kernel)
{
    // Sizes around the 64-pixel step and its tail, odd widths and heights, padded
    // lines; the samples cover the whole byte range.
    struct Size
    {
        int width, height, pad;
    };
    // Width 130 is two 64-pixel steps and a tail of 2; 255 is three and a tail of 63.
    static const Size sizes[] = {{1, 1, 0}, {2, 2, 3}, {63, 3, 1}, {64, 2, 0}, {65, 5, 7}, {130, 3, 64}, {255, 4, 2}};
    const std::uint8_t guard = 0xA5;
    for (const Size &s : sizes) {
        // Rounded up: 65 pixels need 33 chroma samples.
        const int cw = (s.width + 1) / 2, ch = (s.height + 1) / 2;
        Frame f;
        f.width = s.width;
        f.height = s.height;
        f.yStride = s.width + s.pad;
        f.uStride = cw + s.pad;
        // Differs from uStride, so a kernel that mixes up the two strides reads other samples.
        f.vStride = cw + s.pad + 1;
        // At least one spare pixel per line, even with pad 0: 64 pixels give 260 bytes, 4 of them
        // guard.
        f.dstStride = 4 * s.width + 4 * s.pad + 4;
        std::vector<std::uint8_t> y(size_t(f.yStride) * s.height), u(size_t(f.uStride) * ch), v(size_t(f.vStride) * ch);
        // The seed depends on the size alone, so each run tests the same samples.
        std::uint32_t seed = 0x9e3779b9u ^ std::uint32_t(s.width * 131 + s.height);
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return std::uint8_t(seed >> 24);
        };
        // The padding gets samples too, so using a byte past the row's end can show in the output.
        for (auto *plane : {&y, &u, &v})
            for (std::uint8_t &b : *plane)
                b = next();
        f.y = y.data();
        f.u = u.data();
        f.v = v.data();
        const size_t outBytes = size_t(f.dstStride) * s.height;
        // Both buffers start with the same guard bytes, so a write past a row's pixels shows up as
        // a difference in memcmp.
        std::vector<std::uint8_t> want(outBytes, guard), got(outBytes, guard);
        f.dst = want.data();
        scalarKernel(f);
        f.dst = got.data();
        kernel(f);
        if (std::memcmp(want.data(), got.data(), outBytes) != 0)
            return false;
    }
    return true;
}

} // namespace KyYuvKernels
