#include "recognition/ConvolutionInput.h"

#include "common/Rounding.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillon {

namespace {

// Paper is the gray at this share of the pixels from the dark end: a character covers less of its
// crop than this. The darkest ink is taken at the other end, above single noisy pixels.
constexpr double kPaperShare = 0.8;
constexpr double kDarkestShare = 0.01;
constexpr float kFaintestInk = 0.12f;  // of the range from paper to darkest: below it is paper's noise
constexpr float kInkBoxDarkness = 0.25f;
constexpr int kLeastContrast = 16;  // grays between paper and darkest: less is no ink at all
constexpr int kSubsamples = 4;      // along each side of an output pixel

std::int32_t grayAtShare(const std::array<std::int64_t, 256>& histogram, std::int64_t count, double share) {
    const auto wanted = static_cast<std::int64_t>(std::ceil(share * static_cast<double>(count)));
    std::int64_t seen = 0;
    for (std::int32_t v = 0; v < 256; ++v)
        if ((seen += histogram[static_cast<std::size_t>(v)]) >= std::max<std::int64_t>(wanted, 1)) return v;
    return 255;
}

}  // namespace

std::optional<ConvolutionInput> convolutionInput(const Pixel* const* rows, std::int32_t width, std::int32_t height, Notices& notices) {
    const auto noInk = [&]() -> std::optional<ConvolutionInput> {
        notices.push_back({"The field image holds no ink to recognise", ""});
        return std::nullopt;
    };
    if (!rows || width <= 0 || height <= 0) return noInk();
    std::array<std::int64_t, 256> histogram{};
    for (std::int32_t r = 0; r < height; ++r)
        for (std::int32_t c = 0; c < width; ++c) ++histogram[rows[r][c]];
    const std::int64_t count = static_cast<std::int64_t>(width) * height;
    const std::int32_t paper = grayAtShare(histogram, count, kPaperShare);
    const std::int32_t darkest = grayAtShare(histogram, count, kDarkestShare);
    if (paper - darkest < kLeastContrast) return noInk();

    // Darkness 0..1 of every pixel, and the box of the clearly dark ones; a gray's darkness is
    // worked out once, not once a pixel.
    const float range = static_cast<float>(paper - darkest);
    std::array<float, 256> darknessOfGray{};
    for (int gray = 0; gray < 256; ++gray)
        darknessOfGray[static_cast<std::size_t>(gray)] =
            std::clamp((static_cast<float>(paper - gray) / range - kFaintestInk) / (1.0f - kFaintestInk), 0.0f, 1.0f);
    std::vector<float> darkness(static_cast<std::size_t>(count));
    std::int32_t top = height, bottom = -1, left = width, right = -1;
    for (std::int32_t r = 0; r < height; ++r)
        for (std::int32_t c = 0; c < width; ++c) {
            const float d = darknessOfGray[rows[r][c]];
            darkness[static_cast<std::size_t>(r) * static_cast<std::size_t>(width) + static_cast<std::size_t>(c)] = d;
            if (d < kInkBoxDarkness) continue;
            top = std::min(top, r), bottom = std::max(bottom, r), left = std::min(left, c), right = std::max(right, c);
        }
    if (bottom < 0) return noInk();

    // Scaled to fit, proportions kept, centred; each output pixel the mean of the area it covers.
    const std::int32_t inkWidth = right - left + 1, inkHeight = bottom - top + 1;
    const float scale = static_cast<float>(kConvolutionFit) / static_cast<float>(std::max(inkWidth, inkHeight));
    const float outWidth = static_cast<float>(inkWidth) * scale, outHeight = static_cast<float>(inkHeight) * scale;
    const float offsetX = (static_cast<float>(kConvolutionSide) - outWidth) / 2.0f;
    const float offsetY = (static_cast<float>(kConvolutionSide) - outHeight) / 2.0f;
    // A subsample's source column depends on its output column alone, its row on its output row:
    // each is found once (-1 off the ink), not once an output pixel.
    constexpr int kSamplesAlong = kConvolutionSide * kSubsamples;
    std::array<std::int32_t, kSamplesAlong> sourceColumn{}, sourceRow{};
    for (int i = 0; i < kSamplesAlong; ++i) {
        const float along = static_cast<float>(i / kSubsamples) + (static_cast<float>(i % kSubsamples) + 0.5f) / kSubsamples;
        const float u = (along - offsetX) / scale, v = (along - offsetY) / scale;
        sourceColumn[static_cast<std::size_t>(i)] =
            u < 0.0f || u >= static_cast<float>(inkWidth) ? -1 : left + static_cast<std::int32_t>(u);
        sourceRow[static_cast<std::size_t>(i)] = v < 0.0f || v >= static_cast<float>(inkHeight) ? -1 : top + static_cast<std::int32_t>(v);
    }
    ConvolutionInput input{};
    for (int y = 0; y < kConvolutionSide; ++y)
        for (int x = 0; x < kConvolutionSide; ++x) {
            float sum = 0.0f;
            for (int sy = 0; sy < kSubsamples; ++sy) {
                const std::int32_t r = sourceRow[static_cast<std::size_t>(y * kSubsamples + sy)];
                if (r < 0) continue;
                const float* row = darkness.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width);
                for (int sx = 0; sx < kSubsamples; ++sx)
                    if (const std::int32_t c = sourceColumn[static_cast<std::size_t>(x * kSubsamples + sx)]; c >= 0) sum += row[c];
            }
            input[static_cast<std::size_t>(y * kConvolutionSide + x)] =
                static_cast<std::uint8_t>(roundedHalfAway(255.0f * sum / (kSubsamples * kSubsamples)));
        }
    return input;
}

}  // namespace quillon
