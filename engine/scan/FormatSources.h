#pragma once

// The sources of each kind of file; openPageSource picks one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scan/PageSource.h"

namespace quillon {

// True when `file` is a regular file; else false with `problem` saying so. Libraries that open a
// file by name would wait on a FIFO and read a device.
bool isRegularFile(const std::string& file, std::string& problem);

std::unique_ptr<PageSource> openOwnTiff(const std::string& file, std::string& problem);
std::unique_ptr<PageSource> openLibTiff(const std::string& file, std::string& problem);
std::unique_ptr<PageSource> openPng(const std::string& file, std::string& problem);
std::unique_ptr<PageSource> openJpeg(std::vector<std::uint8_t> bytes, std::string& problem);
std::unique_ptr<PageSource> openPdf(const std::string& file, std::string& problem);
// A HEIF file (HEIC from a phone, AVIF) by its first bytes, which hold its file-type box.
bool isHeif(const std::uint8_t* head, std::size_t size);
std::unique_ptr<PageSource> openHeif(std::vector<std::uint8_t> bytes, std::string& problem);

// A source of one page, decoded by `decode` on request.
class SinglePageSource : public PageSource {
public:
    int pageCount() const override { return 1; }

protected:
    std::optional<ScannedPage> decodePage(int, std::string& problem) override { return decode(problem); }
    virtual std::optional<ScannedPage> decode(std::string& problem) = 0;
};

}  // namespace quillon
