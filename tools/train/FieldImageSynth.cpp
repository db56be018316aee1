/*
 * Draws a character's ink grid as handwriting in a printed form box, simulates its scan and runs
 * extraction's steps on the result. drawFieldImage leads the chain: writeCharacter shapes the
 * strokes through drawStrokes and widenStrokes, placeInBox chooses their place, scanPage makes the
 * gray scan, and one of two clean-ups yields the field image or null. A Handwriting value carries
 * the look of the character and the scanner through these steps. They share one random generator,
 * so adding, dropping or reordering a draw changes everything drawn after it from the same seed.
 */
#include "FieldImageSynth.h"

#include <algorithm>
#include <cmath>

#include "ExactDraws.h"
#include "ScanSimulation.h"
#include "extraction/AdaptiveCleanup.h"
#include "extraction/Cutters.h"
#include "extraction/FieldCleanup.h"
#include "extraction/RegistrationMark.h"
#include "extraction/Threshold.h"

namespace quillon::train {

namespace {

// Blends the four cells around (u, v), counting those outside the grid as blank, so ink fades out
// at the edge. Rounding down instead of toward zero keeps the weights right for negative
// positions: u = -0.25 gives u0 = -1 and fu = 0.75, so column 0 weighs three quarters.
float sampleBilinear(const float* ink, int side, float u, float v) {
    const int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
    const float fu = u - static_cast<float>(u0), fv = v - static_cast<float>(v0);
    const auto at = [&](int x, int y) { return x < 0 || y < 0 || x >= side || y >= side ? 0.0f : ink[y * side + x]; };
    return (at(u0, v0) * (1 - fu) + at(u0 + 1, v0) * fu) * (1 - fv) + (at(u0, v0 + 1) * (1 - fu) + at(u0 + 1, v0 + 1) * fu) * fv;
}

// Rows and columns of the grid that hold any ink.
void inkExtent(const float* ink, int side, int& top, int& bottom, int& left, int& right) {
    // The bounds start inverted, so a grid with no cell above 0.05 leaves bottom below top, which
    // drawStrokes tests for.
    top = side, bottom = -1, left = side, right = -1;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (ink[y * side + x] > 0.05f)
                top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x), right = std::max(right, x);
}

// A smooth random displacement of the grid (one component), as elastic distortion uses it: noise
// in [-1, 1] blurred by a Gaussian and scaled to `amplitude` at its strongest.
std::vector<float> displacementField(int side, float amplitude, float smooth, std::mt19937& random) {
    std::vector<float> noise(static_cast<std::size_t>(side * side));
    for (float& v : noise) v = uniformFloat(-1.0f, 1.0f, random);
    // The kernel is cut off at two deviations: smooth = 4 reaches 8 cells each way, 17 weights in
    // all. Smooth must be above zero, as the weights divide by its square. They need not sum to 1,
    // because the field is rescaled at the end.
    const int reach = static_cast<int>(std::ceil(2.0f * smooth));
    std::vector<float> kernel;
    for (int d = -reach; d <= reach; ++d) kernel.push_back(std::exp(-0.5f * static_cast<float>(d * d) / (smooth * smooth)));
    const auto blur = [&](const std::vector<float>& in, bool alongRows) {
        std::vector<float> out(in.size(), 0.0f);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                for (int d = -reach; d <= reach; ++d) {
                    // Positions past the border repeat the edge cell, so the field does not weaken
                    // toward the sides.
                    const int sx = alongRows ? std::clamp(x + d, 0, side - 1) : x;
                    const int sy = alongRows ? y : std::clamp(y + d, 0, side - 1);
                    out[static_cast<std::size_t>(y * side + x)] +=
                        kernel[static_cast<std::size_t>(d + reach)] * in[static_cast<std::size_t>(sy * side + sx)];
                }
        return out;
    };
    // A Gaussian blur splits into a pass along rows and one along columns, which costs far less
    // than a square kernel.
    std::vector<float> field = blur(blur(noise, true), false);
    // The tiny starting value prevents a division by zero if the blurred noise is zero throughout.
    float strongest = 1e-6f;
    for (float v : field) strongest = std::max(strongest, std::fabs(v));
    for (float& v : field) v *= amplitude / strongest;
    return field;
}

}  // namespace

