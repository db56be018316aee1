#include "reading/FieldImageSink.h"

#include <algorithm>

namespace quillon {

namespace {

bool isFieldImageName(const std::string& fileName, const std::string& field) {
    const std::string prefix = field + "_", suffix = ".tif";
    if (fileName.size() <= prefix.size() + suffix.size() || fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const auto number = std::string_view(fileName).substr(prefix.size(), fileName.size() - prefix.size() - suffix.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void removeFieldImages(const std::filesystem::path& folder, const std::string& field) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        // Only files of the folder itself, never through a link.
        if (!entry.is_regular_file(error) || entry.is_symlink(error)) continue;
        if (isFieldImageName(entry.path().filename().string(), field)) std::filesystem::remove(entry.path(), error);
    }
}

bool FieldImageFolder::save(const std::string& name, const RowArray& image, std::vector<std::string>& problems) {
    if (writer_.WriteImage(pathOf(name).string(), image.rows(), image.width(), image.height())) return true;
    for (const std::string& message : writer_.lastMessages()) problems.push_back(message);
    return false;
}

// A field's images of an earlier page go as soon as its record is reached, whether or not this
// page writes any: a blank field must not leave the last page's images to be read as its own.
void FieldImageFolder::fieldReached(const std::string& field) {
    if (replaceEarlier_) removeFieldImages(folder_, field);
}

}  // namespace quillon
