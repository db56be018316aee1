// Cleaning, cropping and saving the fields that Extract Data cuts out, and showing line regions.
#include "view/QuillonView.h"

namespace quillon {

// Field "Total" with number 2 gives Total_2.tif in the field image directory.
std::filesystem::path CQuillonView::fieldImagePath(std::int32_t number) const {
    return m_fieldImageDir / (m_fieldName + "_" + std::to_string(number) + ".tif");
}

CQuillonView::RecordOutcome CQuillonView::saveBox(std::size_t record, const BoxRecord& box) {
    m_cutWidth = m_boxWidth;
    m_cutHeight = m_boxHeight;
    // The count is also the next image's number and rises only after a save, so empty boxes leave
    // no gaps: of three boxes with the second empty, the files are _0 and _1.
    std::int32_t& count = fieldImageCount(record);
    const std::filesystem::path path = fieldImagePath(count);
    BoxCut cut = cutBox(inkPage(), mark(), {box.x, box.y});
    m_cutWidth = cut.size.width;
    m_cutHeight = cut.size.height;
    // Recorded before the box is known to hold anything, so an empty one is still reported,
    // without an image. The path is added to this last entry after the save.
    m_fieldCuts.push_back({m_fieldName, record, false, cut.predicted, cut.corner, cut.size, {}});
    if (!cut.image) return RecordOutcome::Done;

    // Cleaning works on the cut itself and has to precede the crop, which is fitted to the ink
    // that is left.
    cleanBox(*cut.image, m_threshold);
    InkBox ink;
    const SharedRows crop = cropToInk(*cut.image, ink, m_platform);
    minRow = ink.minRow, maxRow = ink.maxRow, minCol = ink.minCol, maxCol = ink.maxCol;
    if (countInk(*crop) < kMinInkPixels) return RecordOutcome::Done;  // an empty box
    if (!m_tiff.WriteImage(path.string(), crop->rows(), ink.width(), ink.height())) return RecordOutcome::StopRun;
    ++count;
    m_savedFieldImages.push_back(path.string());
    m_fieldCuts.back().image = path.string();
    return RecordOutcome::Done;
}

CQuillonView::RecordOutcome CQuillonView::saveLineRegion(std::size_t record, const LineRegionCut& cut, bool longLine) {
    const std::filesystem::path path = fieldImagePath(0);
    m_fieldCuts.push_back({m_fieldName, record, true, cut.start, cut.topLeft, cut.size, {}});
    // The whole cut is shown first; the cropped image replaces it once it has been saved.
    showFieldImage(cut.image);
    InkBox ink;
    const SharedRows crop = cropToInk(*cut.image, ink, m_platform);
    minRow = ink.minRow, maxRow = ink.maxRow, minCol = ink.minCol, maxCol = ink.maxCol;
    if (!m_tiff.WriteImage(path.string(), crop->rows(), ink.width(), ink.height())) return RecordOutcome::StopRun;
    m_savedFieldImages.push_back(path.string());
    m_fieldCuts.back().image = path.string();
    if (longLine) m_platform.messageBox("Images Extracted Successfully");
    showFieldImage(crop);
    return RecordOutcome::Done;
}

// Drawn straight onto the window, over a white area two thirds of the screen each way.
void CQuillonView::showFieldImage(const SharedRows& image) {
    const ScreenSize screen = m_platform.screenSize();
    // On a 1920 by 1080 screen the area is 1280 by 720, and the image starts at 640 - 225 = 415
    // across and 360 - 25 = 335 down.
    const auto areaWidth = static_cast<std::int32_t>(screen.width / 1.5);
    const auto areaHeight = static_cast<std::int32_t>(screen.height / 1.5);
    // Painted first, so a smaller image leaves no remains of the one before it.
    m_platform.paintOnWindow({0, 0, areaWidth, areaHeight, 255, nullptr});
    m_platform.paintOnWindow({areaWidth / 2 - 225, areaHeight / 2 - 25, image->width(), image->height(), 255, image});
}

}  // namespace quillon
