/*
 * Turns the form's tick fields into readings appended to the page reading. Each box goes from its
 * reference place through the registration's transform to the page, where the reader for its shape
 * judges it against page levels shared by all boxes. Registration must therefore come first.
 */
#include "reading/TickFieldStage.h"

#include <optional>

#include "extraction/AdaptiveCleanup.h"
#include "extraction/PageLevels.h"

namespace quillon {

void readTickFields(PreparedPage& page, const FormDefinition& form, PageReading& reading) {
    if (form.tickFields().empty() || !reading.registration) return;
    // Kept on the page, so they are measured at most once here.
    if (!page.levels) page.levels = measurePageLevels(*page.rows);  // as the adaptive clean-up measured them, else now
    const PageLevels& levels = *page.levels;
    for (const TickField& field : form.tickFields()) {
        TickFieldReading read{field.name, field.choice, field.selectMany, field.separator, {}};
        for (const TickBox& box : field.boxes) {
            const BoxPlace place = reading.registration->transform.place(box.place);
            TickBoxReading boxRead{box.label, box.value, box.place.corner, place.size, {}, box.shape};
            // Taken from the form's own measures, not from place.size, so the page's scale does
            // not change it.
            const float lineShare = frameLineShare(form.geometry().frameLine, box.place.size);
            boxRead.mark = box.shape == TickShape::Circle
                               ? readTickCircle(*page.rows, place.corner, place.size, levels, lineShare, field.cancelling)
                               : readTickBox(*page.rows, place.corner, place.size, levels, lineShare, field.cancelling);
            read.boxes.push_back(std::move(boxRead));
        }
        reading.tickFields.push_back(std::move(read));
    }
}

}  // namespace quillon
