#pragma once

#include <cstdint>

#include "common/Geometry.h"
#include "extraction/PageLevels.h"
#include "image/RowArray.h"

namespace quillon {

// How a tick box is printed: a square frame, or a round bubble as optical mark sheets print them.
enum class TickShape { Square, Circle };

// What a tick box holds.
enum class TickStatus {
    Empty,
    Marked,     // a tick, a cross, a dot or a box filled by one who meant it
    Cancelled,  // filled in completely: a mark taken back, as optical mark forms let a person do
    Unsure,     // more ink than an empty box shows, less than any mark: a person must look
    NotJudged,  // the box lies partly off the page
};
// "empty", "marked", "cancelled", "unsure", "not-judged", as records spell it.
const char* tickStatusName(TickStatus status);

// Where the share of a box's inside covered by ink turns from one status to the next. A fine
// liner's tick across a 5 mm box covers 8 % of it, a ball-point's 13 %, a cross a fifth, a filled
// box nearly all; a touch of the pen 3 %.
struct TickLevels {
    float emptyBelow = 0.02f;    // below: empty (specks, a faint pre-printed letter, a neighbour's stroke)
    float markedFrom = 0.05f;    // from here: marked
    float cancelledFrom = 0.5f;  // from here, with every part of the box dark, when cancelling is allowed: cancelled
    int darkCellsFilled = 13;    // of the inside's 4 x 4 cells, dark in a box filled in
};

struct TickReading {
    TickStatus status = TickStatus::NotJudged;
    float fill = 0.0f;        // the share of the box's inside that is ink, its printed frame left out
    float centreFill = 0.0f;  // the same of the middle quarter of the inside, which blur around the frame never reaches
    bool filledIn = false;    // dark all over, as a box filled in is
    float blank = 0.0f;       // of `fill`, what the box shows unmarked: left out when judging it
    Point frameCorner;        // the frame's outer top-left corner as found on the page
};

// Judges a box read again, `blank` of its fill being what the box shows when nobody marked it (its
// print on the form's reference page, the blur and JPEG of a photo around its frame): only the
// ink beyond is the mark. A box not judged stays so.
void judgeAgainstBlank(TickReading& reading, float blank, bool cancelling, const TickLevels& at = {});

// Reads the tick box the mapping put at `corner` on `page`, `size` large: its printed frame found
// where it lies (as the adaptive clean-up finds a character box's), then the ink inside it judged
// against the page's own paper and print, so that a pencil's gray counts and a faint letter
// printed in the box does not. `lineShare` is how wide the printed lines are, of the box's height;
// `cancelling` whether a filled box takes its mark back (else it is marked).
TickReading readTickBox(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare, bool cancelling = true,
                        const TickLevels& at = {});

// The same for a round bubble whose bounding square the mapping put at `corner`, `size` large: its
// printed ring found where it lies (the circle whose ring is darkest, a fifth of the bubble around
// where the mapping put it), then the ink inside the ring judged as a square box's.
TickReading readTickCircle(const RowArray& page, Point corner, Size size, const PageLevels& levels, float lineShare,
                           bool cancelling = false, const TickLevels& at = {});

}  // namespace quillon
