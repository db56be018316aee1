/*
 * Wraps the form reader's TIFF reader as a page source of one page. Construction only hands over
 * the file name; the reading happens when the page is decoded, and its rows, resolution and info
 * then go into the returned page.
 */
#include "image/Tiff.h"
#include "scan/FormatSources.h"

namespace quillon {

namespace {

// The form reader's own reader, for the pages it has always read.
class OwnTiffSource : public SinglePageSource {
public:
    explicit OwnTiffSource(const std::string& file) { tiff_.SetInputName(file); }
    PageFormat format() const override { return PageFormat::Tiff; }
    bool readsAsTheFormReaderAlwaysHas() const override { return true; }

protected:
    std::optional<ScannedPage> decode(std::string& problem) override {
        if (!tiff_.Read()) {
            problem = tiff_.lastProblem();
            return std::nullopt;
        }
        ScannedPage page;
        page.rows = tiff_.GetRows();
        page.resolution = tiff_.resolution();
        page.ownReaderInfo = tiff_.GetInfo();
        return page;
    }

private:
    Tiff tiff_;
};

}  // namespace

// Never returns null and leaves the problem string untouched, so a reading failure shows up at
// decoding, not at opening.
std::unique_ptr<PageSource> openOwnTiff(const std::string& file, std::string&) { return std::make_unique<OwnTiffSource>(file); }

}  // namespace quillon
