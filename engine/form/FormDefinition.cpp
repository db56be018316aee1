/*
 * Loads a form's definition files and derives from them the anchors, box rectangles and blank-page
 * ink that page reading needs. The form file is read first because its code is looked up in the
 * type list, and the region list comes before the networks and rules because it supplies their
 * field names. The reference page is not decoded while loading: two slots, each with its own
 * once_flag, are filled on first use. A file that fails to read leaves an empty optional or a
 * problem text, and loading goes on.
 */
#include "form/FormDefinition.h"

#include <mutex>
#include <sstream>

#include "common/WholeFile.h"
#include "extraction/AdaptiveCleanup.h"
#include "extraction/PageLevels.h"
#include "image/Tiff.h"

namespace quillon {

namespace {

// Bounds the page sides, mark arms, box sides and anchor coordinates a form file may give, and the
// box sizes taken from a box file.
constexpr std::int32_t kLargestPageSide = 32767;
constexpr std::int32_t kThickestFrameLine = 20;

// A form file names at most this many anchors of its own: registration looks at each on every page.
constexpr std::size_t kMostAnchors = 64;
// Boxes of a group whose corners lie this near one height are one row.
constexpr std::int32_t kRowSpread = 5;

// The form file: lines "code CODE", "page WIDTH HEIGHT DPI", "mark X Y", "arms TOP LEFT" (the mark's
// arms), "box WIDTH HEIGHT", "line WIDTH" (a box frame's), "boxes own" and "registration mark" or
// "registration print", in pixels of the reference page; a line left out keeps form 0420's value.
// False, with `problem` naming the line, when a line is not understood or a value cannot be.
bool parseFormFile(std::string_view text, std::string& code, ReferenceGeometry& geometry, bool& ownBoxSizes, Registration& registration,
                   std::vector<Point>& anchors, std::string& problem) {
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string key, rest;
        if (!(words >> key) || key[0] == '#') continue;
        const std::string where = std::string(kFormFile) + ", line " + std::to_string(number) + ": ";
        bool read = false;
        if (key == "code")
            read = static_cast<bool>(words >> code) && code.size() <= kLongestFormCode;
        else if (key == "page")
            read = static_cast<bool>(words >> geometry.page.width >> geometry.page.height >> geometry.dotsPerInch) &&
                   geometry.page.width > 0 && geometry.page.height > 0 && geometry.page.width <= kLargestPageSide &&
                   geometry.page.height <= kLargestPageSide && geometry.dotsPerInch >= 100 && geometry.dotsPerInch <= 1200;
        else if (key == "mark")
            read = static_cast<bool>(words >> geometry.mark.x >> geometry.mark.y);
        else if (key == "arms")
            read = static_cast<bool>(words >> geometry.markArms.width >> geometry.markArms.height) && geometry.markArms.width > 0 &&
                   geometry.markArms.height > 0 && geometry.markArms.width <= kLargestPageSide &&
                   geometry.markArms.height <= kLargestPageSide;
        else if (key == "box")
            read = static_cast<bool>(words >> geometry.box.width >> geometry.box.height) && geometry.box.width > 0 &&
                   geometry.box.height > 0 && geometry.box.width <= kLargestPageSide && geometry.box.height <= kLargestPageSide;
        else if (key == "line")
            read = static_cast<bool>(words >> geometry.frameLine) && geometry.frameLine > 0 && geometry.frameLine <= kThickestFrameLine;
        else if (key == "boxes")
            read = static_cast<bool>(words >> rest) && rest == "own" && !(words >> rest);
        else if (key == "anchor") {
            // The anchor is read into a local point first, so a refused line adds nothing; the
            // line after the 64th anchor is refused like one with a bad number.
            Point at;
            read = static_cast<bool>(words >> at.x >> at.y) && at.x >= 0 && at.y >= 0 && at.x <= kLargestPageSide &&
                   at.y <= kLargestPageSide && anchors.size() < kMostAnchors;
            if (read) anchors.push_back(at);
        } else if (key == "registration" && (words >> rest) && (rest == "mark" || rest == "print")) {
            registration = rest == "print" ? Registration::Print : Registration::Mark;
            read = true;
        }
        if (key == "boxes") {
            ownBoxSizes = read;
        } else if (read && (words >> rest)) {
            read = false;
        }
        if (!read) {
            problem =
                where + "expected \"code CODE\" (at most " + std::to_string(kLongestFormCode) +
                " characters), \"page WIDTH HEIGHT DPI\", \"mark X Y\", \"arms TOP LEFT\", \"box WIDTH HEIGHT\", \"line WIDTH\" (1 to " +
                std::to_string(kThickestFrameLine) + "), \"boxes own\", \"registration mark\", \"registration print\" or \"anchor X Y\"";
            return false;
        }
    }
    // Tested after the loop because the page, mark and arms lines may come in any order or be left
    // out. The mark's coordinates have no upper bound until here, so the sums are made in 64 bits.
    // A mark at x 2470 with an arm 40 wide reaches 2510 and is refused on a page 2500 wide.
    const std::int64_t farX = std::int64_t{geometry.mark.x} + geometry.markArms.width;
    const std::int64_t farY = std::int64_t{geometry.mark.y} + geometry.markArms.height;
    if (geometry.mark.x < 0 || geometry.mark.y < 0 || farX > geometry.page.width || farY > geometry.page.height) {
        problem = std::string(kFormFile) + ": the registration mark at " + std::to_string(geometry.mark.x) + ", " +
                  std::to_string(geometry.mark.y) + " does not lie wholly on the reference page";
        return false;
    }
    return true;
}

}  // namespace

