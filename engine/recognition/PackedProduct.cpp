/*
 * Multiplies rows of floats by a weight matrix, six rows and 16 output channels at a time, with
 * AVX2 and FMA instructions. packWeights rearranges the weights beforehand so that those needed
 * together lie side by side. packedProduct then walks over rows and panels and hands each block to
 * the tile kernel, which computes full blocks only; smaller ones at the edges go through a buffer.
 * On processors other than x86-64 packedProduct leaves `out` untouched.
 */
#include "recognition/PackedProduct.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/CpuFeatures.h"

namespace quillon {

namespace {

constexpr std::size_t kPanel = 16;  // output channels a panel: two 8-wide vectors
// Tied to the kernel below, which names six row pointers and two vectors a row; neither this nor
// kPanel can change alone.
constexpr std::size_t kTileRows = 6;

#if defined(__x86_64__)
// Six rows by one panel: twelve accumulators, two weight vectors and a broadcast, sixteen
// registers. Each accumulator is a variable of its own: the compiler kept an array of them in
// memory, chaining every step through a store and a load (Debian's XNNPACK build shows the same).
__attribute__((target("avx2,fma"))) void tile(const float* const* a, const float* panel, std::size_t inputs, const float* bias, bool relu,
                                              float* out, std::size_t outStride) {
    // All six pointers are read, so each must point to `inputs` floats even when fewer rows are
    // wanted.
    const float *a0 = a[0], *a1 = a[1], *a2 = a[2], *a3 = a[3], *a4 = a[4], *a5 = a[5];
    // The sums start at the bias, which saves an addition after the loop. The loads are unaligned
    // because a std::vector<float> does not promise 32-byte alignment.
    __m256 c00 = _mm256_loadu_ps(bias), c01 = _mm256_loadu_ps(bias + 8);
    __m256 c10 = c00, c11 = c01, c20 = c00, c21 = c01, c30 = c00, c31 = c01, c40 = c00, c41 = c01, c50 = c00, c51 = c01;
#pragma GCC unroll 4
    for (std::size_t i = 0; i < inputs; ++i) {
        const __m256 b0 = _mm256_loadu_ps(panel + kPanel * i), b1 = _mm256_loadu_ps(panel + kPanel * i + 8);
        // One input value is spread over eight lanes and multiplied by its weights for 16 outputs,
        // so each lane gathers the sum of one output. A fused step rounds once, so the last bits
        // can differ from a separate multiply and add.
        __m256 v = _mm256_broadcast_ss(a0 + i);
        c00 = _mm256_fmadd_ps(v, b0, c00), c01 = _mm256_fmadd_ps(v, b1, c01);
        v = _mm256_broadcast_ss(a1 + i);
        c10 = _mm256_fmadd_ps(v, b0, c10), c11 = _mm256_fmadd_ps(v, b1, c11);
        v = _mm256_broadcast_ss(a2 + i);
        c20 = _mm256_fmadd_ps(v, b0, c20), c21 = _mm256_fmadd_ps(v, b1, c21);
        v = _mm256_broadcast_ss(a3 + i);
        c30 = _mm256_fmadd_ps(v, b0, c30), c31 = _mm256_fmadd_ps(v, b1, c31);
        v = _mm256_broadcast_ss(a4 + i);
        c40 = _mm256_fmadd_ps(v, b0, c40), c41 = _mm256_fmadd_ps(v, b1, c41);
        v = _mm256_broadcast_ss(a5 + i);
        c50 = _mm256_fmadd_ps(v, b0, c50), c51 = _mm256_fmadd_ps(v, b1, c51);
    }
    // The clamp must wait for the complete sum, as a partial sum may be negative and still
    // recover. With zero as second operand, a NaN becomes 0.
    if (relu) {
        const __m256 zero = _mm256_setzero_ps();
        c00 = _mm256_max_ps(c00, zero), c01 = _mm256_max_ps(c01, zero), c10 = _mm256_max_ps(c10, zero), c11 = _mm256_max_ps(c11, zero);
        c20 = _mm256_max_ps(c20, zero), c21 = _mm256_max_ps(c21, zero), c30 = _mm256_max_ps(c30, zero), c31 = _mm256_max_ps(c31, zero);
        c40 = _mm256_max_ps(c40, zero), c41 = _mm256_max_ps(c41, zero), c50 = _mm256_max_ps(c50, zero), c51 = _mm256_max_ps(c51, zero);
    }
    const __m256 rows[kTileRows][2] = {{c00, c01}, {c10, c11}, {c20, c21}, {c30, c31}, {c40, c41}, {c50, c51}};
    // Six rows of 16 floats are written whatever the caller needs, so the target must have room
    // for them.
    for (std::size_t r = 0; r < kTileRows; ++r) {
        _mm256_storeu_ps(out + r * outStride, rows[r][0]);
        _mm256_storeu_ps(out + r * outStride + 8, rows[r][1]);
    }
}
#endif

}  // namespace

// The weight of output o for input i goes to panel o / 16, position i * 16 + o % 16. With 3 inputs
// and 20 outputs there are two panels of 48 floats, and output 17's weight for input 2 lands at 48
// + 33 = 81. `weights` must hold inputs * outputs values.
PackedWeights packWeights(const std::vector<float>& weights, const std::vector<float>& bias, std::size_t inputs, std::size_t outputs) {
    PackedWeights packed;
    packed.inputs = inputs;
    packed.outputs = outputs;
    const std::size_t panels = (outputs + kPanel - 1) / kPanel;
    packed.panels.assign(panels * kPanel * inputs, 0.0f);
    packed.bias.assign(panels * kPanel, 0.0f);
    for (std::size_t o = 0; o < outputs; ++o) {
        float* panel = packed.panels.data() + (o / kPanel) * kPanel * inputs;
        for (std::size_t i = 0; i < inputs; ++i) panel[i * kPanel + o % kPanel] = weights[o * inputs + i];
        if (!bias.empty()) packed.bias[o] = bias[o];
    }
    return packed;
}

void packedProduct(const float* a, std::size_t rows, const PackedWeights& weights, bool relu, float* out) {
#if defined(__x86_64__)
    // The panel count comes from the padded bias: 20 outputs have 32 bias values, hence 2 panels.
    const std::size_t inputs = weights.inputs, outputs = weights.outputs, panels = weights.bias.size() / kPanel;
    // A last tile of fewer rows reads its last row again, and one panel past the last output
    // writes a tile apart: nothing is written beyond `out`.
    float partial[kTileRows * kPanel];
    for (std::size_t first = 0; first < rows; first += kTileRows) {
        const std::size_t count = std::min(kTileRows, rows - first);
        const float* rowStart[kTileRows];
        // With 8 rows the second tile has a count of 2 and reads rows 6, 7, 7, 7, 7, 7, which
        // stays within `a`.
        for (std::size_t r = 0; r < kTileRows; ++r) rowStart[r] = a + (first + std::min(r, count - 1)) * inputs;
        for (std::size_t p = 0; p < panels; ++p) {
            const std::size_t columns = std::min(kPanel, outputs - p * kPanel);
            float* target = out + first * outputs + p * kPanel;
            // Only a full block may be stored directly. With 20 outputs the second panel has 4
            // columns, and a 16-wide store would run into the next row.
            const bool whole = count == kTileRows && columns == kPanel;
            tile(rowStart, weights.panels.data() + p * kPanel * inputs, inputs, weights.bias.data() + p * kPanel, relu,
                 whole ? target : partial, whole ? outputs : kPanel);
            if (whole) continue;
            for (std::size_t r = 0; r < count; ++r) std::memcpy(target + r * outputs, partial + r * kPanel, columns * sizeof(float));
        }
    }
#else
    (void)a, (void)rows, (void)weights, (void)relu, (void)out;
#endif
}

}  // namespace quillon
