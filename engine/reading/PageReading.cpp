#include "reading/PageReading.h"

#include <algorithm>
#include <cstdlib>

#include "extraction/Cutters.h"

namespace quillon {

const Problem* PageReading::error() const {
    // A mark lost later in the run, once a line region has put its own threshold in place of the
    // page's, ends the run but undoes nothing already read.
    const auto found = std::find_if(problems.begin(), problems.end(),
                                    [this](const Problem& p) { return isPageError(p.kind) && !(p.kind == ProblemKind::NoMark && mark); });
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
    std::vector<int> rows;
    std::optional<std::int32_t> rowTop;
    int row = -1;
    for (const BoxReading& box : boxes) {
        if (box.field != field) continue;
        if (!rowTop || std::abs(box.reference.y - *rowTop) > box.referenceSize.height / 2) {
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
        TextCell cell{rows[cells.size()], std::nullopt};
        if (box.status == BoxStatus::Written) cell.character = box.reading ? box.reading->character : "?";
        cells.push_back(std::move(cell));
    }
    return composeFieldText(cells);
}

float PageReading::fieldConfidence(const std::string& field) const {
    // Each character's confidence is the probability that it is right: the field is right when all
    // of them are. A written box that could not be read is not.
    float all = 1.0f;
    bool any = false;
    for (const BoxReading& box : boxes)
        if (box.field == field && box.status == BoxStatus::Written) {
            all *= box.reading ? box.reading->confidence : 0.0f;
            any = true;
        }
    return any ? all : 0.0f;
}

}  // namespace quillon
