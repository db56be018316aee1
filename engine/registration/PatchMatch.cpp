#include "registration/PatchMatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/CpuFeatures.h"

namespace quillon {

namespace {

// Places along a row scored at once: a 21-place search and room to spare, three 8-wide vectors.
constexpr int kLanes = 24;

// Each place's sum of products with the patch, for kLanes places along one row; `image` rows hold
// kLanes - 1 values of padding beyond the last place.
void correlateRow(const float* image, std::size_t imageStride, const MatchPatch& patch, float* sums) {
    float lanes[kLanes] = {};
    for (int u = 0; u < patch.side; ++u) {
        const float* row = image + static_cast<std::size_t>(u) * imageStride;
        const float* weights = patch.centred.data() + static_cast<std::size_t>(u) * static_cast<std::size_t>(patch.side);
        for (int v = 0; v < patch.side; ++v)
            for (int k = 0; k < kLanes; ++k) lanes[k] += row[v + k] * weights[v];
    }
    std::copy(lanes, lanes + kLanes, sums);
}

#if defined(__x86_64__)
// One patch column's products added into the three vectors of places.
[[gnu::always_inline]] __attribute__((target("avx2,fma"))) inline void step(const float* row, const float* weights, int v, __m256& a,
                                                                            __m256& b, __m256& c) {
    const __m256 weight = _mm256_broadcast_ss(weights + v);
    a = _mm256_fmadd_ps(_mm256_loadu_ps(row + v), weight, a);
    b = _mm256_fmadd_ps(_mm256_loadu_ps(row + v + 8), weight, b);
    c = _mm256_fmadd_ps(_mm256_loadu_ps(row + v + 16), weight, c);
}

// The same with 8-wide vectors: three along the places, each summed in four accumulators taking
// every fourth patch column in turn, so that no sum waits on the one before it (twelve chains of
// multiply-adds, each a variable of its own: an array of them is kept in memory).
__attribute__((target("avx2,fma"))) void correlateRowWide(const float* image, std::size_t imageStride, const MatchPatch& patch,
                                                          float* sums) {
    __m256 a0 = _mm256_setzero_ps(), a1 = a0, a2 = a0, a3 = a0, b0 = a0, b1 = a0, b2 = a0, b3 = a0, c0 = a0, c1 = a0, c2 = a0, c3 = a0;
    for (int u = 0; u < patch.side; ++u) {
        const float* row = image + static_cast<std::size_t>(u) * imageStride;
        const float* weights = patch.centred.data() + static_cast<std::size_t>(u) * static_cast<std::size_t>(patch.side);
        int v = 0;
        for (; v + 4 <= patch.side; v += 4) {
            step(row, weights, v, a0, b0, c0);
            step(row, weights, v + 1, a1, b1, c1);
            step(row, weights, v + 2, a2, b2, c2);
            step(row, weights, v + 3, a3, b3, c3);
        }
        for (; v < patch.side; ++v) step(row, weights, v, a0, b0, c0);
    }
    _mm256_storeu_ps(sums, _mm256_add_ps(_mm256_add_ps(a0, a1), _mm256_add_ps(a2, a3)));
    _mm256_storeu_ps(sums + 8, _mm256_add_ps(_mm256_add_ps(b0, b1), _mm256_add_ps(b2, b3)));
    _mm256_storeu_ps(sums + 16, _mm256_add_ps(_mm256_add_ps(c0, c1), _mm256_add_ps(c2, c3)));
}
#endif

void correlate(const float* image, std::size_t imageStride, const MatchPatch& patch, float* sums) {
#if defined(__x86_64__)
    if (cpuHasAvx2AndFma()) return correlateRowWide(image, imageStride, patch, sums);
#endif
    correlateRow(image, imageStride, patch, sums);
}

}  // namespace

MatchPatch matchPatch(const cv::Mat& patch) {
    MatchPatch match;
    match.side = patch.rows;
    const double count = static_cast<double>(patch.rows) * patch.cols;
    double sum = 0;
    for (int r = 0; r < patch.rows; ++r)
        for (int c = 0; c < patch.cols; ++c) sum += patch.at<std::uint8_t>(r, c);
    const double mean = sum / count;
    double squares = 0;
    match.centred.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < patch.rows; ++r)
        for (int c = 0; c < patch.cols; ++c) {
            const double centred = patch.at<std::uint8_t>(r, c) - mean;
            match.centred.push_back(static_cast<float>(centred));
            squares += centred * centred;
        }
    match.norm = std::sqrt(squares);
    return match;
}

cv::Mat normalizedCorrelation(const cv::Mat& image, const MatchPatch& patch) {
    const int side = patch.side, rows = image.rows - side + 1, cols = image.cols - side + 1;
    cv::Mat scores(std::max(rows, 0), std::max(cols, 0), CV_32F, cv::Scalar(0));
    if (rows <= 0 || cols <= 0) return scores;
    // The image as floats with room for whole vectors of places, and its running sums of grays
    // and squared grays (exact in integers) for each place's mean and spread.
    const int placesAtOnce = (cols + kLanes - 1) / kLanes * kLanes;
    const std::size_t stride = static_cast<std::size_t>(placesAtOnce + side);
    std::vector<float> values(stride * static_cast<std::size_t>(image.rows), 0.0f);
    std::vector<std::int64_t> sums(static_cast<std::size_t>(image.rows + 1) * static_cast<std::size_t>(image.cols + 1), 0),
        squares(sums.size(), 0);
    const auto at = [&](int r, int c) {
        return static_cast<std::size_t>(r) * static_cast<std::size_t>(image.cols + 1) + static_cast<std::size_t>(c);
    };
    for (int r = 0; r < image.rows; ++r)
        for (int c = 0; c < image.cols; ++c) {
            const std::int64_t gray = image.at<std::uint8_t>(r, c);
            values[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c)] = static_cast<float>(gray);
            sums[at(r + 1, c + 1)] = gray + sums[at(r, c + 1)] + sums[at(r + 1, c)] - sums[at(r, c)];
            squares[at(r + 1, c + 1)] = gray * gray + squares[at(r, c + 1)] + squares[at(r + 1, c)] - squares[at(r, c)];
        }
    const double count = static_cast<double>(side) * side;
    float products[kLanes];
    for (int y = 0; y < rows; ++y)
        for (int x0 = 0; x0 < cols; x0 += kLanes) {
            correlate(values.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0), stride, patch, products);
            for (int k = 0; k < kLanes && x0 + k < cols; ++k) {
                const int x = x0 + k;
                const auto box = [&](const std::vector<std::int64_t>& table) {
                    return static_cast<double>(table[at(y + side, x + side)] - table[at(y, x + side)] - table[at(y + side, x)] +
                                               table[at(y, x)]);
                };
                const double sum = box(sums), spread = std::sqrt(std::max(box(squares) - sum * sum / count, 0.0)) * patch.norm;
                // as OpenCV bounds it: a score beyond 1 by rounding is 1, and one far beyond is none
                const double num = products[k];
                float score = 0.0f;
                if (std::abs(num) < spread)
                    score = static_cast<float>(num / spread);
                else if (std::abs(num) < spread * 1.125)
                    score = num > 0 ? 1.0f : -1.0f;
                scores.at<float>(y, x) = score;
            }
        }
    return scores;
}

}  // namespace quillon
