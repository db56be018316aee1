#include "reading/TickFieldStage.h"

#include <algorithm>
#include <optional>

#include "extraction/AdaptiveCleanup.h"
#include "extraction/PageLevels.h"

namespace quillon {

namespace {

// A box whose middle is this bare holds no mark: its ink is what lies around its frame.
constexpr float kBareCentre = 0.01f;
// So many such boxes, at least, tell what a page's empty boxes show; fewer may be marks.
constexpr std::size_t kBareBoxesToTell = 2;

// What the page's empty boxes show beyond their print: on a photo, the lens's blur and the JPEG's
// ringing around every frame, which no scan has. The median over the boxes with a bare middle;
// nothing where too few have one to tell.
float emptyBoxInk(const std::vector<TickFieldReading>& fields, const std::vector<std::vector<float>>& printed) {
    std::vector<float> bare;
    for (std::size_t f = 0; f < fields.size(); ++f)
        for (std::size_t b = 0; b < fields[f].boxes.size(); ++b) {
            const TickReading& mark = fields[f].boxes[b].mark;
            if (mark.status != TickStatus::NotJudged && mark.centreFill < kBareCentre)
                bare.push_back(std::max(0.0f, mark.fill - printed[f][b]));
        }
    if (bare.size() < kBareBoxesToTell) return 0.0f;
    std::nth_element(bare.begin(), bare.begin() + static_cast<std::ptrdiff_t>(bare.size() / 2), bare.end());
    return bare[bare.size() / 2];
}

}  // namespace

void readTickFields(PreparedPage& page, const FormDefinition& form, PageReading& reading) {
    if (form.tickFields().empty() || !reading.registration || !reading.tickFields.empty()) return;
    if (!page.levels) page.levels = measurePageLevels(*page.rows);  // as the adaptive clean-up measured them, else now
    const PageLevels& levels = *page.levels;
    std::vector<TickFieldReading>& fields = reading.tickFields;  // in the form's order, as the blank fills are
    for (const TickField& field : form.tickFields()) {
        TickFieldReading read{field.name, field.choice, field.selectMany, field.separator, {}};
        for (const TickBox& box : field.boxes) {
            const BoxPlace place = reading.registration->transform.place(box.place);
            TickBoxReading boxRead{box.label, box.value, box.place.corner, place.size, {}, box.shape};
            const float lineShare = frameLineShare(form.geometry().frameLine, box.place.size);
            boxRead.mark = box.shape == TickShape::Circle
                               ? readTickCircle(*page.rows, place.corner, place.size, levels, lineShare, field.cancelling)
                               : readTickBox(*page.rows, place.corner, place.size, levels, lineShare, field.cancelling);
            read.boxes.push_back(std::move(boxRead));
        }
        fields.push_back(std::move(read));
    }
    // Each box judged against itself unmarked: as printed, and as this page shows its empty boxes.
    const std::vector<std::vector<float>>& printed = form.blankTickFills();
    const float empty = emptyBoxInk(fields, printed);
    for (std::size_t f = 0; f < fields.size(); ++f)
        for (std::size_t b = 0; b < fields[f].boxes.size(); ++b)
            judgeAgainstBlank(fields[f].boxes[b].mark, printed[f][b] + empty, form.tickFields()[f].cancelling);
}

}  // namespace quillon
