// Extract Data with fixed form definitions on small pages drawn from the fuzzer's bytes.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzChecks.h"
#include "FuzzPage.h"

#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon {

namespace {

void put32(std::string& bytes, std::int32_t value) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> shift));
}

// The data directory, written once: boxes at reference positions that a 400 x 250 mark at (10, 10)
// scales onto the small page.
const std::filesystem::path& dataDirectory() {
    static const std::filesystem::path dir = [] {
        const auto path = std::filesystem::temp_directory_path() / "quillon-fuzz-extract";
        std::filesystem::create_directories(path);
        writeFuzzFile(path / "Type.txt", "0420\n");
        writeFuzzFile(path / "roifile.txt", "Name 3\nSig 2\nPin 3\n");
        writeFuzzFile(path / "ImageFile.txt", "Name 1 0\nPin 0 0\n");
        writeFuzzFile(path / "Regions_0420.txt", "line 1430 420 1420 380 1700 440\n");
        std::string boxes;
        put32(boxes, 3);
        for (int i = 0; i < 3; ++i) put32(boxes, 1420 + 60 * i), put32(boxes, 330), put32(boxes, 0), put32(boxes, 0);
        put32(boxes, 1);
        put32(boxes, 1420), put32(boxes, 480), put32(boxes, 0), put32(boxes, 0);
        writeFuzzFile(path / "Boxes_0420.txt", boxes);
        return path;
    }();
    return dir;
}

}  // namespace

std::string checkExtractData(std::span<const std::uint8_t> bytes) {
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    // Each extraction on a page of its own: a run erases line regions from the page it reads.
    for (const ExtractionMode mode : {ExtractionMode::Classic, ExtractionMode::Adaptive}) {
        HeadlessPlatform platform;
        std::vector<std::int32_t> counts;
        CQuillonView view(platform, counts, dataDirectory());
        view.useExtraction(mode);
        view.acceptPage(drawFuzzPage(data, size));
        view.OnExtractData();
        for (const std::string& image : view.savedFieldImages())
            if (std::filesystem::path(image).parent_path() != dataDirectory()) return "wrote outside the data directory: " + image;
    }
    return {};
}

}  // namespace quillon
