/*
 * Keeps a table of pen-written shapes for capitals and digits, and turns them into labelled
 * prototypes. allographPrototypesOf walks the table, drops entries by isLeftOutAllograph and by
 * the wanted classes, has allographGlyph parse each remaining path into points, and writes the
 * glyph repeatedly with random pens. Paths are parsed only when a glyph is asked for, so a
 * malformed entry throws then and not at start-up. The order of the table carries meaning, since
 * the last shape of a character may be the one held out.
 */
#include "Allographs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>

namespace quillon::train {

namespace {

constexpr float kCapHeight = 21.0f;  // a Hershey capital's height, so both are written alike
// Straight pieces per curve. The start point is already in the stroke, so a Q or C adds exactly
// this many points.
constexpr int kCurveSteps = 12;
// The widest angle one piece of an arc may span; a full turn of 360 degrees becomes 36 pieces.
constexpr float kArcStepDegrees = 10.0f;

// Each character's shapes, in the order isLeftOutAllograph counts them: the commonest first.
const std::vector<Allograph> kAllographs = {
    // Letters.
    {'A', "M 0 1 L .5 0 L 1 1 | M .2 .62 L .8 .62", 0.75f},
    {'A', "M 0 1 L .4 0 L .6 0 L 1 1 | M .17 .58 L .83 .58", 0.75f},
    {'A', "M 0 1 Q .5 -.35 1 1 | M .12 .6 L .88 .6", 0.75f},
    {'B', "M 0 0 L 0 1 | M 0 0 C .9 0 .9 .48 0 .48 | M 0 .48 C 1.05 .48 1.05 1 0 1", 0.65f},
    {'B', "M 0 1 L 0 0 C .9 0 .9 .48 .05 .48 C 1.05 .48 1.05 1 0 1", 0.65f},
    {'B', "M 0 0 L 0 1 | M 0 0 L .55 0 Q .85 .02 .85 .24 Q .85 .47 .5 .47 L 0 .47 | M .5 .47 Q 1 .5 1 .74 Q 1 1 .55 1 L 0 1", 0.65f},
    {'C', "A .55 .5 .55 .5 -40 -320", 0.7f},
    {'C', "M .95 .12 Q .7 -.05 .4 .03 Q 0 .2 0 .55 Q .05 1 .5 1 Q .8 1 1 .85", 0.7f},
    {'D', "M 0 0 L 0 1 | M 0 0 C 1.3 0 1.3 1 0 1", 0.7f},
    {'D', "M 0 1 L 0 0 C 1.3 0 1.3 1 0 1", 0.7f},
    {'D', "M 0 0 L 0 1 | M 0 0 L .4 0 Q 1 .05 1 .5 Q 1 .95 .4 1 L 0 1", 0.7f},
    {'E', "M 1 0 L 0 0 L 0 1 L 1 1 | M 0 .5 L .75 .5", 0.6f},
    {'E', "M 0 0 L 0 1 | M 0 0 L 1 0 | M 0 .5 L .7 .5 | M 0 1 L 1 1", 0.6f},
    {'E', "M .95 .1 Q .5 -.1 .2 .12 Q 0 .4 .55 .48 Q 0 .55 .05 .82 Q .25 1.08 1 .9", 0.6f},
    {'F', "M 1 0 L 0 0 L 0 1 | M 0 .48 L .75 .48", 0.6f},
    {'F', "M 0 0 L 0 1 | M 0 0 L 1 0 | M 0 .5 L .7 .5", 0.6f},
    {'G', "A .55 .5 .55 .5 -40 -360 L .55 .5", 0.75f},
    {'G', "A .55 .5 .55 .5 -40 -360 L 1.1 1 | M .6 .55 L 1.1 .55", 0.75f},
    {'G', "A .55 .5 .55 .5 -40 -350 Q 1.1 .6 .95 .6 L .55 .6 | M .95 .6 L .95 1", 0.75f},
    {'H', "M 0 0 L 0 1 | M 1 0 L 1 1 | M 0 .5 L 1 .5", 0.7f},
    {'H', "M 0 0 L 0 1 | M 0 .45 L 1 .45 | M 1 0 L 1 1", 0.7f},
    {'I', "M .5 0 L .5 1", 0.1f},
    {'I', "M .5 0 L .5 1 | M 0 0 L 1 0 | M 0 1 L 1 1", 0.55f},
    {'J', "M .75 0 L .75 .72 Q .75 1 .42 1 Q .1 1 .05 .75", 0.6f},
    {'J', "M .2 0 L 1 0 | M .65 0 L .65 .75 Q .65 1 .35 1 Q .05 1 0 .75", 0.6f},
    {'J', "M .7 0 L .7 .85 Q .6 1 .2 .92", 0.45f},
    {'K', "M 0 0 L 0 1 | M 1 0 L 0 .55 L 1 1", 0.7f},
    {'K', "M 0 0 L 0 1 | M 1 0 L 0 .55 | M .35 .35 L 1 1", 0.7f},
    {'K', "M 0 0 L 0 1 | M .95 0 L .2 .5 L 1 1", 0.7f},
    {'L', "M 0 0 L 0 1 L .9 1", 0.6f},
    {'L', "M 0 0 Q .05 .7 0 1 Q .5 .95 1 1", 0.6f},
    {'M', "M 0 1 L 0 0 L .5 .7 L 1 0 L 1 1", 0.85f},
    {'M', "M 0 1 L .12 0 L .5 .85 L .88 0 L 1 1", 0.95f},
    {'M', "M 0 1 L 0 0 L .5 .45 L 1 0 L 1 1", 0.85f},
    {'N', "M 0 1 L 0 0 L 1 1 L 1 0", 0.75f},
    {'N', "M 0 0 L 0 1 | M 0 0 L 1 1 L 1 0", 0.75f},
    {'O', "A .5 .5 .5 .5 -90 -450", 0.8f},
    {'O', "A .5 .5 .5 .5 -100 280", 0.8f},
    {'O', "A .5 .5 .5 .5 -80 -470", 0.65f},
    {'P', "M 0 1 L 0 0 C .95 0 .95 .55 0 .55", 0.65f},
    {'P', "M 0 0 L 0 1 | M 0 0 L .5 0 Q .9 .02 .9 .27 Q .9 .52 .5 .52 L 0 .52", 0.65f},
    {'P', "M 0 1 L 0 0 C 1 0 1 .5 .15 .5", 0.65f},
    {'Q', "A .5 .5 .5 .5 -90 -450 | M .55 .7 L 1 1.05", 0.8f},
    {'Q', "A .5 .5 .5 .5 -90 -450 | M .78 .82 L 1.02 1.05", 0.8f},
    {'Q', "A .5 .5 .5 .5 -90 -450 | M .5 .78 Q .75 1.05 1.05 .95", 0.8f},
    {'R', "M 0 1 L 0 0 C .95 0 .95 .5 0 .5 L 1 1", 0.7f},
    {'R', "M 0 0 L 0 1 | M 0 0 C .95 0 .95 .5 0 .5 | M .35 .5 L 1 1", 0.7f},
    {'R', "M 0 1 L 0 0 C .95 0 .95 .5 0 .5 Q .6 .6 .75 .8 Q .85 1 1 1", 0.7f},
    {'R', "M 0 1 L 0 0 C .95 0 .95 .5 .1 .5 | M .4 .5 Q .8 .7 .95 1", 0.7f},
    {'S', "M .95 .12 Q .6 -.08 .3 .05 Q 0 .2 .2 .38 Q .5 .52 .8 .64 Q 1 .85 .7 .97 Q .3 1.05 0 .86", 0.65f},
    {'S', "M .9 .05 Q .1 -.08 .1 .25 Q .1 .45 .5 .5 Q .95 .55 .95 .78 Q .9 1.05 .05 .95", 0.6f},
    {'T', "M 0 0 L 1 0 | M .5 0 L .5 1", 0.7f},
    {'T', "M .5 0 L .5 1 | M 0 .03 L 1 0", 0.7f},
    {'T', "M 0 .1 Q .5 -.05 1 0 | M .52 0 Q .48 .5 .5 1", 0.7f},
    {'U', "M 0 0 L 0 .7 Q 0 1 .5 1 Q 1 1 1 .7 L 1 0", 0.7f},
    {'U', "M 0 0 L 0 .7 Q 0 1 .5 1 Q 1 1 1 .7 L 1 0 L 1 1", 0.7f},
    {'U', "M 0 0 Q 0 1 .5 1 Q 1 1 1 0", 0.7f},
    {'V', "M 0 0 L .5 1 L 1 0", 0.75f},
    {'V', "M 0 0 Q .35 .7 .5 1 Q .7 .5 1 0", 0.75f},
    {'V', "M 0 0 L .5 1 | M .5 1 L 1 -.05", 0.75f},
    {'W', "M 0 0 L .25 1 L .5 .3 L .75 1 L 1 0", 1.0f},
    {'W', "M 0 0 L .25 1 L .5 0 L .75 1 L 1 0", 1.0f},
    {'W', "M 0 0 Q .1 1 .25 1 Q .4 1 .5 .4 Q .6 1 .75 1 Q .9 1 1 0", 1.0f},
    {'X', "M 0 0 L 1 1 | M 1 0 L 0 1", 0.7f},
    {'X', "M 1 0 L 0 1 | M 0 0 L 1 1", 0.7f},
    {'Y', "M 0 0 L .5 .5 L 1 0 | M .5 .5 L .5 1", 0.75f},
    {'Y', "M 0 0 L .5 .5 | M 1 0 L .5 .5 L .5 1", 0.75f},
    {'Y', "M 0 0 L .5 .45 | M 1 0 L .3 1", 0.75f},
    {'Z', "M 0 0 L 1 0 L 0 1 L 1 1", 0.7f},
    {'Z', "M 0 0 L 1 0 L 0 1 L 1 1 | M .2 .5 L .8 .5", 0.7f},
    {'Z', "M 0 .1 Q .5 -.1 1 0 L 0 1 Q .5 .9 1 1", 0.7f},
    // Digits.
    {'0', "A .5 .5 .5 .5 -90 -450", 0.6f},
    {'0', "A .5 .5 .5 .5 -80 290", 0.55f},
    {'1', "M .5 0 L .5 1", 0.1f},
    {'1', "M .1 .25 L .5 0 L .5 1", 0.4f},
    {'1', "M .1 .25 L .5 0 L .5 1 | M .1 1 L .9 1", 0.5f},
    {'2', "M .05 .25 Q .1 0 .5 0 Q .95 0 .9 .3 Q .85 .5 0 1 L 1 1", 0.6f},
    {'2', "M 0 .2 Q .5 -.15 .9 .25 L 0 1 L 1 1", 0.6f},
    {'2', "M .05 .25 Q .1 0 .5 0 Q .95 0 .9 .3 Q .8 .6 .15 .9 Q 0 1 .15 1 L 1 .95", 0.6f},
    {'3', "M .05 .1 Q .5 -.1 .85 .15 Q 1 .4 .4 .48 Q 1 .55 .95 .8 Q .8 1.05 .05 .9", 0.6f},
    {'3', "M 0 0 L .9 0 L .4 .4 Q 1 .45 .95 .75 Q .85 1.05 .05 .9", 0.6f},
    {'4', "M .6 0 L 0 .7 L 1 .7 | M .75 .35 L .75 1", 0.65f},
    {'4', "M .75 1 L .75 0 L 0 .7 L 1 .7", 0.65f},
    {'4', "M .15 0 L 0 .62 L 1 .62 | M .7 .1 L .7 1", 0.65f},
    {'5', "M .9 0 L .15 0 L .1 .45 Q .5 .3 .85 .55 Q 1 .8 .7 .97 Q .3 1.05 .05 .85", 0.6f},
    {'5', "M .15 0 L .1 .45 Q .5 .3 .85 .55 Q 1 .8 .7 .97 Q .3 1.05 .05 .85 | M .15 0 L .9 0", 0.6f},
    {'6', "M .85 .05 Q .3 0 .1 .5 Q 0 1 .5 1 Q 1 1 .95 .7 Q .9 .4 .5 .42 Q .15 .45 .1 .7", 0.6f},
    {'6', "M .8 0 Q .15 .3 .1 .7 Q .1 1 .5 1 Q .9 1 .9 .72 Q .9 .45 .5 .45 Q .2 .45 .1 .65", 0.6f},
    {'7', "M 0 0 L 1 0 L .35 1", 0.6f},
    {'7', "M 0 0 L 1 0 L .35 1 | M .3 .5 L .9 .5", 0.6f},
    {'7', "M 0 .05 L 1 0 Q .6 .4 .45 1", 0.6f},
    {'7', "M 0 .2 L 0 0 L 1 0 L .4 1", 0.6f},
    {'8', "M .85 .15 Q .5 -.1 .15 .15 Q .1 .4 .5 .5 Q .95 .6 .9 .85 Q .8 1.02 .5 1 Q .1 1 .1 .8 Q .1 .6 .5 .5 Q .9 .4 .85 .15", 0.6f},
    {'8', "A .5 .25 .35 .25 90 450 | A .5 .74 .45 .26 -90 270", 0.6f},
    {'9', "A .5 .3 .45 .3 0 -360 | M .95 .3 L .9 1", 0.6f},
    {'9', "M .95 .2 Q .6 -.05 .25 .05 Q 0 .25 .2 .5 Q .6 .65 .95 .3 L .9 1", 0.6f},
    {'9', "M .95 .25 Q .7 -.05 .3 .05 Q 0 .2 .15 .45 Q .5 .65 .95 .3 Q .95 .8 .4 1", 0.6f},
};

// Returns the exception instead of throwing it, so that each caller has a visible `throw`. The
// message holds the whole path, not the command that failed.
std::invalid_argument notUnderstood(const std::string& path) { return std::invalid_argument("allograph path not understood: " + path); }

}  // namespace

// Refers to the table itself, so a position in it is the index isLeftOutAllograph expects.
const std::vector<Allograph>& allographs() { return kAllographs; }

// Parses in one pass over tokens separated by white space, so "|" and the command letters need
// spaces around them. The last entry of glyph.strokes is the stroke being written, and curves and
// arcs are flattened into points as they are read. The width must not be zero, because `last`
// divides by the scale.
StrokeGlyph allographGlyph(const Allograph& allograph) {
    // Only x depends on the shape's width: at 0.7 the unit square becomes 14.7 wide and 21 high.
    const float sx = allograph.width * kCapHeight, sy = kCapHeight;
    const auto at = [&](float x, float y) { return StrokeGlyph::Point{x * sx, y * sy}; };
    StrokeGlyph glyph;
    std::istringstream commands(allograph.path);
    std::string command;
    // The first stroke is opened here, as "|" stands only between strokes; without it, back() in
    // the loop would have nothing to refer to.
    glyph.strokes.emplace_back();
    const auto number = [&] {
        float value;
        // Reached when the path ends too early or another token stands where a number belongs, as
        // in "L .5 |".
        if (!(commands >> value)) throw notUnderstood(allograph.path);
        return value;
    };
    // The pen's position, scaled back to the unit square so that it can be mixed with control
    // points that are still in those units. It throws when the stroke has no point yet, which is
    // how L, Q and C insist on an M or A before them.
    const auto last = [&] {
        if (glyph.strokes.back().empty()) throw notUnderstood(allograph.path);
        const StrokeGlyph::Point p = glyph.strokes.back().back();
        return std::pair{p.x / sx, p.y / sy};
    };
    while (commands >> command) {
        // Taken afresh for each command, because adding a stroke may move the others in memory and
        // leave an older reference dangling.
        auto& stroke = glyph.strokes.back();
        if (command == "|") {
            glyph.strokes.emplace_back();
        } else if (command == "M") {
            // M may only open a stroke. Lifting the pen takes a "|" first, so a jump can never
            // turn into a drawn line.
            if (!stroke.empty()) throw notUnderstood(allograph.path);
            // The initialisers of one declaration run from left to right, so x is read before y.
            // As two arguments of one call, the reads could happen in either order.
            const float x = number(), y = number();
            stroke.push_back(at(x, y));
        } else if (command == "L") {
            // Called only for its check that the stroke has begun; the position is not needed for
            // a line.
            last();
            const float x = number(), y = number();
            stroke.push_back(at(x, y));
        } else if (command == "Q" || command == "C") {
            const auto [x0, y0] = last();
            const int controls = command == "Q" ? 1 : 2;
            float cx[2], cy[2];
            // The comma operator fixes the reading order: the x and y of the first control point,
            // then those of the second for a C.
            for (int i = 0; i < controls; ++i) cx[i] = number(), cy[i] = number();
            const float x1 = number(), y1 = number();
            // Starts at 1 because the curve's start is already in the stroke; the last step has t
            // = 1 and lands on the end point. For "M 0 1 Q .5 -.35 1 1", step 6 has t = .5 and
            // weights .25, .5 and .25, which gives x = .5 and y = .25 - .175 + .25 = .325. The
            // curve is pulled towards the control point without reaching it.
            for (int s = 1; s <= kCurveSteps; ++s) {
                const float t = static_cast<float>(s) / kCurveSteps, u = 1 - t;
                if (controls == 1) {
                    stroke.push_back(at(u * u * x0 + 2 * u * t * cx[0] + t * t * x1, u * u * y0 + 2 * u * t * cy[0] + t * t * y1));
                } else {
                    stroke.push_back(at(u * u * u * x0 + 3 * u * u * t * cx[0] + 3 * u * t * t * cx[1] + t * t * t * x1,
                                        u * u * u * y0 + 3 * u * u * t * cy[0] + 3 * u * t * t * cy[1] + t * t * t * y1));
                }
            }
        } else if (command == "A") {
            const float cx = number(), cy = number(), rx = number(), ry = number(), from = number(), to = number();
            // Rounded up, so that no piece exceeds kArcStepDegrees: -40 to -360 spans 320 degrees
            // and takes 32 steps. At least one step is kept, as equal angles would otherwise lead
            // to a division by zero below.
            const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / kArcStepDegrees)));
            // Step 0 is the arc's own start, added only when the pen comes down there. In a stroke
            // already begun it is left out, and the line runs from the last point to the end of
            // the first step.
            for (int s = stroke.empty() ? 0 : 1; s <= steps; ++s) {
                // The sign of the sweep sets the direction. With y down, -90 to -450 starts at the
                // top and passes the left side first, while -100 to 280 starts just left of the
                // top, runs over it to the right, and overlaps its beginning by 20 degrees.
                const float angle = (from + (to - from) * static_cast<float>(s) / steps) * std::numbers::pi_v<float> / 180;
                stroke.push_back(at(cx + rx * std::cos(angle), cy + ry * std::sin(angle)));
            }
        } else {
            throw notUnderstood(allograph.path);
        }
    }
    // Catches an empty path, a "|" at either end and two in a row, so every stroke returned has at
    // least one point.
    if (std::any_of(glyph.strokes.begin(), glyph.strokes.end(), [](const auto& s) { return s.empty(); }))
        throw notUnderstood(allograph.path);
    return glyph;
}