Handwriting randomHandwriting(std::mt19937& random) {
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    const auto uniformInt = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Handwriting hand;
    // The tallest hand, 34 pixels, still fits the 35 rows between kWritingTop and kWritingBottom.
    hand.height = uniformInt(24, 34);
    hand.stretch = uniform(0.8f, 1.25f);
    hand.slant = uniform(-0.3f, 0.3f);
    hand.strokeLow = uniform(0.02f, 0.45f);
    // The gap of at least 0.1 matters: drawStrokes divides by strokeHigh minus strokeLow.
    hand.strokeHigh = hand.strokeLow + uniform(0.1f, 0.4f);
    hand.touchesFrame = uniformInt(0, 99) < 8;
    hand.pen = uniformInt(0, 15);
    hand.paper = uniformInt(215, 245);
    hand.black = uniformInt(8, 25);
    hand.noise = uniform(1.5f, 4.0f);
    hand.scanScale = uniform(0.93f, 1.0f);
    hand.elastic = uniform(0.0f, 2.5f);
    hand.elasticSmooth = uniform(3.0f, 5.0f);
    return hand;
}

Handwriting unseenHandwriting(std::mt19937& random) {
    Handwriting hand = randomHandwriting(random);
    const auto uniform = [&](float low, float high) { return std::uniform_real_distribution<float>(low, high)(random); };
    // Starts where randomHandwriting's range of 0 to 2.5 ends; the slant likewise lies from 0.3 to
    // 0.4 to either side, beyond the usual range.
    hand.elastic = uniform(2.5f, 3.5f);
    hand.slant = (random() % 2 == 0 ? 1.0f : -1.0f) * uniform(0.3f, 0.4f);
    return hand;
}

// Works backward from the output: for each pixel it finds the point of the grid that lands there,
// so no pixel is left as a hole. It takes two random fields of side x side draws even when elastic
// is 0, so the number of draws does not depend on the hand.
StrokeImage drawStrokes(const float* ink, int side, const Handwriting& hand, int margin, std::mt19937& random) {
    int top, bottom, left, right;
    inkExtent(ink, side, top, bottom, left, right);
    // A grid without ink is drawn whole; its inverted bounds would otherwise give a negative
    // scale.
    if (bottom < top) top = 0, bottom = side - 1, left = 0, right = side - 1;
    // Pixels per grid cell, set by the height of the ink and not of the grid. Ink 20 rows high and
    // 10 columns wide at height 30 gives 1.5; a stretch of 1.25 makes it 1.875 across, so the ink
    // takes 19 columns. A slant of 0.25 adds 8 more.
    const float scale = static_cast<float>(hand.height) / static_cast<float>(bottom - top + 1);
    const float scaleX = scale * hand.stretch;
    const int inkWidth = static_cast<int>(std::ceil(static_cast<float>(right - left + 1) * scaleX));
    const int slantReach = static_cast<int>(std::ceil(std::fabs(hand.slant) * static_cast<float>(hand.height)));
    StrokeImage strokes;
    strokes.width = inkWidth + slantReach + 2 * margin;
    strokes.height = hand.height + 2 * margin;
    strokes.coverage.resize(static_cast<std::size_t>(strokes.width * strokes.height));

    const std::vector<float> moveX = displacementField(side, hand.elastic, hand.elasticSmooth, random);
    const std::vector<float> moveY = displacementField(side, hand.elastic, hand.elasticSmooth, random);
    for (int y = 0; y < strokes.height; ++y) {
        for (int x = 0; x < strokes.width; ++x) {
            // Slant: the top of the character leans right by `slant` columns per row up.
            const float rowsUp = static_cast<float>(strokes.height - margin - y);
            // A negative slant moves the upper rows left, so slantReach is added to keep them
            // inside the image. With slant -0.25 and height 30 the reach is 8: the top row shifts
            // by 0.5 and the bottom row by 7.75.
            const float shift = hand.slant > 0 ? hand.slant * rowsUp : hand.slant * rowsUp + static_cast<float>(slantReach);
            const float u = static_cast<float>(left) + (static_cast<float>(x - margin) - shift) / scaleX;
            const float v = static_cast<float>(top) + static_cast<float>(y - margin) / scale;
            // The displacement is looked up at the undistorted point and added to it before the
            // ink is sampled. Points outside the grid are not moved, since the fields also read as
            // 0 there.
            const float intensity =
                sampleBilinear(ink, side, u + sampleBilinear(moveX.data(), side, u, v), v + sampleBilinear(moveY.data(), side, u, v));
            // A linear ramp from paper to full ink: with limits 0.15 and 0.55, an intensity of
            // 0.35 covers half the pixel.
            strokes.coverage[static_cast<std::size_t>(y * strokes.width + x)] =
                std::clamp((intensity - hand.strokeLow) / (hand.strokeHigh - hand.strokeLow), 0.0f, 1.0f);
        }
    }
    return strokes;
}

