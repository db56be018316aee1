/*
 * Reads Hershey stroke fonts and writes their characters as a hand with a pen might, giving ink
 * grids to use as prototypes. readHersheyFont yields strokes in font units; writeStrokeGlyph
 * rounds, bends and shifts them in those units, then scales and centres them and stamps round pen
 * marks along each path in grid pixels. strokePrototypesOf joins the two, with a new random pen
 * for each copy. All randomness comes from the caller's generator, so the order of the draws
 * matters for repeating a run.
 */
#include "StrokeFonts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <stdexcept>

namespace quillon::train {

namespace {

// A glyph's character follows from its position alone: the first is the space, and A (65) is glyph
// 33.
constexpr char32_t kFirstCharacter = 32;
constexpr int kCoordinateOrigin = 'R';  // a coordinate is its letter's distance from R
constexpr float kUnitsPerEm = 32.0f;    // a Hershey character's cell, as tall as a font's em
constexpr float kStampStep = 0.5f;      // grid pixels between the pen's stamps along a stroke

std::runtime_error malformed(const std::string& path, int line) {
    return std::runtime_error(path + ": line " + std::to_string(line) + " is not a Hershey glyph record");
}

// A record: a 5-digit number, a 3-digit count of coordinate pairs (the first pair the glyph's left
// and right sides), the pairs, " R" lifting the pen. Long records may go on over the next lines.
StrokeGlyph parseRecord(const std::string& pairs) {
    // In "JZRFRT" the sides J and Z are skipped; RF is the point (0, -12) and RT is (0, 2), F
    // being 12 letters before R and T two after.
    StrokeGlyph glyph;
    glyph.strokes.emplace_back();
    for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            glyph.strokes.emplace_back();
            continue;
        }
        glyph.strokes.back().push_back(
            {static_cast<float>(pairs[i] - kCoordinateOrigin), static_cast<float>(pairs[i + 1] - kCoordinateOrigin)});
    }
    // Later code takes the first and last point of a stroke unchecked, so none may be empty. A
    // blank character ends up with no strokes at all.
    std::erase_if(glyph.strokes, [](const auto& stroke) { return stroke.empty(); });
    return glyph;
}

// A smooth random displacement of the font's plane: two waves across it each way.
struct Wobble {
    float amplitude;
    float frequency[4];
    float phase[4];
    // Half the sum of two sines never exceeds the amplitude. The shift depends only on the place,
    // so strokes that meet are bent alike there.
    StrokeGlyph::Point at(StrokeGlyph::Point p) const {
        return {amplitude * (std::sin(frequency[0] * p.y + phase[0]) + std::sin(frequency[1] * p.x + phase[1])) / 2,
                amplitude * (std::sin(frequency[2] * p.x + phase[2]) + std::sin(frequency[3] * p.y + phase[3])) / 2};
    }
};

Wobble randomWobble(float amplitude, std::mt19937& random) {
    // In radians per font unit: waves are about 16 to 63 units long against an em of 32, so a
    // letter bends as a whole and does not tremble.
    std::uniform_real_distribution<float> frequency(0.1f, 0.4f), phase(0.0f, 2 * std::numbers::pi_v<float>);
    Wobble wobble{amplitude, {}, {}};
    for (int i = 0; i < 4; ++i) {
        wobble.frequency[i] = frequency(random);
        wobble.phase[i] = phase(random);
    }
    return wobble;
}

