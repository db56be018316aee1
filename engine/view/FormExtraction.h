#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extraction/Cutters.h"
#include "extraction/FormDefinitions.h"
#include "extraction/PageLevels.h"
#include "image/InkBox.h"
#include "image/Tiff.h"
#include "view/MarkSearch.h"
#include "view/PageReading.h"

namespace quillon {

// Told of every problem the moment it is met and of every line-region picture the moment it is
// made, so that a window shows them in the order, and at the moments, the operator has always
// seen them.
class ExtractionObserver {
public:
    virtual ~ExtractionObserver() = default;
    virtual void problemMet(const Problem& problem) = 0;
    virtual void fieldImageShown(const SharedRows& image) = 0;
};

// The page as Extract Data works on it. A line region erases its printed line from the pixels and
// puts its own threshold in place of the page's, for the records after it.
struct PageUnderExtraction {
    SharedRows rows;
    std::int32_t threshold = 0;
    MarkSearch& marks;
};

// What one run leaves behind beside its reading: the form reader keeps these until the next run.
struct ExtractionTrail {
    std::string formType;   // the code the type list was checked against
    std::string fieldName;  // the name read last
    std::int32_t boxCount = 0;  // the count of the last box group read
    CutSize cut;            // the last cut-out
    InkBox ink;             // the ink box of the last crop
};

// Extract Data over a page in memory: checks the form type, walks the region list record by
// record, locates the mark, cuts every box and line region, cleans, crops and saves the field
// images into `fieldImageDir`, and counts them per record in `fieldImageCounts` (an entry keeps
// its value until a run reaches its record again). The field images are written through
// `writer`, the reader of the page, whose depth sets their largest sample value.
class FormExtraction {
public:
    FormExtraction(const std::filesystem::path& dataDir, const std::filesystem::path& fieldImageDir,
                   std::vector<std::int32_t>& fieldImageCounts, Tiff& writer, ExtractionObserver* observer = nullptr);

    // Adds the boxes, line regions, mark, form type and problems found to `reading`, and leaves
    // what the form reader keeps in `trail` (which holds the previous run's on entry).
    void run(PageUnderExtraction& page, PageReading& reading, ExtractionTrail& trail);
    // Removes a field's earlier images when the run reaches its record, written or not this time,
    // so that none of an earlier page stays beside or instead of the new ones. The form reader
    // leaves them (it overwrites).
    void replaceEarlierImages(bool replace) { replaceEarlier_ = replace; }
    // How boxes are cleaned and judged; classic unless told.
    void useExtraction(ExtractionMode mode) { mode_ = mode; }

private:
    enum class Outcome { Done, StopRun };

    void report(ProblemKind kind, std::string message, std::string diagnostic = {});
    std::int32_t& fieldImageCount(std::size_t record);
    bool readDefinitions();
    Outcome extractRecord(std::size_t record, std::int32_t kind);
    Outcome extractBoxGroup(std::size_t record);
    Outcome extractLineRegion(std::size_t record, bool longLine);
    bool fieldNameUsable();
    bool markFound();
    Outcome saveBox(std::size_t record, std::int32_t index, const BoxRecord& box);
    // The box cleaned and judged as the form reader does, or by the adaptive clean-up.
    Outcome saveClassicBox(BoxReading& reading, std::int32_t& count);
    Outcome saveAdaptiveBox(BoxReading& reading, std::int32_t& count);
    Outcome saveWrittenBox(BoxReading& reading, const SharedRows& image, Point pictureAt, std::int32_t& count);
    Outcome saveLineRegion(std::size_t record, const LineRegionCut& cut, bool longLine);
    void forgetEarlierImages(const std::string& field);
    bool writeFieldImage(const std::filesystem::path& path, const RowArray& crop);
    // Crops a cut-out to its ink into the trail's ink box; a thin ink box is reported.
    SharedRows cropReporting(const RowArray& cut);
    // Boxes the run did not reach, so that a reading lists every box of the form.
    void listUnreached(const std::string& field, std::size_t record, const std::vector<BoxRecord>& boxes,
                       std::size_t firstIndex);
    void listUnreachedRecords(std::size_t fromRecord);
    void showFieldImage(const SharedRows& image);
    std::filesystem::path fieldImagePath(std::int32_t number) const;
    InkPage inkPage() const;

    std::filesystem::path dataDir_;
    std::filesystem::path fieldImageDir_;
    std::vector<std::int32_t>& counts_;
    Tiff& writer_;
    ExtractionObserver* observer_;
    bool replaceEarlier_ = false;
    ExtractionMode mode_ = ExtractionMode::Classic;
    std::vector<std::string> replacedFields_;

    // One run's state.
    PageUnderExtraction* page_ = nullptr;
    PageReading* reading_ = nullptr;
    ExtractionTrail* trail_ = nullptr;
    std::optional<RegionListReader> regionList_;
    std::optional<BoxFileReader> boxFile_;
    std::optional<std::string> imageNames_;
    std::optional<LineRegionPoints> lineRegion_;
    std::optional<LineRegionPoints> longLineRegion_;
    std::string lineRegionProblem_;
    std::optional<PageLevels> levels_;  // measured at the first box the adaptive clean-up judges
    Point frameDrift_;                  // how far the frames judged so far lay from where the mark put them
};

// Deletes the regular files of `folder` named `field`_N.tif (N digits), never through a link.
void removeFieldImages(const std::filesystem::path& folder, const std::string& field);

}  // namespace quillon
