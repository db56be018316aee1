#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "image/RowArray.h"
#include "image/Tiff.h"

namespace quillon {

// Where the field images a reading cuts are saved. A reading with none keeps them in memory
// only, each still named as it would be saved ("Name_0.tif").
class FieldImageSink {
public:
    virtual ~FieldImageSink() = default;
    // Saves an image under `name`; false, with what went wrong in `problems`, when it cannot be.
    virtual bool save(const std::string& name, const RowArray& image, std::vector<std::string>& problems) = 0;
    // Where an image saved under `name` is.
    virtual std::filesystem::path pathOf(const std::string& name) const = 0;
    // A run has reached a field for the first time: its images of an earlier page go, if this
    // sink removes them.
    virtual void fieldReached(const std::string& field) = 0;
};

// Field images as TIFF files in a folder (which must exist), written through `writer`, whose
// depth sets their largest sample value. With `replaceEarlier`, a field's earlier images are
// removed when a run first reaches it, so that none of an earlier page stays beside or instead of
// the new ones; without, they are overwritten, as the form reader always has.
class FieldImageFolder : public FieldImageSink {
public:
    FieldImageFolder(std::filesystem::path folder, Tiff& writer, bool replaceEarlier = false)
        : folder_(std::move(folder)), writer_(writer), replaceEarlier_(replaceEarlier) {}

    bool save(const std::string& name, const RowArray& image, std::vector<std::string>& problems) override;
    std::filesystem::path pathOf(const std::string& name) const override { return folder_ / name; }
    void fieldReached(const std::string& field) override;

private:
    std::filesystem::path folder_;
    Tiff& writer_;
    bool replaceEarlier_;
};

// Deletes the regular files of `folder` named `field`_N.tif (N digits), never through a link.
void removeFieldImages(const std::filesystem::path& folder, const std::string& field);

}  // namespace quillon