// Scans the whole table, so the shapes of a character need not stand together. 'A' has three
// shapes and its third is held out, '7' has four and its fourth is, and 'H' with two loses none.
// Adding a shape after a character's others therefore changes which one is held out. An index past
// the end throws std::out_of_range.
bool isLeftOutAllograph(std::size_t index) {
    const char character = kAllographs.at(index).character;
    std::size_t count = 0, last = 0;
    for (std::size_t i = 0; i < kAllographs.size(); ++i)
        if (kAllographs[i].character == character) ++count, last = i;
    return count >= 3 && index == last;
}

// `random` supplies both the pen and the writing of each prototype and moves on with every one, so
// the outcome depends on the generator's state and on the order of the table.
std::vector<Prototype> allographPrototypesOf(const std::vector<char32_t>& classes, int pens, AllographSelection selection,
                                             std::mt19937& random) {
    std::vector<Prototype> prototypes;
    for (std::size_t i = 0; i < kAllographs.size(); ++i) {
        const bool leftOut = isLeftOutAllograph(i);
        if ((selection == AllographSelection::AllButLeftOut && leftOut) || (selection == AllographSelection::LeftOutOnly && !leftOut))
            continue;
        // The label is the character's position in `classes`, not its code: with A to Z in order,
        // 'C' becomes 2. Shapes of characters outside the list are skipped, so one table serves
        // digits, letters or both.
        const auto label = std::find(classes.begin(), classes.end(), static_cast<char32_t>(kAllographs[i].character));
        if (label == classes.end()) continue;
        const StrokeGlyph glyph = allographGlyph(kAllographs[i]);
        // Each character as often as any other, however many shapes it has.
        const int shapes = static_cast<int>(std::count_if(kAllographs.begin(), kAllographs.end(),
                                                          [&](const Allograph& a) { return a.character == kAllographs[i].character; }));
        // Multiplied before the integer division, to lose as little as possible: with 10 pens, 30
        // writings give 15 for each of two shapes, 10 for each of three, and 7 for each of four,
        // 28 in all. `shapes` also counts a held-out shape, so the selection does not change how
        // often a given shape is written.
        for (int p = 0; p < pens * 3 / shapes; ++p)
            prototypes.push_back({static_cast<int>(label - classes.begin()), kGlyphSide,
                                  writeStrokeGlyph(glyph, kGlyphSide, randomStrokePen(random), random), 0});
    }
    return prototypes;
}

}  // namespace quillon::train
