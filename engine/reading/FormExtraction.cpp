/*
 * Walks a form's region list over one page in memory and turns its records into box readings and
 * line regions, saving the cropped images on the way. run() sets the page, reading and trail that
 * the other methods share as members, and readDefinitions() opens the two readers. extractRecord()
 * then picks the box or the line-region path, and both save through saveFieldImage(). The region
 * list and the box file are read forward in step, so a box record passed over for its name must
 * still use up its group. Outcome::StopRun ends the walk, and the boxes left are listed without
 * being read.
 */
#include "reading/FormExtraction.h"

#include <algorithm>
#include <cmath>

#include "common/TextLists.h"
#include "extraction/AdaptiveCleanup.h"
#include "extraction/FieldCleanup.h"

namespace quillon {

// The form is held by reference, and the sink and observer as plain pointers that this class does
// not own, so they must outlive it. Either pointer may be null: images then stay in memory, and
// nobody is told of problems as they arise.
FormExtraction::FormExtraction(const FormDefinition& form, FieldImageSink* sink, ExtractionObserver* observer)
    : form_(form), sink_(sink), observer_(observer) {}

// The problem is stored before the observer hears of it. The observer is handed the stored element
// itself, which stays valid only until the list grows again.
void FormExtraction::report(ProblemKind kind, std::string message, std::string diagnostic) {
    reading_->problems.push_back({kind, std::move(message), std::move(diagnostic)});
    if (observer_) observer_->problemMet(reading_->problems.back());
}

// Built afresh at each call, because a line region may have changed the page's threshold since the
// last one. A page without rows becomes a view of zero height and width.
InkPage FormExtraction::inkPage() const {
    RowArray* rows = page_->rows.get();
    return {rows ? rows->rows() : nullptr, rows ? rows->height() : 0, rows ? rows->width() : 0, page_->threshold};
}

// The object can be run again on another page: what belongs to one page is cleared first, while
// the extraction mode stays. A trail given by the caller is not cleared, so its values from the
// run before last until a record replaces them.
void FormExtraction::run(PageUnderExtraction& page, PageReading& reading, ExtractionTrail* trailKept) {
    reachedFields_.clear();
    levels_.reset();
    frameDrift_ = {};
    page_ = &page;
    reading_ = &reading;
    trail_ = trailKept ? trailKept : &ownTrail_;
    ExtractionTrail& trail = *trail_;
    // The code found on the page wins over the form's own, so a page of another form is checked
    // against the type list under its own code.
    trail.formType = page.formCode.value_or(form_.code());
    reading.extraction = mode_;
    // A form without a type list accepts no type: each record is then reported and passed over,
    // and no box is cut.
    const bool typeAccepted = form_.typeList() && typeListAccepts(*form_.typeList(), trail.formType);
    if (typeAccepted) reading.formType = trail.formType;
    if (!readDefinitions()) return;

    // Kept outside the loop so that a read which finds nothing more still has the last record's
    // kind to go with its name.
    std::int32_t kind = 0;
    bool anyRecord = false;
    for (std::size_t record = 0; !regionList_->atEnd(); ++record) {
        recordImages_ = 0;
        reading.recordsWalked = record + 1;
        // A read that finds only white space repeats the last record.
        const int fieldsRead = regionList_->readRecord(trail.fieldName, kind);
        if (fieldsRead == 0 && !anyRecord) break;
        anyRecord = true;
        if (!typeAccepted) {
            report(ProblemKind::WrongFormType, "Form type not found");
            continue;
        }
        // Done before anything is cut, so that a record which yields no image still clears those
        // of an earlier page.
        forgetEarlierImages(trail.fieldName);
        if (extractRecord(record, kind) == Outcome::StopRun) {
            reading.stoppedShort = true;
            // Both readers stand just after the record that stopped the run, so the listing can go
            // on from there. They are released only after the loop for that reason.
            listUnreachedRecords(record + 1);
            break;
        }
    }
    regionList_.reset();
    boxFile_.reset();
}

// The region list and box file are read record by record from the definition's copies.
bool FormExtraction::readDefinitions() {
    if (!form_.formFileProblem().empty()) {
        report(ProblemKind::Definitions, form_.formFileProblem());
        return false;
    }
    if (!form_.regionList()) {
        report(ProblemKind::Definitions, "Region list not found: " + form_.pathOf(kRegionListFile).string());
        return false;
    }
    // New readers for each run, so that a second page starts again at the first record. A missing
    // box file does not fail here, since line regions do not need it; extractBoxGroup() reports it
    // when a box record asks for it.
    regionList_.emplace(*form_.regionList());
    boxFile_.reset();
    if (form_.boxFile()) boxFile_.emplace(*form_.boxFile());
    return true;
}

// Any kind other than the two line kinds is taken as a box group.
FormExtraction::Outcome FormExtraction::extractRecord(std::size_t record, std::int32_t kind) {
    if (kind == kLongLineRegion) {
        const std::optional<std::string> name = form_.imageNames() ? firstWord(*form_.imageNames()) : std::nullopt;
        if (!name) {
            report(ProblemKind::Definitions, "File of Image names not found");
            return Outcome::Done;
        }
        // A long line takes its name from the first word of the image names, not from its record.
        // It has to be in the trail before extractLineRegion() runs, which checks it and builds
        // the image's name from it.
        trail_->fieldName = *name;
        return extractLineRegion(record, true);
    }
    if (kind == kLineRegion) return extractLineRegion(record, false);
    return extractBoxGroup(record);
}

// The name becomes part of a file name, so it is checked before any cutting. A false result skips
// one field and lets the run go on.
bool FormExtraction::fieldNameUsable() {
    if (const std::optional<std::string> problem = fieldNameProblem(trail_->fieldName)) {
        report(ProblemKind::FieldName, "The field name \"" + printableText(trail_->fieldName) +
                                           "\" cannot name a field image: " + *problem + ". The field is skipped.");
        return false;
    }
    return true;
}

// Asked for every record, yet cheap: MarkSearch searches again only when the pixels or the
// threshold have changed. A form placed on its print needs no mark and reports none.
bool FormExtraction::markFound() {
    if (placedOnPrint()) return true;
    const RegistrationMark& mark = page_->marks.locate(inkPage());
    if (mark.found()) {
        // The first mark found is the one the reading keeps; a later search, made after a line
        // region changed the page, does not replace it.
        if (!reading_->mark) reading_->mark = mark;
        return true;
    }
    report(ProblemKind::NoMark, "Registration mark not found: no field is extracted from this page");
    return false;
}

FormExtraction::Outcome FormExtraction::extractBoxGroup(std::size_t record) {
    if (!boxFile_ || !form_.imageNames()) {
        if (!boxFile_) report(ProblemKind::Definitions, "File box co_ordinates not found");
        if (!form_.imageNames()) report(ProblemKind::Definitions, "File of Image names not found");
        return Outcome::Done;
    }
    if (!fieldNameUsable()) {
        boxFile_->skipGroup();  // later records keep their own groups
        return Outcome::Done;
    }
    // The count is read before the mark is looked for, so that without a mark the group can still
    // be read and its boxes listed as not reached.
    boxFile_->readCount(trail_->boxCount);
    if (!markFound()) {
        std::vector<BoxRecord> boxes;
        if (boxFile_->readBoxes(trail_->boxCount, boxes)) listUnreached(trail_->fieldName, record, boxes, 0);
        return Outcome::StopRun;
    }
    std::vector<BoxRecord> boxes;
    // A group that cannot be read ends this record but not the run.
    if (!boxFile_->readBoxes(trail_->boxCount, boxes)) {
        report(ProblemKind::Information, "Data Extracted");
        return Outcome::Done;
    }
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (saveBox(record, static_cast<std::int32_t>(i), boxes[i]) == Outcome::StopRun) {
            // Box i already has its entry from saveBox(), so the listing starts one further on. If
            // the third of five boxes (index 2) stops the run, entries are added here for indices
            // 3 and 4.
            listUnreached(trail_->fieldName, record, boxes, i + 1);
            return Outcome::StopRun;
        }
    }
    if (trail_->boxCount < 0) report(ProblemKind::Information, "No Image Extracted");
    return Outcome::Done;
}