void stamp(std::vector<float>& ink, int side, float cx, float cy, float radius) {
    const int x0 = std::max(0, static_cast<int>(std::floor(cx - radius - 1)));
    const int x1 = std::min(side - 1, static_cast<int>(std::ceil(cx + radius + 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(cy - radius - 1)));
    const int y1 = std::min(side - 1, static_cast<int>(std::ceil(cy + radius + 1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const float distance = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // The edge fades over one cell: with radius 2, a cell centre 1.5 away gets full ink, 2
            // away half, and 2.5 away none.
            const float cover = std::clamp(radius + 0.5f - distance, 0.0f, 1.0f);
            float& cell = ink[static_cast<std::size_t>(y * side + x)];
            // Taking the maximum instead of a sum keeps overlapping stamps from darkening the soft
            // edge, and makes their order irrelevant.
            cell = std::max(cell, cover);
        }
    }
}

// A stroke as the hand moves along it: points every half unit, so that rounding and running on
// act alike on long lines and on curves of many short steps.
std::vector<StrokeGlyph::Point> resampled(const std::vector<StrokeGlyph::Point>& stroke) {
    constexpr float kStep = 0.5f;
    std::vector<StrokeGlyph::Point> points{stroke.front()};
    for (std::size_t i = 1; i < stroke.size(); ++i) {
        const StrokeGlyph::Point a = stroke[i - 1], b = stroke[i];
        // At least one step keeps every original point and avoids dividing by zero where points
        // repeat. A segment of 1.2 units gets ceil(2.4) = 3 steps of 0.4.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kStep)));
        for (int s = 1; s <= steps; ++s) {
            const float t = static_cast<float>(s) / steps;
            points.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return points;
}

// A quick hand cuts corners: each point moved to the mean of its neighbours within `reach` points.
std::vector<StrokeGlyph::Point> rounded(const std::vector<StrokeGlyph::Point>& points, int reach) {
    if (reach <= 0 || points.size() < 3) return points;
    std::vector<StrokeGlyph::Point> out(points.size());
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
        const int from = std::max(0, i - reach), to = std::min(n - 1, i + reach);
        // With reach 3, point 1 becomes the mean of points 0 to 2 only, and point 0 stays put.
        const int span = std::min(i - from, to - i);  // symmetric, so the ends stay where they are
        float x = 0, y = 0;
        for (int k = i - span; k <= i + span; ++k) x += points[static_cast<std::size_t>(k)].x, y += points[static_cast<std::size_t>(k)].y;
        out[static_cast<std::size_t>(i)] = {x / (2 * span + 1), y / (2 * span + 1)};
    }
    return out;
}

// The stroke's end run on along its direction by `by` units, or cut back when `by` is negative.
void runOn(std::vector<StrokeGlyph::Point>& points, bool atStart, float by) {
    if (points.size() < 3) return;
    if (by < 0) {
        // A hand stops short by less than it runs on: a loop left open is a small gap.
        const std::size_t cut = std::min(points.size() - 2, static_cast<std::size_t>(std::min(-by, 1.0f) / 0.5f));
        // Points are at most half a unit apart, so -0.7 drops one point, and no value drops more
        // than two. At least two points remain.
        if (atStart)
            points.erase(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(cut));
        else
            points.resize(points.size() - cut);
        return;
    }
    const StrokeGlyph::Point end = atStart ? points.front() : points.back();
    // Looking two points back gives a steadier direction than the last short step alone.
    const StrokeGlyph::Point before = atStart ? points[2] : points[points.size() - 3];
    const float length = std::hypot(end.x - before.x, end.y - before.y);
    if (length <= 0) return;
    const StrokeGlyph::Point past{end.x + (end.x - before.x) / length * by, end.y + (end.y - before.y) / length * by};
    if (atStart)
        points.insert(points.begin(), past);
    else
        points.push_back(past);
}
}  // namespace

// A single point is a dot and passes through unchanged. Rounding turns from font units into a
// reach in half-unit points: 2.5 gives 5, and less than 0.5 gives none. Running on comes last,
// because the point it adds may lie further off than the even spacing that rounding relies on.
std::vector<StrokeGlyph::Point> handPath(const std::vector<StrokeGlyph::Point>& stroke, float rounding, float startRunOn, float endRunOn) {
    if (stroke.size() < 2) return stroke;
    std::vector<StrokeGlyph::Point> path = rounded(resampled(stroke), static_cast<int>(rounding / 0.5f));
    runOn(path, true, startRunOn);
    runOn(path, false, endRunOn);
    return path;
}

std::vector<StrokeGlyph> readHersheyFont(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<StrokeGlyph> glyphs;
    std::string line, pairs;
    // The length the current record must reach. While pairs is shorter, the next line is taken as
    // its continuation.
    std::size_t wanted = 0;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (pairs.size() < wanted) {
            pairs += line;
        } else {
            if (line.empty()) continue;
            if (line.size() < 8) throw malformed(path, number);
            try {
                // The count includes the sides and the pen lifts: 3 means 6 characters. stoul
                // skips leading blanks and throws if no digit follows.
                wanted = 2 * static_cast<std::size_t>(std::stoul(line.substr(5, 3)));
            } catch (const std::exception&) {
                throw malformed(path, number);
            }
            pairs = line.substr(8);
        }
        if (pairs.size() > wanted) throw malformed(path, number);
        if (pairs.size() == wanted) glyphs.push_back(parseRecord(pairs));
    }
    if (pairs.size() < wanted) throw malformed(path, number);
    return glyphs;
}

// The radius is in grid pixels; jitter, strokeShift, overshoot and rounding are in font units, and
// pressure is a share of the radius.
StrokePen randomStrokePen(std::mt19937& random) {
    StrokePen pen;
    pen.radius = std::uniform_real_distribution<float>(0.8f, 2.6f)(random);
    pen.pressure = std::uniform_real_distribution<float>(0.0f, 0.5f)(random);
    pen.jitter = std::uniform_real_distribution<float>(0.0f, 1.2f)(random);
    pen.strokeShift = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
    // One pen in four can skip, and it then does so on about 3 in 10 of the strokes that are long
    // enough.
    pen.breakChance = std::uniform_real_distribution<float>(0.0f, 1.0f)(random) < 0.25f ? 0.3f : 0.0f;
    pen.overshoot = std::uniform_real_distribution<float>(0.0f, 1.5f)(random);
    pen.rounding =
        std::uniform_real_distribution<float>(0.0f, 1.0f)(random) < 0.5f ? std::uniform_real_distribution<float>(0.5f, 2.5f)(random) : 0.0f;
    pen.dragChance = std::uniform_real_distribution<float>(0.0f, 1.0f)(random) < 0.15f ? 0.5f : 0.0f;
    return pen;
}

std::vector<float> writeStrokeGlyph(const StrokeGlyph& glyph, int side, const StrokePen& pen, std::mt19937& random) {
    // The em takes three quarters of the grid, leaving room for run-ons and the pen's width: side
    // 64 gives 48 / 32 = 1.5 pixels per unit.
    const float scale = side * 3.0f / 4.0f / kUnitsPerEm;
    const Wobble wobble = randomWobble(pen.jitter, random);
    std::normal_distribution<float> shift(0.0f, pen.strokeShift);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);

    // The hand's path in font units: each stroke moved a little, each point displaced smoothly.
    std::vector<std::vector<StrokeGlyph::Point>> paths;
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    // A normal distribution needs a positive deviation; the 1 serves pens without overshoot, which
    // never draw from it.
    std::normal_distribution<float> overshoot(0.0f, pen.overshoot > 0 ? pen.overshoot : 1.0f);
    for (const auto& fontStroke : glyph.strokes) {
        const bool runsOn = fontStroke.size() > 1 && pen.overshoot > 0;
        const float startRunOn = runsOn ? overshoot(random) : 0.0f;
        const float endRunOn = runsOn ? overshoot(random) : 0.0f;
        const std::vector<StrokeGlyph::Point> stroke = handPath(fontStroke, pen.rounding, startRunOn, endRunOn);
        // One shift for the whole stroke keeps its shape but moves it against the others, so joins
        // may open or cross.
        const StrokeGlyph::Point moved{shift(random), shift(random)};
        auto& path = paths.emplace_back();
        for (const StrokeGlyph::Point& p : stroke) {
            const StrokeGlyph::Point d = wobble.at(p);
            path.push_back({p.x + moved.x + d.x, p.y + moved.y + d.y});
            left = std::min(left, path.back().x);
            right = std::max(right, path.back().x);
            top = std::min(top, path.back().y);
            bottom = std::max(bottom, path.back().y);
        }
    }
    std::vector<float> ink(static_cast<std::size_t>(side * side), 0.0f);
    // Without strokes the bounds still hold their starting values and must not be used.
    if (paths.empty()) return ink;
    // Centres what was written, not the font's cell: from -6 to 10 at scale 1.5 on side 64, the
    // offset is 32 - 2 * 1.5 = 29, and the path runs from 20 to 44.
    const float offsetX = side / 2.0f - (left + right) / 2 * scale, offsetY = side / 2.0f - (top + bottom) / 2 * scale;

    for (std::size_t k = 0; k < paths.size(); ++k) {
        const auto& path = paths[k];
        // A pen kept down on its way to the next stroke leaves a faint line there.
        if (k + 1 < paths.size() && unit(random) < pen.dragChance) {
            const StrokeGlyph::Point a{offsetX + path.back().x * scale, offsetY + path.back().y * scale};
            const StrokeGlyph::Point b{offsetX + paths[k + 1].front().x * scale, offsetY + paths[k + 1].front().y * scale};
            const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kStampStep)));
            for (int s = 0; s <= steps; ++s) {
                const float t = static_cast<float>(s) / steps;
                stamp(ink, side, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), std::max(0.6f, pen.radius * 0.5f));
            }
        }
        // The whole length is needed before the first stamp, since the waves and the gap are
        // placed relative to it.
        float length = 0;
        for (std::size_t i = 1; i < path.size(); ++i) length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
        length *= scale;
        // Pressure swells and thins the line along the stroke; a skipping pen leaves one gap.
        const float waves = std::uniform_real_distribution<float>(0.3f, 1.5f)(random);
        const float phase = unit(random) * 2 * std::numbers::pi_v<float>;
        // Distances along a stroke are never negative, so these values mean no gap.
        float gapStart = -1, gapEnd = -1;
        // A pen of radius 2 skips only on strokes longer than 24 pixels, and the gap begins 20 to
        // 80 percent of the way along.
        if (unit(random) < pen.breakChance && length > 12 * pen.radius) {
            gapStart = (0.2f + 0.6f * unit(random)) * length;
            gapEnd = gapStart + std::uniform_real_distribution<float>(1.0f, 2.5f)(random) * pen.radius;
        }
        const auto radiusAt = [&](float along) {
            // The lower limit of 1 keeps a dot, whose length is 0, from dividing by zero. Radius 2
            // with pressure 0.5 swings between 1 and 3.
            const float swing = std::sin(waves * 2 * std::numbers::pi_v<float> * along / std::max(length, 1.0f) + phase);
            return std::max(0.6f, pen.radius * (1 + pen.pressure * swing));
        };
        float along = 0;
        const auto toGrid = [&](StrokeGlyph::Point p) { return StrokeGlyph::Point{offsetX + p.x * scale, offsetY + p.y * scale}; };
        // A single point has no segment for the loop below to follow.
        if (path.size() == 1) {
            const StrokeGlyph::Point dot = toGrid(path[0]);
            stamp(ink, side, dot.x, dot.y, radiusAt(0));
        }
        for (std::size_t i = 1; i < path.size(); ++i) {
            const StrokeGlyph::Point a = toGrid(path[i - 1]), b = toGrid(path[i]);
            const float segment = std::hypot(b.x - a.x, b.y - a.y);
            const int steps = std::max(1, static_cast<int>(std::ceil(segment / kStampStep)));
            // A segment begins where the last one ended, so only the first stamps its own start.
            for (int s = (i == 1 ? 0 : 1); s <= steps; ++s) {
                const float t = static_cast<float>(s) / steps, here = along + t * segment;
                if (here >= gapStart && here <= gapEnd) continue;
                stamp(ink, side, a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), radiusAt(here));
            }
            along += segment;
        }
    }
    return ink;
}

