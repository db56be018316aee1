#include "form/FormDefinition.h"

#include <sstream>

#include "common/WholeFile.h"

namespace quillon {

namespace {

constexpr std::int32_t kLargestPageSide = 32767;
constexpr std::int32_t kThickestFrameLine = 20;

// The form file: lines "code CODE", "page WIDTH HEIGHT DPI", "mark X Y", "arms TOP LEFT" (the mark's
// arms), "box WIDTH HEIGHT", "line WIDTH" (a box frame's) and "boxes own", in pixels of the
// reference page; a line left out keeps form 0420's value. False,
// with `problem` naming the line, when a line is not understood or a value cannot be.
bool parseFormFile(std::string_view text, std::string& code, ReferenceGeometry& geometry, bool& ownBoxSizes,
                   std::string& problem) {
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::string key, rest;
        if (!(words >> key) || key[0] == '#') continue;
        const std::string where = std::string(kFormFile) + ", line " + std::to_string(number) + ": ";
        bool read = false;
        if (key == "code") read = static_cast<bool>(words >> code) && code.size() <= kLongestFormCode;
        else if (key == "page")
            read = static_cast<bool>(words >> geometry.page.width >> geometry.page.height >> geometry.dotsPerInch) &&
                   geometry.page.width > 0 && geometry.page.height > 0 && geometry.page.width <= kLargestPageSide &&
                   geometry.page.height <= kLargestPageSide && geometry.dotsPerInch >= 100 && geometry.dotsPerInch <= 1200;
        else if (key == "mark") read = static_cast<bool>(words >> geometry.mark.x >> geometry.mark.y);
        else if (key == "arms")
            read = static_cast<bool>(words >> geometry.markArms.width >> geometry.markArms.height) && geometry.markArms.width > 0 &&
                   geometry.markArms.height > 0 && geometry.markArms.width <= kLargestPageSide &&
                   geometry.markArms.height <= kLargestPageSide;
        else if (key == "box")
            read = static_cast<bool>(words >> geometry.box.width >> geometry.box.height) && geometry.box.width > 0 &&
                   geometry.box.height > 0 && geometry.box.width <= kLargestPageSide && geometry.box.height <= kLargestPageSide;
        else if (key == "line")
            read = static_cast<bool>(words >> geometry.frameLine) && geometry.frameLine > 0 && geometry.frameLine <= kThickestFrameLine;
        else if (key == "boxes") read = static_cast<bool>(words >> rest) && rest == "own" && !(words >> rest);
        if (key == "boxes") {
            ownBoxSizes = read;
        } else if (read && (words >> rest)) {
            read = false;
        }
        if (!read) {
            problem = where + "expected \"code CODE\" (at most " + std::to_string(kLongestFormCode) +
                      " characters), \"page WIDTH HEIGHT DPI\", \"mark X Y\", \"arms TOP LEFT\", \"box WIDTH HEIGHT\", \"line WIDTH\" (1 to " +
                      std::to_string(kThickestFrameLine) + ") or \"boxes own\"";
            return false;
        }
    }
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

Rect FormDefinition::referenceBox(const BoxRecord& box) const {
    if (!ownBoxSizes_) return {{box.x, box.y}, geometry_.box};
    // A box file holds any numbers: a corner that gives no box of a page's size gives the form's.
    const std::int64_t width = std::int64_t{box.x2} - box.x, height = std::int64_t{box.y2} - box.y;
    const bool usable = width > 0 && height > 0 && width <= kLargestPageSide && height <= kLargestPageSide;
    return {{box.x, box.y}, usable ? Size{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)} : geometry_.box};
}

FormDefinition FormDefinition::load(const std::filesystem::path& dataDir, const FormLoading& loading) {
    FormDefinition form;
    form.dataDir_ = dataDir;
    form.code_ = kFormType;
    form.geometry_ = kForm0420;
    const auto read = [&](std::string_view file) { return readWholeFile(form.pathOf(file).string(), kLargestDefinitionFile); };
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(form.pathOf(kFormFile), error))) {
        const std::optional<std::string> formFile = read(kFormFile);
        std::string code = form.code_;
        ReferenceGeometry geometry = form.geometry_;
        if (!formFile)
            form.formFileProblem_ = form.pathOf(kFormFile).string() + " cannot be read: it must be a regular file of at most " +
                                    std::to_string(kLargestDefinitionFile >> 20) + " MB";
        else if (parseFormFile(*formFile, code, geometry, form.ownBoxSizes_, form.formFileProblem_))
            form.code_ = code, form.geometry_ = geometry;
    }
    form.typeList_ = read(kTypeListFile);
    form.regionList_ = read(kRegionListFile);
    form.boxFile_ = read(kBoxFile);
    form.imageNames_ = read(kImageNameFile);
    form.lineRegionFile_ = read(kLineRegionFile);
    form.typeAccepted_ = form.typeList_ && typeListAccepts(*form.typeList_, form.code_);
    if (form.lineRegionFile_ && !parseLineRegions(*form.lineRegionFile_, form.lineRegions_, form.lineRegionProblem_))
        form.lineRegions_ = {};
    // Tick and choice fields are the form's own addition: a form without the file has none.
    if (std::filesystem::exists(std::filesystem::symlink_status(form.pathOf(kTickBoxFile), error))) {
        if (const std::optional<std::string> ticks = read(kTickBoxFile))
            form.tickFields_ = readTickFields(*ticks, form.pathOf(kTickBoxFile).string(), form.tickFieldProblems_);
        else
            form.tickFieldProblems_.push_back(form.pathOf(kTickBoxFile).string() + " cannot be read: it must be a regular file of at most " +
                                              std::to_string(kLargestDefinitionFile >> 20) + " MB");
    }
    if (loading.recognizer)
        form.networks_ = FormNetworks::load(form.boxFieldNames(), form.imageNames_, form.pathOf(kImageNameFile),
                                            loading.networksDir.empty() ? dataDir : loading.networksDir, *loading.recognizer);
    if (loading.rules) form.rules_ = FieldRules::load(dataDir, form.boxFieldNames(), form.ruleProblems_);
    return form;
}

std::vector<std::string> FormDefinition::boxFieldNames() const {
    return regionList_ ? quillon::boxFieldNames(*regionList_) : std::vector<std::string>{};
}

}  // namespace quillon
