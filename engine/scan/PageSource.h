#pragma once

#include <memory>
#include <optional>
#include <string>

#include "scan/ScannedPage.h"

namespace quillon {

enum class PageFormat { Tiff, Png, Jpeg, Pdf };
// "TIFF", "PNG", "JPEG", "PDF".
const char* pageFormatName(PageFormat format);

// The pages of one scanned file, decoded one at a time on request, so that a file of thousands
// of pages never sits in memory whole. One source serves one thread at a time.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual PageFormat format() const = 0;
    virtual int pageCount() const = 0;
    // Decodes page `index` (from 0); nothing, and `problem` in the operator's words, when it cannot.
    virtual std::optional<ScannedPage> readPage(int index, std::string& problem) = 0;
};

// Whether the form reader's own TIFF reader reads this file, exactly as it always has: a single
// uncompressed 4- or 8-bit gray page in strips (a page it cannot read at all counts too, so
// that its messages stay the ones operators know).
bool readByOwnTiffReader(const std::string& file);

// Opens a scanned page file, whose kind is told by its contents, not its name: a TIFF (through
// the form reader's own reader where that reads it, else libtiff), PNG, JPEG or PDF. Nothing,
// and `problem` in the operator's words, when it cannot be opened.
std::unique_ptr<PageSource> openPageSource(const std::string& file, std::string& problem);

}  // namespace quillon
