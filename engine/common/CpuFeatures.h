#pragma once

namespace quillon {

// Whether this CPU runs 8-wide single-precision vectors with fused multiply-adds (x86 AVX2 and
// FMA), which the kernels written for them need; false on any other CPU.
inline bool cpuHasAvx2AndFma() {
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

}  // namespace quillon
