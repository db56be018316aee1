// Extract Data with fixed form definitions on small pages drawn from the fuzzer's bytes. A page
// starts as a small form (a registration mark measured short, so positions are scaled,
// three boxes and a signature line) and the input paints rectangles over it.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzChecks.h"

#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon {

namespace {

constexpr std::int32_t kWidth = 460;
constexpr std::int32_t kHeight = 300;

void put32(std::string& bytes, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> shift));
}

void write(const std::filesystem::path& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// The data directory, written once: boxes at reference positions that a 400 x 250 mark at (10, 10)
// scales onto the small page.
const std::filesystem::path& dataDirectory() {
    static const std::filesystem::path dir = [] {
        const auto path = std::filesystem::temp_directory_path() / "quillon-fuzz-extract";
        std::filesystem::create_directories(path);
        write(path / "Type.txt", "0420\n");
        write(path / "roifile.txt", "Name 3\nSig 2\nPin 3\n");
        write(path / "ImageFile.txt", "Name 1 0\nPin 0 0\n");
        write(path / "Regions_0420.txt", "line 1430 420 1420 380 1700 440\n");
        std::string boxes;
        put32(boxes, 3);
        for (int i = 0; i < 3; ++i) put32(boxes, 1420 + 60 * i), put32(boxes, 330), put32(boxes, 0), put32(boxes, 0);
        put32(boxes, 1);
        put32(boxes, 1420), put32(boxes, 480), put32(boxes, 0), put32(boxes, 0);
        write(path / "Boxes_0420.txt", boxes);
        return path;
    }();
    return dir;
}

void fill(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Pixel value) {
    for (std::int32_t y = std::max(top, 0); y < std::min(top + height, page.height()); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(left + width, page.width()); ++x) page[y][x] = value;
}

SharedRows drawPage(const std::uint8_t* data, std::size_t size) {
    const std::int32_t height = size > 0 ? 1 + data[0] % kHeight + (data[0] > 200 ? kHeight : 0) : kHeight;
    const std::int32_t width = size > 1 ? 1 + (data[1] * 2) % kWidth : kWidth;
    auto page = std::make_shared<RowArray>(height, width);
    fill(*page, 0, 0, width, height, 230);
    fill(*page, 0, height - 5, 5, 5, 40);
    fill(*page, 7, 10, 403, 3, 0);  // the mark: measured 400 x 250 from column 10
    fill(*page, 7, 10, 3, 250, 0);
    for (int i = 0; i < 3; ++i) fill(*page, 44 + 54 * i, 75, 45, 3, 0), fill(*page, 44 + 54 * i, 75, 3, 48, 0);
    for (int i = 0; i < 2; ++i) fill(*page, 60 + 54 * i, 90, 15, 20, 0), fill(*page, 62 + 54 * i, 92, 4, 4, 20);
    fill(*page, 50, 150, 200, 2, 0);
    for (std::size_t at = 2; at + 5 <= size; at += 5)
        fill(*page, data[at] * 2, data[at + 1], data[at + 2] % 64, data[at + 3] % 64, data[at + 4]);
    return page;
}

}  // namespace

std::string checkExtractData(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    HeadlessPlatform platform;
    std::vector<std::int32_t> counts;
    CQuillonView view(platform, counts, dataDirectory());
    view.acceptPage(drawPage(data, size));
    view.OnExtractData();
    for (const std::string& image : view.savedFieldImages())
        if (std::filesystem::path(image).parent_path() != dataDirectory()) return "wrote outside the data directory: " + image;
    return {};
}

}  // namespace quillon