StrokeImage widenStrokes(const StrokeImage& strokes, int radius) {
    if (radius <= 0) return strokes;
    StrokeImage wide{strokes.width + 2 * radius, strokes.height + 2 * radius, {}};
    wide.coverage.assign(static_cast<std::size_t>(wide.width * wide.height), 0.0f);
    for (int y = 0; y < wide.height; ++y)
        for (int x = 0; x < wide.width; ++x) {
            // Takes the strongest coverage under a round pen, not the sum, so values stay within 0
            // to 1. Radius 1 looks at the pixel and its four direct neighbours.
            float strongest = 0.0f;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    // The wide image starts `radius` pixels before the source on both axes, so its
                    // pixel (radius, radius) lies over source pixel (0, 0).
                    const int sx = x - radius + dx, sy = y - radius + dy;
                    if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 || sx >= strokes.width || sy >= strokes.height) continue;
                    strongest = std::max(strongest, strokes.coverage[static_cast<std::size_t>(sy * strokes.width + sx)]);
                }
            wide.coverage[static_cast<std::size_t>(y * wide.width + x)] = strongest;
        }
    return wide;
}

StrokeImage writeCharacter(const float* ink, int side, Handwriting hand, std::mt19937& random) {
    // Widening adds the radius above and below, so it is taken off first: height 30 with radius 1
    // is drawn at 28 and ends at 30. The hand is a copy, so the caller's stays as it was.
    hand.height -= 2 * hand.penRadius;
    StrokeImage strokes = widenStrokes(drawStrokes(ink, side, hand, 0, random), hand.penRadius);
    const int widest = kWritingRight - kWritingLeft;
    if (strokes.width > widest) {
        // The pen's width does not shrink, so it is left out on both sides of the ratio. Strokes
        // 70 wide with radius 1 give 34 / 68 = 0.5 for the 36 columns available. Slant shrinks
        // along with stretch because both add to the width.
        const float narrower = static_cast<float>(widest - 2 * hand.penRadius) / static_cast<float>(strokes.width - 2 * hand.penRadius);
        hand.stretch *= narrower;
        hand.slant *= narrower;
        // Drawing again takes new displacement fields from the generator, so the narrowed
        // character is distorted differently from the first attempt.
        strokes = widenStrokes(drawStrokes(ink, side, hand, 0, random), hand.penRadius);
    }
    return strokes;
}

Offset placeInBox(const StrokeImage& strokes, const Handwriting& hand, int frameThickness, std::mt19937& random) {
    // A distribution needs its high bound no lower than its low one. Strokes larger than the
    // writing area would break that; here they start at its left or top edge instead. Narrowed
    // strokes can still be a column too wide, as ink and slant are rounded up separately.
    const auto uniformInt = [&](int low, int high) { return std::uniform_int_distribution<int>(low, std::max(low, high))(random); };
    const int x = kWritingLeft + uniformInt(0, kWritingRight - kWritingLeft - strokes.width);
    const int bottomLine = kForm0420.box.height - frameThickness;
    // When touching, the last row of the strokes falls on the first row of the bottom line, so ink
    // and frame join there.
    const int y =
        hand.touchesFrame ? bottomLine + 1 - strokes.height : kWritingTop + uniformInt(0, kWritingBottom - kWritingTop - strokes.height);
    return {x, y};
}

RowArray scanDarkness(const std::vector<float>& darkness, int width, int height, int paper, int black, float noiseDeviation,
                      std::mt19937& random) {
    const auto at = [&](const std::vector<float>& v, int x, int y) {
        return v[static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * static_cast<std::size_t>(width) +
                 static_cast<std::size_t>(std::clamp(x, 0, width - 1))];
    };
    const auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    };
    // The blur goes through two buffers so that each pass reads only unchanged values; edge pixels
    // repeat beyond the border. A lone pixel of darkness 1 keeps 0.25, its direct neighbours get
    // 0.125 and its diagonal ones 0.0625.
    std::vector<float> alongRows(darkness.size()), blurred(darkness.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            alongRows[index(x, y)] = (at(darkness, x - 1, y) + 2 * at(darkness, x, y) + at(darkness, x + 1, y)) / 4;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            blurred[index(x, y)] = (at(alongRows, x, y - 1) + 2 * at(alongRows, x, y) + at(alongRows, x, y + 1)) / 4;
    RowArray scan(height, width);
    // One object serves the whole scan because it makes values in pairs and holds the second for
    // the next pixel.
    NormalFloats noise(0.0f, noiseDeviation);
    const float range = static_cast<float>(paper - black);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Darkness 0 gives the paper gray and 1 the black gray: with 230 and 15, a darkness of
            // 0.5 gives 122.5 before noise.
            const float gray = static_cast<float>(paper) - blurred[index(x, y)] * range + noise(random);
            // Noise can push a gray below 0 or above 255, so it is limited before the conversion
            // to a pixel.
            scan[y][x] = static_cast<Pixel>(std::clamp(std::round(gray), 0.0f, 255.0f));
        }
    return scan;
}

