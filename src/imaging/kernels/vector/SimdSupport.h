#pragma once
// Hand-vectorised row loops: the few hot loops whose compiled form stays slow (clamps that become
// compare-and-mask sequences, 32-to-8-bit narrowing, pixel shuffles) are written with x86
// intrinsics. SSE2 is part of every x86-64 processor and is used directly; wider forms are
// compiled for their instruction set alone (QUEN_TARGET_AVX2) and chosen at run time with
// CpuHasAvx2(). Other processors keep the plain C++ loops. Not part of the kernel interface,
// apart from SetVectorRowsAllowed.
// The targets leave out fused multiply-add on purpose: the compiler would fuse products and
// sums, which rounds once where the plain loops round twice, and changes output bytes.

#if defined(__GNUC__) && defined(__x86_64__)
#define QUEN_SIMD_X86 1
#include <immintrin.h>
#define QUEN_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define QUEN_SIMD_X86 0
#endif

#include <atomic>

namespace OrvalisSDK {
namespace Kernels {
namespace Detail {

// See SetVectorRowsAllowed.
inline std::atomic<bool> g_vectorRowsAllowed{true};

}  // namespace Detail

// Process-wide: false makes every kernel run its plain loops in place of the hand-vectorised
// rows (AVX2 and SSE2 alike), as on a processor without them, so that tests can run both forms
// on one machine. Allowed by default. Kernels already running keep the form they chose.
inline void SetVectorRowsAllowed(bool allowed)
{
    Detail::g_vectorRowsAllowed.store(allowed, std::memory_order_relaxed);
}

inline bool VectorRowsAllowed()
{
    return Detail::g_vectorRowsAllowed.load(std::memory_order_relaxed);
}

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

// Whether the AVX2 rows run: the processor has them and they are allowed. Every dispatch asks this.
inline bool UseAvx2Rows()
{
    return VectorRowsAllowed() && CpuHasAvx2();
}
#endif

// Whether the SSE2 rows that have a plain twin run (every x86-64 processor has SSE2).
inline bool UseSse2Rows()
{
    return VectorRowsAllowed();
}

}  // namespace Detail
}  // namespace Kernels
}  // namespace OrvalisSDK
