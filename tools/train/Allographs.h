#pragma once

#include <string>
#include <vector>

#include "StrokeFonts.h"

namespace quillon::train {

// The shapes people give a capital letter or a digit, each as the pen writes it: strokes in their
// order, each from where the pen comes down to where it lifts. Written for these models, from how
// capitals and digits are taught and seen on forms, not traced from any font or sample.
struct Allograph {
    char character = 0;
    std::string path;    // see allographGlyph
    float width = 0.7f;  // the shape's width against its height
};

// Every allograph of A-Z and 0-9: an I of one stroke and one with bars, an open and a closed 4,
// a 7 with and without a bar, a 1 with a flag or without, Q with its tail crossing or touching, R
// with a straight or a curved leg, K with its arms meeting or not, G with and without a spur, ...
const std::vector<Allograph>& allographs();

// The allograph's strokes in the stroke fonts' units (cap height 21, y down), as writeStrokeGlyph
// takes them. Its path is a list of strokes separated by "|", each a run of commands over the unit
// square (x right, y down, 0 to 1 the shape's width and height; a tail may reach beyond):
//   M x y                    where the pen comes down
//   L x y                    a straight line
//   Q cx cy x y              a quadratic curve
//   C c1x c1y c2x c2y x y    a cubic curve
//   A cx cy rx ry from to    an arc of an ellipse, angles in degrees (0 right, 90 down), from
//                            `from` to `to` in that direction; the pen comes down at its start
//                            when the stroke has no point yet.
// Throws std::invalid_argument naming the path when a command is not understood.
StrokeGlyph allographGlyph(const Allograph& allograph);

// Whether an allograph is one of those left out of training to judge a model on shapes it never
// saw: the last of each character that has three or more.
bool isLeftOutAllograph(std::size_t index);

// Every allograph of the class characters, each time with a pen of its own (randomStrokePen):
// `pens` times three writings a character, shared among its shapes. `selection`: only the
// allographs isLeftOutAllograph names, or all but them.
enum class AllographSelection { All, AllButLeftOut, LeftOutOnly };
std::vector<Prototype> allographPrototypesOf(const std::vector<char32_t>& classes, int pens, AllographSelection selection,
                                             std::mt19937& random);

}  // namespace quillon::train