SharedRows drawFieldImage(const float* ink, int side, const Handwriting& hand, std::mt19937& random, BoxCleanupKind cleanup) {
    // A patch of the form around one box, printed black on white, written in, and scanned as a
    // page is: reduced by the scanner's scale and shifted by part of a pixel.
    constexpr int kPad = 16;
    const int width = kForm0420.box.width + 2 * kPad, height = kForm0420.box.height + 2 * kPad;
    RowArray patch(height, width);
    for (int y = 0; y < height; ++y) std::fill_n(patch[y], width, Pixel{255});
    // Clips the rectangle to the patch and keeps the darker of old and new gray, so faint stroke
    // edges crossing the frame do not lighten it, and darkness 0 changes nothing.
    const auto paint = [&](int left, int top, int w, int h, float darkness) {
        for (int y = std::max(top, 0); y < std::min(top + h, height); ++y)
            for (int x = std::max(left, 0); x < std::min(left + w, width); ++x)
                patch[y][x] = std::min(patch[y][x], static_cast<Pixel>(std::lround(255.0f * (1.0f - darkness))));
    };
    const int t = kFrameThickness;
    paint(kPad, kPad, kForm0420.box.width, t, 1.0f);
    paint(kPad, kPad + kForm0420.box.height - t, kForm0420.box.width, t, 1.0f);
    paint(kPad, kPad, t, kForm0420.box.height, 1.0f);
    paint(kPad + kForm0420.box.width - t, kPad, t, kForm0420.box.height, 1.0f);
    const StrokeImage strokes = writeCharacter(ink, side, hand, random);
    const Offset at = placeInBox(strokes, hand, t, random);
    // Full coverage thus paints exactly the pen's gray: pen 51 gives darkness 0.8, and 255 x 0.2
    // is 51 again.
    const float penDarkness = 1.0f - static_cast<float>(hand.pen) / 255.0f;
    for (int y = 0; y < strokes.height; ++y)
        for (int x = 0; x < strokes.width; ++x)
            paint(kPad + at.x + x, kPad + at.y + y, 1, 1, strokes.coverage[static_cast<std::size_t>(y * strokes.width + x)] * penDarkness);

    ScanSettings scan;
    scan.scale = hand.scanScale;
    scan.shiftX = std::uniform_real_distribution<float>(-0.5f, 0.5f)(random);
    scan.shiftY = std::uniform_real_distribution<float>(-0.5f, 0.5f)(random);
    scan.paper = hand.paper, scan.black = hand.black, scan.noise = hand.noise;
    RowArray scanned = scanPage(patch, scan, random);

    // Cut as extraction cuts a page whose mark measured at this scale: the reference box lies 3
    // columns left of the mark corner and on its row, so the mapping puts it at the mark.
    const std::int32_t threshold = openedPageThreshold(scanned);
    const InkPage page{scanned.rows(), height, width, threshold};
    float boxX, boxY;
    // Uses the same settings as scanPage, so the box corner is found where the scale and the
    // sub-pixel shift put it.
    ScanGeometry(scan, width, height).toScan(static_cast<float>(kPad), static_cast<float>(kPad), boxX, boxY);
    const RegistrationMark mark{static_cast<std::int32_t>(std::lround(boxX)) + 3,
                                static_cast<std::int32_t>(std::lround(boxY)),
                                static_cast<std::int32_t>(static_cast<float>(kForm0420.markArms.width) * hand.scanScale),
                                static_cast<std::int32_t>(static_cast<float>(kForm0420.markArms.height) * hand.scanScale),
                                0,
                                0};
    // This path measures its own page levels and decides through box.written whether anything was
    // written; the ink count below applies only to the classic path.
    if (cleanup == BoxCleanupKind::Adaptive) {
        const BoxPlace place = placeBox(mark, {{kForm0420.mark.x - 3, kForm0420.mark.y}, kForm0420.box});
        const AdaptiveBox box = cleanBoxAdaptive(scanned, place.corner, place.size, measurePageLevels(scanned));
        return box.written ? box.image : nullptr;
    }
    const BoxCut cut = cutBox(page, mark, {{kForm0420.mark.x - 3, kForm0420.mark.y}, kForm0420.box});
    // Cleans the cut-out in place, and must come before the crop: remains of the frame would
    // otherwise count as ink and stretch the crop out to the box's edges.
    cleanBox(*cut.image, threshold);
    Notices ignored;  // a crop of a single row would only be reported
    InkBox box;
    SharedRows crop = cropToInk(*cut.image, box, ignored);
    // Too few ink pixels count as an empty box, so callers must expect null from either path.
    return countInk(*crop) >= kMinInkPixels ? crop : nullptr;
}

}  // namespace quillon::train