// Kept behind a pointer because a once_flag can be neither copied nor moved, while the form is
// movable. Once filled, it holds either the print or the problem.
struct FormDefinition::PrintSlot {
    std::once_flag made;
    std::unique_ptr<ReferencePrint> print;
    std::string problem;
};

// Threads that call during the first read wait for it to finish. A page that cannot be read counts
// as done, so later calls return null without trying again.
const ReferencePrint* FormDefinition::referencePrint() const {
    std::call_once(print_->made, [&] {
        Tiff reader;
        reader.SetInputName(pathOf(kReferencePageFile).string());
        if (!reader.Read()) {
            print_->problem = "the reference page " + pathOf(kReferencePageFile).string() + " cannot be read: " + reader.lastProblem();
            return;
        }
        print_->print = std::make_unique<ReferencePrint>(*reader.GetRows(), anchorPoints(), geometry_.dotsPerInch);
    });
    return print_->print.get();
}

// fills[f][b] belongs to tickFields_[f].boxes[b].
struct FormDefinition::BlankTickSlot {
    std::once_flag made;
    std::vector<std::vector<float>> fills;
};

const std::vector<std::vector<float>>& FormDefinition::blankTickFills() const {
    std::call_once(blankTicks_->made, [&] {
        // The zeros are laid out before anything can return, so the result has a place for each
        // field and box even when the reference page cannot be read.
        for (const TickField& field : tickFields_) blankTicks_->fills.emplace_back(field.boxes.size(), 0.0f);
        if (tickFields_.empty()) return;
        Tiff reader;
        reader.SetInputName(pathOf(kReferencePageFile).string());
        if (!reader.Read()) return;  // no reference page: nothing printed inside a box is known
        const RowArray& page = *reader.GetRows();
        const PageLevels levels = measurePageLevels(page);
        for (std::size_t f = 0; f < tickFields_.size(); ++f)
            for (std::size_t b = 0; b < tickFields_[f].boxes.size(); ++b) {
                const TickBox& box = tickFields_[f].boxes[b];
                // The share depends on the box's own size, so it is worked out for each box,
                // whereas the page's levels are measured once.
                const float lineShare = frameLineShare(geometry_.frameLine, box.place.size);
                const TickReading blank = box.shape == TickShape::Circle
                                              ? readTickCircle(page, box.place.corner, box.place.size, levels, lineShare)
                                              : readTickBox(page, box.place.corner, box.place.size, levels, lineShare);
                blankTicks_->fills[f][b] = blank.fill;
            }
    });
    return blankTicks_->fills;
}

std::string FormDefinition::referencePrintProblem() const {
    // The problem text is written inside the once-only read, so that read must have finished
    // before the text is looked at.
    referencePrint();
    return print_->problem;
}

// The order is the form file's anchors, the mark, the box rows and then the tick boxes; points
// that coincide are not merged.
std::vector<Point> FormDefinition::anchorPoints() const {
    std::vector<Point> anchors = ownAnchors_;
    if (registration_ == Registration::Mark) anchors.push_back(geometry_.mark);
    if (regionList_ && boxFile_) {
        BoxFileReader boxes(*boxFile_);
        // A group a box field, in the region list's order; each of its rows gives its corners.
        const std::size_t groups = boxFieldNames().size();
        // Groups follow one another in the file without names, so after one that cannot be read
        // the next has no known start: the walk stops and keeps the anchors found so far.
        for (std::size_t group = 0; group < groups; ++group) {
            std::int32_t count = 0;
            std::vector<BoxRecord> boxesOfGroup;
            if (!boxes.readCount(count) || !boxes.readBoxes(count, boxesOfGroup)) break;
            for (std::size_t first = 0; first < boxesOfGroup.size();) {
                // A row grows while boxes stay within 5 pixels of its first box, not of their
                // neighbour. Heights 100, 102, 104 and 150 give a row of three and a row of one;
                // 100, 104 and 108 split before 108.
                std::size_t last = first;
                // A box file holds any numbers: corners are compared and moved without overflow, and
                // those off any page are left to the print to leave out.
                while (last + 1 < boxesOfGroup.size() &&
                       std::abs(std::int64_t{boxesOfGroup[last + 1].y} - boxesOfGroup[first].y) <= kRowSpread)
                    ++last;
                const Rect start = referenceBox(boxesOfGroup[first]), end = referenceBox(boxesOfGroup[last]);
                anchors.push_back(start.corner);
                // With two boxes the middle index would be the first again, as (0 + 1) / 2 is 0,
                // so a row needs three; boxes 0 to 4 give box 2.
                if (last - first >= 2) anchors.push_back(referenceBox(boxesOfGroup[(first + last) / 2]).corner);
                const std::int64_t right = std::int64_t{end.corner.x} + end.size.width;
                if (right <= kLargestPageSide) anchors.push_back({static_cast<std::int32_t>(right), end.corner.y});
                first = last + 1;
            }
        }
    }
    for (const TickField& field : tickFields_)
        for (const TickBox& box : field.boxes) anchors.push_back(box.place.corner);
    return anchors;
}

