#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "extraction/Cutters.h"
#include "extraction/DefinitionFormats.h"
#include "extraction/PageLevels.h"
#include "extraction/PageTransform.h"
#include "form/FormDefinition.h"
#include "image/InkBox.h"
#include "reading/FieldImageSink.h"
#include "reading/MarkSearch.h"
#include "reading/PageReading.h"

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
    std::optional<std::string> formCode;     // what the page's QR code says it is; else it is taken as the form's
    std::optional<PageLevels> levels;        // the page's paper and print, once the adaptive clean-up measured them
    std::optional<PageTransform> transform;  // where the page's registration places the boxes; nothing: by its mark
};

// What one run leaves behind beside its reading: the form reader keeps these until the next run.
struct ExtractionTrail {
    std::string formType;       // the code the type list was checked against
    std::string fieldName;      // the name read last
    std::int32_t boxCount = 0;  // the count of the last box group read
    Size cut;                   // the last cut-out
    InkBox ink;                 // the ink box of the last crop
};

// Extract Data over a page in memory, by a form's definition: checks the form type, walks the
// region list record by record, locates the mark, cuts every box and line region, cleans and
// crops the field images and saves them to `sink` (none: they stay in memory only).
class FormExtraction {
public:
    FormExtraction(const FormDefinition& form, FieldImageSink* sink, ExtractionObserver* observer = nullptr);

    // Adds the boxes, line regions, mark, form type and problems found to `reading`, and leaves
    // what the form reader keeps in `trail` (which holds the previous run's on entry), if given.
    void run(PageUnderExtraction& page, PageReading& reading, ExtractionTrail* trail = nullptr);
    // How boxes are cleaned and judged; classic unless told.
    void useExtraction(ExtractionMode mode) { mode_ = mode; }

private:
    enum class Outcome { Done, StopRun };

    void report(ProblemKind kind, std::string message, std::string diagnostic = {});
    bool readDefinitions();
    Outcome extractRecord(std::size_t record, std::int32_t kind);
    Outcome extractBoxGroup(std::size_t record);
    Outcome extractLineRegion(std::size_t record, bool longLine);
    bool fieldNameUsable();
    bool markFound();
    // Placed on the print: a form registered by print places every box by its fitted transform.
    bool placedOnPrint() const { return form_.registration() == Registration::Print && page_->transform; }
    Outcome saveBox(std::size_t record, std::int32_t index, const BoxRecord& box);
    // The box cleaned and judged as the form reader does, or by the adaptive clean-up.
    Outcome saveClassicBox(BoxReading& reading, std::int32_t& count);
    Outcome saveAdaptiveBox(BoxReading& reading, std::int32_t& count);
    Outcome saveWrittenBox(BoxReading& reading, const SharedRows& image, Point pictureAt, std::int32_t& count);
    Outcome saveLineRegion(std::size_t record, const LineRegionCut& cut, bool longLine);
    void forgetEarlierImages(const std::string& field);
    // Saves a field image under `name`; the path it went to, or the name alone without a sink.
    std::optional<std::string> saveFieldImage(const std::string& name, const RowArray& crop);
    // Crops a cut-out to its ink into the trail's ink box; a thin ink box is reported.
    SharedRows cropReporting(const RowArray& cut);
    // Boxes the run did not reach, so that a reading lists every box of the form.
    void listUnreached(const std::string& field, std::size_t record, const std::vector<BoxRecord>& boxes, std::size_t firstIndex);
    void listUnreachedRecords(std::size_t fromRecord);
    void showFieldImage(const SharedRows& image);
    std::string fieldImageName(std::int32_t number) const;
    // A line region's points, and its size, as the registration on the print places them.
    LineRegionPoints placedPoints(const LineRegionPoints& reference) const;
    Size placedRegionSize(const LineRegionPoints& reference) const;
    InkPage inkPage() const;

    const FormDefinition& form_;
    FieldImageSink* sink_;
    ExtractionObserver* observer_;
    ExtractionMode mode_ = ExtractionMode::Classic;
    std::vector<std::string> reachedFields_;

    // One run's state.
    PageUnderExtraction* page_ = nullptr;
    PageReading* reading_ = nullptr;
    ExtractionTrail ownTrail_;
    ExtractionTrail* trail_ = nullptr;
    std::int32_t recordImages_ = 0;  // saved so far for the record being read: the next image's number
    std::optional<RegionListReader> regionList_;
    std::optional<BoxFileReader> boxFile_;
    std::optional<PageLevels> levels_;  // measured at the first box the adaptive clean-up judges
    Point frameDrift_;                  // how far the frames judged so far lay from where the mark put them
};

}  // namespace quillon
