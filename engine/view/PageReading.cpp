/*
 * Answers questions about a page reading: fixed names for its enum values, its first page error,
 * and the rows, text and confidence of a field. Nothing is cached; each query walks `boxes` or
 * `problems` again, so it reflects their present content. A field's boxes count in the order they
 * stand in `boxes`, and fieldText relies on fieldRows walking them in that same order to pair each
 * box with its row.
 */
#include "view/PageReading.h"

#include <algorithm>
#include <cstdlib>

#include "extraction/Cutters.h"

namespace quillon {

bool isPageError(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::UnreadablePage:
        case ProblemKind::NoMark:
        case ProblemKind::WrongFormType:
        case ProblemKind::Definitions:
        case ProblemKind::FieldImage:
        case ProblemKind::OutOfMemory:
        case ProblemKind::BoxNotJudged: return true;
        // The kinds that land here concern a field name, thin ink, recognition or plain
        // information; they leave the reading standing, so error() passes over them.
        default: return false;
    }
}

const char* problemKindName(ProblemKind kind) {
    switch (kind) {
        case ProblemKind::UnreadablePage: return "unreadable-page";
        case ProblemKind::NoMark: return "no-mark";
        case ProblemKind::WrongFormType: return "wrong-form-type";
        case ProblemKind::Definitions: return "definitions";
        case ProblemKind::FieldName: return "field-name";
        case ProblemKind::FieldImage: return "field-image";
        case ProblemKind::OutOfMemory: return "out-of-memory";
        case ProblemKind::BoxNotJudged: return "box-not-judged";
        case ProblemKind::ThinInk: return "thin-ink";
        case ProblemKind::FieldNotRecognised: return "field-not-recognised";
        case ProblemKind::Information: return "information";
    }
    // Reached just for a value outside the enumerators; without a default in the switch, a
    // compiler can warn when a new kind has no name.
    return "information";
}

const char* boxStatusName(BoxStatus status) {
    switch (status) {
        case BoxStatus::Written: return "written";
        case BoxStatus::Empty: return "empty";
        case BoxStatus::NotReached: return "not-reached";
        case BoxStatus::NotJudged: return "not-judged";
    }
    return "not-reached";
}

const char* extractionModeName(ExtractionMode mode) { return mode == ExtractionMode::Adaptive ? "adaptive" : "classic"; }

const Problem* PageReading::error() const {
    // A mark lost later in the run, once a line region has put its own threshold in place of the
    // page's, ends the run but undoes nothing already read.
    const auto found = std::find_if(problems.begin(), problems.end(), [this](const Problem& p) {
        return isPageError(p.kind) && !(p.kind == ProblemKind::NoMark && mark);
    });
    // The pointer leads into `problems`, so adding to or clearing that list can leave it dangling.
    return found == problems.end() ? nullptr : &*found;
}

std::vector<std::string> PageReading::boxFields() const {
    std::vector<std::string> fields;
    for (const BoxReading& box : boxes)
        if (std::find(fields.begin(), fields.end(), box.field) == fields.end()) fields.push_back(box.field);
    return fields;
}

std::vector<int> PageReading::fieldRows(const std::string& field) const {
    // Boxes of one row share their top edge on the reference page; half a box apart is a new row.
    constexpr std::int32_t kNewRowDrop = kBoxSize.height / 2;
    std::vector<int> rows;
    std::optional<std::int32_t> rowTop;
    int row = -1;
    for (const BoxReading& box : boxes) {
        if (box.field != field) continue;
        // Measured from the first box of the row, not the previous box, and in either direction.
        // Were a box 60 high, the drop would be 30, and tops at 100, 104 and 180 would give rows
        // 0, 0 and 1.
        if (!rowTop || std::abs(box.reference.y - *rowTop) > kNewRowDrop) {
            ++row;
            rowTop = box.reference.y;
        }
        rows.push_back(row);
    }
    return rows;
}

std::string PageReading::fieldText(const std::string& field) const {
    const std::vector<int> rows = fieldRows(field);
    std::vector<TextCell> cells;
    for (const BoxReading& box : boxes) {
        if (box.field != field) continue;
        // One cell is pushed per box of the field, so the number of cells so far is this box's
        // index in `rows`.
        TextCell cell{rows[cells.size()], std::nullopt};
        // A written box without a recognised character shows as "?"; a box of any other status
        // keeps its cell with no character.
        if (box.status == BoxStatus::Written) cell.character = box.reading ? box.reading->character : "?";
        cells.push_back(std::move(cell));
    }
    return composeFieldText(cells);
}

// A field is as sure as its least sure box: 0.9 and 0.6 give 0.6. Boxes without a reading are
// passed over, and a field with none recognised gives 0.
float PageReading::fieldConfidence(const std::string& field) const {
    std::optional<float> lowest;
    for (const BoxReading& box : boxes)
        if (box.field == field && box.reading) lowest = std::min(lowest.value_or(1.0f), box.reading->confidence);
    return lowest.value_or(0.0f);
}

}  // namespace quillon
