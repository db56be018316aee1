/*
 * Turns fuzzer bytes into a page and prepares the folders and files the checks work on. The page
 * is painted in layers: background, form marks, then rectangles taken from the bytes, so later
 * bytes can cover any part of the form. The same bytes give the same page, which lets a finding be
 * replayed.
 */
#include "FuzzPage.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace quillon {

namespace {

constexpr std::int32_t kWidth = 460;
constexpr std::int32_t kHeight = 300;

// Clips to the page, so callers may pass positions off any edge: on a page 3 rows high the block
// at height - 5 starts at row -2 and is painted from row 0.
void fill(RowArray& page, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height, Pixel value) {
    for (std::int32_t y = std::max(top, 0); y < std::min(top + height, page.height()); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(left + width, page.width()); ++x) page[y][x] = value;
}

}  // namespace

SharedRows drawFuzzPage(const std::uint8_t* data, std::size_t size) {
    // A first byte of 100 gives 101 rows, and 250 gives 1 + 250 + 300 = 551. The added 1 keeps
    // both sides from being zero; a second byte of 230 wraps to a width of 1.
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
    // Five bytes make a rectangle: left (doubled), top, width, height, value. An incomplete last
    // group is ignored: 9 bytes give one rectangle, from bytes 2 to 6.
    for (std::size_t at = 2; at + 5 <= size; at += 5)
        fill(*page, data[at] * 2, data[at + 1], data[at + 2] % 64, data[at + 3] % 64, data[at + 4]);
    return page;
}

void writeFuzzFile(const std::filesystem::path& path, std::string_view contents) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// The process id keeps parallel fuzzers apart. Calls with the same kind get the same folder with
// its old contents, so a check that needs it empty must clear it.
std::filesystem::path fuzzFolder(std::string_view kind) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "-" + a string.
    std::string name = "quillon-fuzz-";
    name += kind;
    name += '-';
    name += std::to_string(::getpid());
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(folder);
    return folder;
}

std::filesystem::path freshResults(std::string_view kind, std::string_view lines) {
    const std::filesystem::path folder = fuzzFolder(kind);
    std::error_code ignored;
    std::filesystem::remove(folder / "batch.verified.jsonl", ignored);
    writeFuzzFile(folder / "batch.jsonl", lines);
    return folder / "batch.jsonl";
}

}  // namespace quillon
