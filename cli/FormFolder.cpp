#include "FormFolder.h"

#include <algorithm>
#include <cstdlib>

#include "common/TextLists.h"
#include "extraction/DefinitionFormats.h"
#include "form/FieldRules.h"
#include "form/FormDefinition.h"
#include "form/TickFields.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// The files a form make writes: those of an earlier form that the new one does not make go when
// it moves in, so that no page or printout of the old form is left beside the new definitions.
const std::vector<std::string>& madeFiles() {
    static const std::vector<std::string> files = {std::string(kFormFile), std::string(kTypeListFile),  std::string(kRegionListFile),
                                                   std::string(kBoxFile),  std::string(kImageNameFile), std::string(kLineRegionFile),
                                                   FieldRules::kFileName,  std::string(kTickBoxFile),   "form.pdf",
                                                   "reference-page.tif"};
    return files;
}

}  // namespace

bool FormFolder::open(const fs::path& dir, std::string& problem) {
    dir_ = dir;
    std::error_code error;
    createdDir_ = !fs::exists(fs::symlink_status(dir, error));
    fs::create_directories(dir, error);
    if (!fs::is_directory(dir, error)) {
        problem = dir.string() + " is not a folder that can be made";
        return false;
    }
    std::string pattern = (dir / ".form-make-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        problem = "a form cannot be made in " + dir.string() + ": it cannot be written into";
        return false;
    }
    staging_ = pattern;
    return true;
}

FormFolder::~FormFolder() {
    std::error_code ignored;
    if (!staging_.empty()) fs::remove_all(staging_, ignored);
    if (createdDir_ && !moved_) fs::remove(dir_, ignored);  // only while empty: nothing of anyone's is lost
}

std::vector<std::string> FormFolder::readingProblems() const {
    const FormDefinition form = FormDefinition::load(staging_, {RecognizerChoice::Convolutional, {}, true});
    std::vector<std::string> problems;
    for (const std::string& problem : definitionProblems(form)) problems.push_back(replacedAll(problem, staging_.string(), dir_.string()));
    return problems;
}

bool FormFolder::moveIntoPlace(std::string& problem) {
    std::error_code error;
    std::vector<fs::path> staged;
    for (const auto& entry : fs::directory_iterator(staging_, error)) staged.push_back(entry.path().filename());
    // Everything that could stop the move is found before the first file moves.
    for (const fs::path& name : staged) {
        const fs::file_status inTheWay = fs::symlink_status(dir_ / name, error);
        if (fs::is_directory(inTheWay)) {
            problem = (dir_ / name).string() + " is a folder in the way of the form's file of that name";
            return false;
        }
    }
    // A rename replaces a link left in the folder rather than writing through it.
    for (const fs::path& name : staged) {
        fs::rename(staging_ / name, dir_ / name, error);
        if (error) {
            problem = (dir_ / name).string() + " cannot be replaced: " + error.message();
            return false;
        }
    }
    moved_ = true;
    for (const std::string& name : madeFiles())
        if (std::find(staged.begin(), staged.end(), fs::path(name)) == staged.end()) fs::remove(dir_ / name, error);
    return true;
}

}  // namespace quillon::cli