Rect FormDefinition::referenceBox(const BoxRecord& box) const {
    // With own sizes, the corners 100, 200 and 140, 250 give a box 40 wide and 50 high; a second
    // corner at or before the first falls back to the form's size.
    if (!ownBoxSizes_) return {{box.x, box.y}, geometry_.box};
    // A box file holds any numbers: a corner that gives no box of a page's size gives the form's.
    const std::int64_t width = std::int64_t{box.x2} - box.x, height = std::int64_t{box.y2} - box.y;
    const bool usable = width > 0 && height > 0 && width <= kLargestPageSide && height <= kLargestPageSide;
    return {{box.x, box.y}, usable ? Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)} : geometry_.box};
}

FormDefinition FormDefinition::load(const std::filesystem::path& dataDir, const FormLoading& loading) {
    FormDefinition form;
    form.dataDir_ = dataDir;
    // These defaults are set before the form file is read because a missing or refused one leaves
    // them standing.
    form.code_ = kFormType;
    form.geometry_ = kForm0420;
    form.print_ = std::make_shared<PrintSlot>();
    form.blankTicks_ = std::make_shared<BlankTickSlot>();
    const auto read = [&](std::string_view file) { return readWholeFile(form.pathOf(file).string(), kLargestDefinitionFile); };
    std::error_code error;
    // The link is not followed, so a form file that is a link to nothing is reported as unreadable
    // rather than taken as absent.
    if (std::filesystem::exists(std::filesystem::symlink_status(form.pathOf(kFormFile), error))) {
        const std::optional<std::string> formFile = read(kFormFile);
        // The code and geometry are parsed into copies and taken over together on success, so a
        // file refused at its last line changes neither. The registration and anchors are written
        // straight into the form and are put back below.
        std::string code = form.code_;
        ReferenceGeometry geometry = form.geometry_;
        if (!formFile)
            form.formFileProblem_ = form.pathOf(kFormFile).string() + " cannot be read: it must be a regular file of at most " +
                                    std::to_string(kLargestDefinitionFile >> 20) + " MB";
        else if (parseFormFile(*formFile, code, geometry, form.ownBoxSizes_, form.registration_, form.ownAnchors_, form.formFileProblem_))
            form.code_ = code, form.geometry_ = geometry;
        else
            form.registration_ = Registration::Mark, form.ownAnchors_.clear();
    }
    form.typeList_ = read(kTypeListFile);
    form.regionList_ = read(kRegionListFile);
    form.boxFile_ = read(kBoxFile);
    form.imageNames_ = read(kImageNameFile);
    form.lineRegionFile_ = read(kLineRegionFile);
    form.typeAccepted_ = form.typeList_ && typeListAccepts(*form.typeList_, form.code_);
    // Whatever the parser stored before refusing the file is dropped, so a form has no half-read
    // line regions.
    if (form.lineRegionFile_ && !parseLineRegions(*form.lineRegionFile_, form.lineRegions_, form.lineRegionProblem_))
        form.lineRegions_ = {};
    // Tick and choice fields are the form's own addition: a form without the file has none.
    if (std::filesystem::exists(std::filesystem::symlink_status(form.pathOf(kTickBoxFile), error))) {
        if (const std::optional<std::string> ticks = read(kTickBoxFile))
            form.tickFields_ = readTickFields(*ticks, form.pathOf(kTickBoxFile).string(), form.tickFieldProblems_);
        else
            form.tickFieldProblems_.push_back(form.pathOf(kTickBoxFile).string() +
                                              " cannot be read: it must be a regular file of at most " +
                                              std::to_string(kLargestDefinitionFile >> 20) + " MB");
    }
    // The recognisers are looked for beside the definitions when no directory of their own is
    // given.
    if (loading.recognizer)
        form.networks_ = FormNetworks::load(form.boxFieldNames(), form.imageNames_, form.pathOf(kImageNameFile),
                                            loading.networksDir.empty() ? dataDir : loading.networksDir, *loading.recognizer);
    // Without a region list there are no box field names, so each rule line, blank and comment
    // lines apart, ends up among the problems.
    if (loading.rules) form.rules_ = FieldRules::load(dataDir, form.boxFieldNames(), form.ruleProblems_);
    return form;
}

std::vector<std::string> FormDefinition::boxFieldNames() const {
    // The namespace must be spelled out: inside the class the bare name finds this member, which
    // takes no argument.
    return regionList_ ? quillon::boxFieldNames(*regionList_) : std::vector<std::string>{};
}

}  // namespace quillon
