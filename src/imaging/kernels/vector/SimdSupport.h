#pragma once
// Hand-vectorised row loops: the few hot loops whose compiled form stays slow (clamps that become
// compare-and-mask sequences, 32-to-8-bit narrowing, pixel shuffles) are written with x86
// intrinsics. SSE2 is part of every x86-64 processor and is used directly; wider forms are
// compiled for their instruction set alone (QUEN_TARGET_AVX2) and chosen at run time with
// CpuHasAvx2(). Other processors keep the plain C++ loops. Not part of the kernel interface.
// The targets leave out fused multiply-add on purpose: the compiler would fuse products and
// sums, which rounds once where the plain loops round twice, and changes output bytes.

#if defined(__GNUC__) && defined(__x86_64__)
#define QUEN_SIMD_X86 1
#include <immintrin.h>
#define QUEN_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define QUEN_SIMD_X86 0
#endif

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

#if QUEN_SIMD_X86
// Whether the processor runs AVX2 code (asked once).
inline bool CpuHasAvx2()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
