/*
 * Builds a form's page image and its definition files side by side, so that a reader finds ink
 * where the files say the boxes are. The constructor draws the registration mark and writes the
 * type list; defineBoxGroups then draws on the same page and writes the region, name and box
 * files. The page stays in memory until savePage, so boxes drawn after a save are not in the saved
 * file.
 */
#include "FormFixture.h"

#include <filesystem>
#include <fstream>

#include "extraction/RegistrationMark.h"
#include "image/Tiff.h"

namespace quillon::test {

namespace {

// The left arm fills the three columns x - 3 to x - 1, which puts the first column right of it at
// the mark's x. The top arm is made three longer so that it still ends at x + width.
constexpr std::int32_t kMarkThickness = 3;

}  // namespace

FormFixture::FormFixture() : FormFixture(kPageHeight, kPageWidth) {}

FormFixture::FormFixture(std::int32_t pageHeight, std::int32_t pageWidth) : page_(scanLikePage(pageHeight, pageWidth)) {
    // The locator measures the corner from the column right of the left edge and the row of the
    // top edge, so the edges are drawn to give exactly the reference position and lengths.
    drawCorner(page_, kForm0420.mark.x - kMarkThickness, kForm0420.mark.y, kForm0420.markArms.width + kMarkThickness,
               kForm0420.markArms.height, kMarkThickness);
    writeFile(std::string(kTypeListFile), "0420\n");
}

std::vector<FormFixture::Group> FormFixture::standardGroups() {
    return {{"Name", {{200, 400}, {260, 400, false}, {320, 400}}}, {"Address", {{200, 500}, {260, 500}}}, {"Pin", {{200, 600}}}};
}

// A second call replaces the three files, but the boxes of the first stay drawn on the page.
void FormFixture::defineBoxGroups(const std::vector<Group>& groups) {
    std::string regions, names;
    std::vector<std::vector<Box>> boxes;
    for (const Group& group : groups) {
        regions += group.name + " 3\n";
        names += group.name + " 1 0\n";
        boxes.push_back(group.boxes);
        for (const Box& box : group.boxes) {
            // The frame's 49 by 53 must match what writeBoxFile adds to the corner. The ink covers
            // columns 15 to 34 and rows 15 to 39 of the box, clear of the frame.
            drawBox(page_, box.x, box.y, 49, 53);
            if (box.filled) drawInk(page_, box.x + 15, box.y + 15, 20, 25);
        }
    }
    writeFile(std::string(kRegionListFile), regions);
    writeFile(std::string(kImageNameFile), names);
    writeBoxFile(boxes);
}

void FormFixture::writeFile(const std::string& name, const std::string& contents) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << contents;
}

void FormFixture::writeBoxFile(const std::vector<std::vector<Box>>& groups, const std::vector<std::int32_t>& counts) const {
    std::string bytes;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        // A given count is written even when it differs from the records that follow: counts {5}
        // for groups of 3 and 2 boxes writes 5, then 2.
        appendBoxCount(bytes, g < counts.size() ? counts[g] : static_cast<std::int32_t>(groups[g].size()));
        for (const Box& box : groups[g]) appendBoxRecord(bytes, {box.x, box.y, box.x + 49, box.y + 53});
    }
    writeFile(std::string(kBoxFile), bytes);
}

void FormFixture::remove(const std::string& name) const { std::filesystem::remove(file(name)); }

std::string FormFixture::savePage(const std::string& name) {
    Tiff writer;
    writer.WriteImage(file(name), page_.rows(), page_.width(), page_.height());
    return file(name);
}

}  // namespace quillon::test