std::vector<std::string> strokeFonts() {
    std::vector<std::string> fonts;
    for (const char* name :
         {"cursive", "futural", "futuram", "rowmand", "rowmans", "rowmant", "scriptc", "scripts", "timesr", "timesi", "timesib", "timesrb"})
        fonts.push_back(std::string("/usr/share/hershey-fonts/") + name + ".jhf");
    return fonts;
}

std::vector<Prototype> strokePrototypesOf(const std::vector<std::string>& fonts, const std::vector<char32_t>& classes, int pens,
                                          std::mt19937& random) {
    std::vector<Prototype> prototypes;
    for (const std::string& font : fonts) {
        const std::vector<StrokeGlyph> glyphs = readHersheyFont(font);
        for (std::size_t label = 0; label < classes.size(); ++label) {
            const char32_t character = classes[label];
            // The lower bound is tested first because char32_t is unsigned and the subtraction
            // would wrap. Characters beyond the font's last glyph are skipped, and their labels
            // stay unused for this font.
            if (character < kFirstCharacter || character - kFirstCharacter >= glyphs.size()) continue;
            const StrokeGlyph& glyph = glyphs[character - kFirstCharacter];
            if (glyph.strokes.empty()) continue;
            for (int p = 0; p < pens; ++p) {
                std::vector<float> ink = writeStrokeGlyph(glyph, kGlyphSide, randomStrokePen(random), random);
                // The final 0 asks for no minimum pen radius later, as these strokes already have
                // a pen's width.
                prototypes.push_back({static_cast<int>(label), kGlyphSide, std::move(ink), 0});
            }
        }
    }
    return prototypes;
}

}  // namespace quillon::train