// Adds entries with the box's place on the form but no status, cut or picture, which stay as
// BoxReading sets them by default.
void FormExtraction::listUnreached(const std::string& field, std::size_t record, const std::vector<BoxRecord>& boxes,
                                   std::size_t firstIndex) {
    for (std::size_t i = firstIndex; i < boxes.size(); ++i) {
        BoxReading& box = reading_->boxes.emplace_back();
        box.field = field;
        box.record = record;
        box.index = static_cast<std::int32_t>(i);
        const Rect reference = form_.referenceBox(boxes[i]);
        box.reference = reference.corner;
        box.referenceSize = reference.size;
    }
}

void FormExtraction::listUnreachedRecords(std::size_t fromRecord) {
    if (!boxFile_ || !form_.imageNames()) return;
    // Read quietly, leaving the trail as the run left it; a repeated last record has no group of
    // its own.
    std::string name;
    std::int32_t kind = 0, count = 0;
    for (std::size_t record = fromRecord; !regionList_->atEnd() && regionList_->readRecord(name, kind) == 2; ++record) {
        // Fields the run never came to lose their earlier images too, or those would pass for this
        // page's.
        forgetEarlierImages(name);
        // Line regions have no group in the box file; reading one here would shift the groups of
        // the records that follow.
        if (kind == kLineRegion || kind == kLongLineRegion) continue;
        if (fieldNameProblem(name)) {
            boxFile_->skipGroup();
            continue;
        }
        std::vector<BoxRecord> boxes;
        // Groups are found only by reading them in order, so after one that fails the later ones
        // cannot be matched to their records.
        if (!boxFile_->readCount(count) || !boxFile_->readBoxes(count, boxes)) break;
        listUnreached(name, record, boxes, 0);
    }
}

