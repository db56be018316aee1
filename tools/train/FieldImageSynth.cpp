#include "FieldImageSynth.h"

#include <algorithm>
#include <cmath>

#include "extraction/FieldCleanup.h"
#include "platform/HeadlessPlatform.h"

namespace quillon::train {

namespace {

float sampleBilinear(const float* ink, int side, float u, float v) {
    const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
    const float fu = u - static_cast<float>(u0), fv = v - static_cast<float>(v0);
    const auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= side || y >= side ? 0.0f : ink[y * side + x]; };
    return (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) + (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
}

// Rows and columns of the grid that hold any ink.
void inkExtent(const float* ink, int side, int& top, int& bottom, int& left, int& right) {
    top = side, bottom = -1, left = side, right = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (ink[y * side + x] > 0.05f) top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
}

// A smooth random displacement of the grid (one component), as elastic distortion uses it: noise
// in [-1, 1] blurred by a Gaussian and scaled to `amplitude` at its strongest.
std::vector<float> displacementField(int side, float amplitude, float smooth, std::mt19937& random) {
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noise(static_cast<std::size_t>(side * side));
    for (float& v : noise) v = uniform(random);
    const int reach = static_cast<int>(std::ceil(2.0f * smooth));
    std::vector<float> kernel;
    for (int d = -reach; d <= reach; ++d) kernel.push_back(std::exp(-0.5f * static_cast<float>(d * d) / (smooth * smooth)));
    const auto blur = [&](const std::vector<float>& in, bool alongRows) {
        std::vector<float> out(in.size(), 0.0f);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int d = -reach; d <= reach; ++d) {
                    const int sx = alongRows ? std::clamp(x + d, 0, side - 1) : x;
                    const int sy = alongRows ? y : std::clamp(y + d, 0, side - 1);
                    out[static_cast<std::size_t>(y * side + x)] += kernel[static_cast<std::size_t>(d + reach)] * in[static_cast<std::size_t>(sy * side + sx)];
                }
        return out;
    };
    std::vector<float> field = blur(blur(noise, true), false);
    float strongest = 1e-6f;
    for (float v : field) strongest = std::max(strongest, std::fabs(v));
    for (float& v : field) v *= amplitude / strongest;
    return field;
}

}  // namespace

Handwriting randomHandwriting(std::mt19937& random) {
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    Handwriting hand;
    hand.height = std::uniform_int_distribution<int>(25, 50)(random);
    hand.stretch = uniform(0.8f, 1.25f);
    hand.slant = uniform(-0.3f, 0.3f);
    hand.strokeLow = uniform(0.02f, 0.45f);
    hand.strokeHigh = hand.strokeLow + uniform(0.1f, 0.4f);
    hand.paper = std::uniform_int_distribution<int>(205, 245)(random);
    hand.ink = std::uniform_int_distribution<int>(10, 90)(random);
    hand.noise = uniform(0.0f, 8.0f);
    hand.elastic = uniform(0.0f, 2.5f);
    hand.elasticSmooth = uniform(3.0f, 5.0f);
    return hand;
}

Handwriting unseenHandwriting(std::mt19937& random) {
    Handwriting hand = randomHandwriting(random);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    hand.elastic = uniform(2.5f, 3.5f);
    hand.slant = (random() % 2 == 0 ? 1.0f : -1.0f) * uniform(0.3f, 0.4f);
    return hand;
}

SharedRows drawFieldImage(const float* ink, int side, const Handwriting& hand, std::mt19937& random) {
    int top, bottom, left, right;
    inkExtent(ink, side, top, bottom, left, right);
    if (bottom < top) top = 0, bottom = side - 1, left = 0, right = side - 1;
    const float scale = static_cast<float>(hand.height) / static_cast<float>(bottom - top + 1);
    const float scaleX = scale * hand.stretch;
    const int margin = 6;
    const int inkWidth = static_cast<int>(std::ceil(static_cast<float>(right - left + 1) * scaleX));
    const int slantReach = static_cast<int>(std::ceil(std::fabs(hand.slant) * static_cast<float>(hand.height)));
    const int width = inkWidth + slantReach + 2 * margin;
    const int height = hand.height + 2 * margin;

    const std::vector<float> moveX = displacementField(side, hand.elastic, hand.elasticSmooth, random);
    const std::vector<float> moveY = displacementField(side, hand.elastic, hand.elasticSmooth, random);
    RowArray canvas(height, width);
    std::normal_distribution<float> noise(0.0f, hand.noise);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Slant: the top of the character leans right by `slant` columns per row up.
            const float rowsUp = static_cast<float>(height - margin - y);
            const float shift = hand.slant > 0 ? hand.slant * rowsUp : hand.slant * rowsUp + static_cast<float>(slantReach);
            const float u = static_cast<float>(left) + (static_cast<float>(x - margin) - shift) / scaleX;
            const float v = static_cast<float>(top) + static_cast<float>(y - margin) / scale;
            const float intensity = sampleBilinear(ink, side, u + sampleBilinear(moveX.data(), side, u, v),
                                                   v + sampleBilinear(moveY.data(), side, u, v));
            const float stroke = std::clamp((intensity - hand.strokeLow) / (hand.strokeHigh - hand.strokeLow), 0.0f, 1.0f);
            const float gray = static_cast<float>(hand.paper) - stroke * static_cast<float>(hand.paper - hand.ink) + noise(random);
            canvas[y][x] = static_cast<Pixel>(std::clamp(gray, 0.0f, 255.0f));
        }
    }
    HeadlessPlatform quiet;  // a crop of a single row would only be reported
    InkBox box;
    return cropToInk(canvas, box, quiet);
}

}  // namespace quillon::train
