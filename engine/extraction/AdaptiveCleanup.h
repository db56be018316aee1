#pragma once

#include <cstdint>

#include "extraction/PageLevels.h"
#include "extraction/ReferenceMapping.h"
#include "extraction/RegistrationMark.h"
#include "image/InkBox.h"
#include "image/RowArray.h"

namespace quillon {

// What the adaptive clean-up made of each pixel of the area it examined.
enum class CleanupMark : Pixel {
    Paper = 0,
    FrameErased = 1,  // a printed line or its blur, erased
    StrokeKept = 2,   // writing, saved in the field image
    InkDropped = 3,   // dark but no writing: a speck, a leftover of the frame, a neighbour's ink
};

// One box judged by the adaptive clean-up.
struct AdaptiveBox {
    bool judged = false;       // false: the box lies partly outside the page, and nothing is said of it
    bool written = false;      // at least one stroke of writing
    SharedRows image;          // the field image: the kept strokes on paper, cropped to them; nothing when empty
    Point origin;              // the examined area's top-left on the page
    Point frameCorner;         // the frame's outer top-left corner as found (where expected for a line not found)
    bool rowFound = false;     // the top or the bottom line was found: frameCorner.y is measured
    bool columnFound = false;  // the left or the right line was found: frameCorner.x is measured
    InkBox crop;               // the field image within the examined area
    SharedRows marks;          // a CleanupMark for every pixel of the examined area
};

// Where the mark puts a box of the reference page (`reference`), and how large: scaled alike both ways by the
// mark's top arm, which is longer and so measured more closely than its left arm (a scanner
// scales both ways alike), unless the two arms disagree by more than 3 %: then each way by its own.
// The same as PageTransform::ofMark(mark, form).place(reference).
BoxPlace placeBox(const RegistrationMark& mark, Rect reference, const ReferenceGeometry& form = kForm0420);

// A printed line's width as a share of its box's height, both on the reference page.
constexpr float frameLineShare(std::int32_t frameLine, Size box) {
    return box.height > 0 ? static_cast<float>(frameLine) / static_cast<float>(box.height) : 0.0f;
}

// Judges the box whose frame corner the mapping put at `corner` on `page`, `size` large. Its four
// printed lines are found where they are, a fifth of the box around where the mapping put them,
// at the page's own contrast: each opposite pair the one whose lines lie a box apart. They are
// erased with their blur; a stroke that crosses a line is carried across it. Ink is what lies
// clearly below the box's own paper gray, as the page's noise and contrast measure it; the box is
// written when its ink holds a stroke at least a fifth of the box high or wide, so the decision
// is the same at any scan scale. Specks, leftovers of the frame and ink that does not reach into
// the box are not writing. The area examined reaches a little beyond the frame, so strokes that
// cross it keep their ends. `lineShare` is how wide the printed lines are, of the box's height.
AdaptiveBox cleanBoxAdaptive(const RowArray& page, Point corner, Size size, const PageLevels& levels,
                             float lineShare = frameLineShare(kForm0420.frameLine, kForm0420.box));

// A box's printed frame alone, found as cleanBoxAdaptive finds it, for a box whose ink is weighed
// rather than cut out (a tick box).
struct BoxFrame {
    bool judged = false;  // false: the box lies partly outside the page
    Point corner;         // the frame's outer top-left corner as found (where expected for a line not found)
    bool rowFound = false, columnFound = false;
};
BoxFrame findBoxFrame(const RowArray& page, Point corner, Size size, const PageLevels& levels,
                      float lineShare = frameLineShare(kForm0420.frameLine, kForm0420.box));

}  // namespace quillon