FormExtraction::Outcome FormExtraction::extractLineRegion(std::size_t record, bool longLine) {
    if (!fieldNameUsable()) return Outcome::Done;
    if (!markFound()) return Outcome::StopRun;
    const LineRegionDefinitions& regions = form_.lineRegions();
    const std::optional<LineRegionPoints>& points = longLine ? regions.longLine : regions.line;
    if (!points) {
        const char* kindWord = longLine ? "longline" : "line";
        report(ProblemKind::Definitions, !form_.lineRegionProblem().empty()
                                             ? "Line region positions cannot be read: " + form_.lineRegionProblem()
                                             : std::string("Line region positions are missing: add a \"") + kindWord +
                                                   " Sx Sy Ax Ay Bx By\" line to " + form_.pathOf(kLineRegionFile).string());
        return Outcome::Done;
    }
    trail_->cut = {points->bottomRight.x - points->topLeft.x, points->bottomRight.y - points->topLeft.y};
    // A local view, whose threshold the cut may change; it is copied back to the page below.
    InkPage page = inkPage();
    const LineRegionCut cut = placedOnPrint() ? cutPlacedLineRegion(page, placedPoints(*points), placedRegionSize(*points), longLine)
                                              : cutLineRegion(page, page_->marks.mark(), *points, longLine, form_.geometry());
    // Told before the image is checked, so that the next record searches the changed pixels for
    // the mark even if this region gave no image.
    page_->marks.pageChanged();  // the printed line is gone from the page
    page_->threshold = page.threshold;
    trail_->cut = cut.size;
    if (!cut.image) return Outcome::Done;  // scaled down to nothing
    return saveLineRegion(record, cut, longLine);
}

// Needs a fitted transform, so it is called only once placedOnPrint() holds. Each point is rounded
// to the nearest pixel, halves away from zero: 10.5 becomes 11.
LineRegionPoints FormExtraction::placedPoints(const LineRegionPoints& reference) const {
    const auto at = [&](Point p) {
        const PagePoint onPage = page_->transform->map(p);
        return Point{static_cast<std::int32_t>(std::lround(onPage.x)), static_cast<std::int32_t>(std::lround(onPage.y))};
    };
    return {at(reference.start), at(reference.topLeft), at(reference.bottomRight)};
}

