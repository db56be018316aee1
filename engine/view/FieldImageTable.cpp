/*
 * Tallies the images a run saved for each record, then carries the tallies into a table that
 * outlasts the run or gathers them by field name.
 */
#include "view/FieldImageTable.h"

#include <algorithm>

namespace quillon {

namespace {

std::vector<std::int32_t> imagesPerRecord(const PageReading& reading) {
    std::vector<std::int32_t> saved(reading.recordsWalked, 0);
    for (const BoxReading& box : reading.boxes)
        if (!box.image.empty() && box.record < saved.size()) ++saved[box.record];
    return saved;
}

}  // namespace

void countFieldImages(const PageReading& reading, FieldImageCounts& table) {
    const std::vector<std::int32_t> saved = imagesPerRecord(reading);
    if (table.size() < saved.size()) table.resize(saved.size(), 0);
    std::copy(saved.begin(), saved.end(), table.begin());
    // With 5 entries and 3 records walked, entries 0 to 2 are replaced; 3 and 4 keep their values
    // after a full run and become 0 after one that stopped short.
    if (reading.stoppedShort) std::fill(table.begin() + static_cast<std::ptrdiff_t>(saved.size()), table.end(), 0);
}

std::map<std::string, std::int32_t> fieldImagesByName(const PageReading& reading) {
    const std::vector<std::int32_t> saved = imagesPerRecord(reading);
    std::map<std::string, std::int32_t> byName;
    const auto walked = [&](const std::string& field, std::size_t record) {
        // Looking the name up creates it with 0, so a field without saved images is still listed.
        std::int32_t& count = byName[field];
        if (record < saved.size()) count = std::max(count, saved[record]);
    };
    for (const BoxReading& box : reading.boxes) walked(box.field, box.record);
    for (const LineRegionReading& region : reading.lineRegions) walked(region.field, region.record);
    return byName;
}

}  // namespace quillon
