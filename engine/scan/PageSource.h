#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "scan/ScannedPage.h"

namespace quillon {

enum class PageFormat { Tiff, Png, Jpeg, Pdf, Heif };
// "TIFF", "PNG", "JPEG", "PDF", "HEIF".
const char* pageFormatName(PageFormat format);

// The pages of one scanned file, decoded one at a time on request, so that a file of thousands
// of pages never sits in memory whole. One source serves one thread at a time.
class PageSource {
public:
    virtual ~PageSource() = default;
    virtual PageFormat format() const = 0;
    virtual int pageCount() const = 0;
    // Whether the pages are the form reader's own kind, read by its own reader as always.
    virtual bool readsAsTheFormReaderAlwaysHas() const { return false; }
    // Decodes page `index` (from 0); nothing, and `problem` in the operator's words, when it
    // cannot or the file has no such page.
    std::optional<ScannedPage> readPage(int index, std::string& problem);

protected:
    // Decodes page `index`, which the file has.
    virtual std::optional<ScannedPage> decodePage(int index, std::string& problem) = 0;
};

// Opens a scanned page file, whose kind is told by its contents, not its name: a TIFF (through
// the form reader's own reader where that reads it, exactly as it always has: a single
// uncompressed 4- or 8-bit gray page in strips, or a file it reports as broken; else through
// libtiff), PNG, JPEG, HEIF (HEIC, as phones save photos) or PDF. Nothing,
// and `problem` in the operator's words, when it cannot be opened.
std::unique_ptr<PageSource> openPageSource(const std::string& file, std::string& problem);

// How long drawing one PDF page may take before the page fails (kLongestPageDrawing unless set);
// for the whole process.
void setLongestPageDrawing(std::chrono::milliseconds limit);

}  // namespace quillon