// The size is placed as a box of its own instead of being taken from the rounded points. Corners
// (100, 200) and (700, 260) go in as a box of 600 x 60 at (100, 200).
Size FormExtraction::placedRegionSize(const LineRegionPoints& reference) const {
    return page_->transform
        ->place({reference.topLeft, {reference.bottomRight.x - reference.topLeft.x, reference.bottomRight.y - reference.topLeft.y}})
        .size;
}

std::string FormExtraction::fieldImageName(std::int32_t number) const { return trail_->fieldName + "_" + std::to_string(number) + ".tif"; }

// Once per field name and run: when two records share a name, the second must not delete the
// images the first has just saved.
void FormExtraction::forgetEarlierImages(const std::string& field) {
    if (!sink_ || std::find(reachedFields_.begin(), reachedFields_.end(), field) != reachedFields_.end()) return;
    reachedFields_.push_back(field);
    sink_->fieldReached(field);
}

// Nothing comes back only when the sink refuses the image, and the callers take that as the end of
// the run.
std::optional<std::string> FormExtraction::saveFieldImage(const std::string& name, const RowArray& crop) {
    if (!sink_) return name;
    std::vector<std::string> problems;
    if (sink_->save(name, crop, problems)) return sink_->pathOf(name).string();
    for (std::string& message : problems) report(ProblemKind::FieldImage, std::move(message));
    return std::nullopt;
}

// Leaves the ink box in the trail, where saveClassicBox() reads it to place the crop on the page,
// so it must run before that position is worked out.
SharedRows FormExtraction::cropReporting(const RowArray& cut) {
    Notices notices;
    SharedRows crop = cropToInk(cut, trail_->ink, notices);
    for (Notice& notice : notices) report(ProblemKind::ThinInk, std::move(notice.message), std::move(notice.diagnostic));
    return crop;
}

FormExtraction::Outcome FormExtraction::saveBox(std::size_t record, std::int32_t index, const BoxRecord& box) {
    const Rect reference = form_.referenceBox(box);
    trail_->cut = reference.size;
    // The reference points into the reading's list of boxes and holds only while no box is added;
    // listUnreached() therefore runs after this call has returned. The box counts as empty until
    // an image of it is saved.
    BoxReading& reading = reading_->boxes.emplace_back();
    reading.field = trail_->fieldName;
    reading.record = record;
    reading.index = index;
    reading.reference = reference.corner;
    reading.referenceSize = reference.size;
    reading.status = BoxStatus::Empty;
    return mode_ == ExtractionMode::Adaptive ? saveAdaptiveBox(reading, recordImages_) : saveClassicBox(reading, recordImages_);
}

FormExtraction::Outcome FormExtraction::saveClassicBox(BoxReading& reading, std::int32_t& count) {
    const Rect reference{reading.reference, reading.referenceSize};
    const BoxCut cut = placedOnPrint() ? cutPlacedBox(inkPage(), page_->transform->place(reference))
                                       : cutBox(inkPage(), page_->marks.mark(), reference, form_.geometry());
    trail_->cut = cut.size;
    reading.predicted = cut.predicted;
    reading.corner = cut.corner;
    reading.size = cut.size;
    if (!cut.image) return Outcome::Done;
    // Cleaned in place, before the crop, so that what the cleaning removes neither widens the ink
    // box nor counts as ink below.
    cleanBox(*cut.image, page_->threshold);
    const SharedRows crop = cropReporting(*cut.image);
    if (countInk(*crop) < kMinInkPixels) return Outcome::Done;  // an empty box
    // The ink box is measured within the cut, so the cut's corner is added to get a place on the
    // page. A cut at (300, 410) whose ink starts at column 6, row 9 puts the picture at (306,
    // 419).
    return saveWrittenBox(reading, crop, {cut.corner.x + trail_->ink.minCol, cut.corner.y + trail_->ink.minRow}, count);
}

