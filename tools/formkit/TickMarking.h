#pragma once

#include <random>
#include <string>
#include <vector>

#include "FilledForm.h"
#include "extraction/TickMarks.h"
#include "form/FormTemplate.h"
#include "image/RowArray.h"

namespace quillon::formkit {

// How a person marks a tick box: a tick, a cross, a dot, the box filled in (a mark meant), a mark
// then filled in over (a mark taken back), a stray stroke beside the box (no mark), or nothing.
enum class MarkDrawn { Nothing, Tick, Cross, Dot, Filled, TakenBack, Stray };
const char* markDrawnName(MarkDrawn mark);

// What the box must be read as: the filled box of a field that does not cancel is marked.
TickStatus expectedStatus(MarkDrawn mark, bool cancelling);

// Draws `mark` in `box` (on the page as printed) with `pen`: strokes of its width and gray,
// wobbling, reaching a little over the frame as hands do.
void drawMark(RowArray& page, const Rect& box, MarkDrawn mark, Pen pen, std::mt19937& random);

// What was drawn in each box of a tick or choice field, in box order.
struct TickTruth {
    std::string name;
    bool choice = false;
    bool selectMany = false;
    std::vector<MarkDrawn> boxes;
};

// Marks every tick and choice field of the template as people do: a tick ticked or left alone; a
// choice of one with one option marked (now and then two, or none), a choice of many with some;
// every kind of mark, a mark taken back and a stray stroke now and then.
std::vector<TickTruth> markTickFields(RowArray& page, const FormTemplate& form, Pen pen, std::mt19937& random);

}  // namespace quillon::formkit
