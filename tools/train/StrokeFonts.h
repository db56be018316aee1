#pragma once

#include <random>
#include <string>
#include <vector>

#include "Samples.h"

namespace quillon::train {

// A character of a stroke font: the pen's paths, in the font's units (y down).
struct StrokeGlyph {
    struct Point {
        float x = 0, y = 0;
    };
    std::vector<std::vector<Point>> strokes;
};

// The printable ASCII characters (32 to 127) of a Hershey font file (.jhf, as Debian's
// hershey-fonts-data installs them), in file order. Throws with the path when the file cannot be
// read or a record is malformed.
std::vector<StrokeGlyph> readHersheyFont(const std::string& path);

// How a pen writes a stroke font's character: its width, how pressure changes the width along a
// stroke, how far the hand strays from the font's path, where the pen lifts.
struct StrokePen {
    float radius = 2.0f;       // grid pixels
    float pressure = 0.3f;     // the width's swing along a stroke, as a share of the radius
    float jitter = 0.4f;       // how far, in font units, each point of a path strays
    float strokeShift = 0.5f;  // how far, in font units, a whole stroke moves from its neighbours
    float breakChance = 0.0f;  // the chance that a stroke has a gap where the pen skipped
    float overshoot = 0.0f;    // how far, in font units, a stroke runs on past its end or stops short
    float rounding = 0.0f;     // how far, in font units, a quick hand rounds a corner
    float dragChance = 0.0f;   // the chance that the pen stays down from one stroke to the next
};

// The path a hand takes along a font's stroke: points every half unit, corners cut over `rounding`
// units as a quick hand cuts them, the start and the end run on along the stroke by `startRunOn`
// and `endRunOn` units (stopping short, by a unit at most, where negative).
std::vector<StrokeGlyph::Point> handPath(const std::vector<StrokeGlyph::Point>& stroke, float rounding, float startRunOn, float endRunOn);

// A pen drawn at random from the widths, pressures, jitters and speeds that hands write with.
StrokePen randomStrokePen(std::mt19937& random);

// The glyph written with `pen` into a side x side ink grid (0 paper to 1 ink), its ink centred and
// its cap height about half the grid, as the font renderer fits a font's character.
std::vector<float> writeStrokeGlyph(const StrokeGlyph& glyph, int side, const StrokePen& pen, std::mt19937& random);

// The stroke fonts the English letter and alphanumeric models learn from.
std::vector<std::string> strokeFonts();

// Every class character of every stroke font, each written `pens` times with a pen of its own.
// Classes outside printable ASCII are skipped.
std::vector<Prototype> strokePrototypesOf(const std::vector<std::string>& fonts, const std::vector<char32_t>& classes, int pens,
                                          std::mt19937& random);

}  // namespace quillon::train