FormExtraction::Outcome FormExtraction::saveAdaptiveBox(BoxReading& reading, std::int32_t& count) {
    // Levels are measured at most once a run, and not at all if the page brings them. They are put
    // back on the page so that the caller can keep them.
    if (!levels_) levels_ = page_->levels ? *page_->levels : measurePageLevels(*page_->rows);
    page_->levels = levels_;
    // Where the registration puts the box, moved by as much as the frames before it lay off their
    // places: the error of a mark's measure grows smoothly across the page.
    const Rect reference{reading.reference, reading.referenceSize};
    // Any fitted transform is used here, even if the form is registered by its mark; the classic
    // path asks for placedOnPrint() instead.
    BoxPlace place = page_->transform ? page_->transform->place(reference) : placeBox(page_->marks.mark(), reference, form_.geometry());
    place.corner = {place.corner.x + frameDrift_.x, place.corner.y + frameDrift_.y};
    trail_->cut = place.size;
    reading.predicted = place.corner;
    reading.corner = place.corner;
    reading.size = place.size;
    const AdaptiveBox box = cleanBoxAdaptive(*page_->rows, place.corner, place.size, *levels_,
                                             frameLineShare(form_.geometry().frameLine, reading.referenceSize));
    // A box that cannot be judged is reported and the run goes on. The message counts from one, so
    // index 0 is box 1.
    if (!box.judged) {
        reading.status = BoxStatus::NotJudged;
        report(ProblemKind::BoxNotJudged, "Box " + std::to_string(reading.index + 1) + " of " + printableText(reading.field) +
                                              " lies partly off the page (its corner at " + std::to_string(place.corner.x) + ", " +
                                              std::to_string(place.corner.y) +
                                              "), so whether it is written cannot be judged: scan the whole form.");
        return Outcome::Done;
    }
    reading.corner = box.frameCorner;
    // The place already includes the drift so far, so only the remainder is added. With a drift of
    // 3, a box placed at 503 whose frame is found at 505 raises it to 5, and the next box is moved
    // by 5. Each axis moves only when its own side of the frame was found.
    if (box.columnFound) frameDrift_.x += box.frameCorner.x - place.corner.x;
    if (box.rowFound) frameDrift_.y += box.frameCorner.y - place.corner.y;
    reading.cleanup = BoxCleanup{box.origin, box.marks};
    if (!box.written) return Outcome::Done;
    // The adaptive clean-up crops by itself, so the trail's ink box is set here and not by
    // cropReporting().
    trail_->ink = box.crop;
    return saveWrittenBox(reading, box.image, {box.origin.x + box.crop.minCol, box.origin.y + box.crop.minRow}, count);
}

// The number moves on only after a save, so empty boxes leave no gap: if the first and third boxes
// of a record are written, their images are numbered 0 and 1. A failed save marks the box as not
// reached and stops the run.
FormExtraction::Outcome FormExtraction::saveWrittenBox(BoxReading& reading, const SharedRows& image, Point pictureAt, std::int32_t& count) {
    const std::optional<std::string> saved = saveFieldImage(fieldImageName(count), *image);
    if (!saved) {
        reading.status = BoxStatus::NotReached;
        return Outcome::StopRun;
    }
    ++count;
    reading_->fieldImages.push_back(*saved);
    reading.status = BoxStatus::Written;
    reading.image = *saved;
    reading.picture = image;
    reading.pictureAt = pictureAt;
    return Outcome::Done;
}

FormExtraction::Outcome FormExtraction::saveLineRegion(std::size_t record, const LineRegionCut& cut, bool longLine) {
    // Entered before the save, with an empty image path, so that the region is in the reading even
    // when its image cannot be saved.
    reading_->lineRegions.push_back({trail_->fieldName, record, longLine, cut.start, cut.topLeft, cut.size, {}});
    // The observer sees the region twice: the whole cut first, then the crop once it is saved.
    showFieldImage(cut.image);
    const SharedRows crop = cropReporting(*cut.image);
    const std::optional<std::string> saved = saveFieldImage(fieldImageName(0), *crop);
    if (!saved) return Outcome::StopRun;
    reading_->lineRegions.back().image = *saved;
    reading_->fieldImages.push_back(*saved);
    if (longLine) report(ProblemKind::Information, "Images Extracted Successfully");
    showFieldImage(crop);
    return Outcome::Done;
}

void FormExtraction::showFieldImage(const SharedRows& image) {
    if (observer_) observer_->fieldImageShown(image);
}

}  // namespace quillon
