/*
 * Tells what kind of file a scan is from its leading bytes and hands it to the opener for that
 * kind. The opener gets the file's path, or for JPEG and HEIF the whole content in memory; the
 * source used for looking at the bytes is not passed on. Page requests on an opened source pass
 * through one range check before they reach the format's decoder.
 */
#include "scan/PageSource.h"

#include <array>
#include <cstring>
#include <filesystem>

#include "common/WholeFile.h"
#include "image/ByteSource.h"
#include "image/TiffTags.h"
#include "scan/FormatSources.h"

namespace quillon {

namespace {

// A compressed page of the largest size still fits in this many bytes many times over.
constexpr std::uint64_t kLargestImageFile = 1ull << 30;

constexpr std::uint32_t kUncompressed = 1;
constexpr std::uint32_t kPhotometricMinIsWhite = 0;
constexpr std::uint32_t kPhotometricPalette = 3;

// Finer than PageFormat: classic TIFF and BigTIFF are kept apart because only a classic one can go
// to the own reader by its tags.
enum class Kind { Unknown, ClassicTiff, BigTiff, Png, Jpeg, Heif, Pdf };

Kind kindOf(ByteSource& source) {
    std::array<std::uint8_t, 32> head{};
    // Short files are looked at for as many bytes as they have; a signature longer than that
    // cannot match, so the zeros filling the rest of the array are never taken for content.
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), head.size()));
    if (!source.readAt(0, head.data(), have)) return Kind::Unknown;
    const auto starts = [&](std::initializer_list<std::uint8_t> magic) {
        return have >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
    };
    // The number after the byte-order letters is stored in that order, so 42 reads as 42, 0 after
    // II and as 0, 42 after MM.
    if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return Kind::ClassicTiff;
    if (starts({'I', 'I', 43, 0}) || starts({'M', 'M', 0, 43})) return Kind::BigTiff;
    if (starts({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return Kind::Png;
    if (starts({0xFF, 0xD8, 0xFF})) return Kind::Jpeg;
    if (isHeif(head.data(), have)) return Kind::Heif;
    // A PDF's header may follow some bytes of other matter.
    std::array<char, 1024> start{};
    // The whole marker must lie within the first 1024 bytes, so the last offset at which its five
    // characters are found is 1019. This looser search runs after the exact signatures, so a
    // picture that happens to contain the text keeps its own kind.
    const std::size_t scanned = static_cast<std::size_t>(std::min<std::uint64_t>(source.size(), start.size()));
    if (source.readAt(0, start.data(), scanned) && std::string_view(start.data(), scanned).find("%PDF-") != std::string_view::npos)
        return Kind::Pdf;
    return Kind::Unknown;
}

// A single uncompressed 4- or 8-bit gray page in strips, black at 0.
bool withinOwnReadersPages(const TiffTags& tags) {
    using namespace tiff_tag;
    // A missing compression, photometric or samples tag does not rule a page out, but a bit depth
    // must be obtained. A depth tag with several values, such as 8, 8, 8 for colour, fails on its
    // count even though its first value would fit.
    const auto compression = tags.unsignedScalar(kCompression);
    const auto photometric = tags.unsignedScalar(kPhotometric);
    const auto samples = tags.unsignedScalar(kSamplesPerPixel);
    const auto bits = tags.scalar(kBitsPerSample);
    return tags.directories == 1 && (!compression || *compression == kUncompressed) && !tags.has(kTileWidth) && !tags.has(kTileOffsets) &&
           !tags.has(kColorMap) && (!photometric || (*photometric != kPhotometricPalette && *photometric != kPhotometricMinIsWhite)) &&
           (!samples || *samples == 1) && (!tags.has(kBitsPerSample) || tags.entries.at(kBitsPerSample).count <= 1) && bits &&
           (*bits == 4 || *bits == 8);
}

std::optional<std::vector<std::uint8_t>> wholeFile(const std::string& file, std::string& problem) {
    // The text and its copy as bytes exist together until the return, so a file near the limit
    // briefly takes twice its size in memory.
    const std::optional<std::string> text = readWholeFile(file, kLargestImageFile);
    if (!text) {
        problem = "the file cannot be read whole (larger than " + std::to_string(kLargestImageFile >> 20) + " MB, or unreadable)";
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(text->begin(), text->end());
}

}  // namespace

bool isRegularFile(const std::string& file, std::string& problem) {
    std::error_code error;
    // The error_code overload does not throw: a missing file, a directory and a failed status
    // query all end in the same message.
    if (std::filesystem::is_regular_file(file, error)) return true;
    problem = "it is not a regular file";
    return false;
}

const char* pageFormatName(PageFormat format) {
    switch (format) {
        case PageFormat::Tiff:
            return "TIFF";
        case PageFormat::Png:
            return "PNG";
        case PageFormat::Jpeg:
            return "JPEG";
        case PageFormat::Pdf:
            return "PDF";
        case PageFormat::Heif:
            return "HEIF";
    }
    return "TIFF";
}

std::optional<ScannedPage> PageSource::readPage(int index, std::string& problem) {
    // Callers count from 0 but the message counts from 1: index 5 of a three-page file gives "it
    // has 3 pages, no page 6". Decoders rely on this check and get only indexes the file has.
    if (index < 0 || index >= pageCount()) {
        problem =
            "it has " + std::to_string(pageCount()) + (pageCount() == 1 ? " page" : " pages") + ", no page " + std::to_string(index + 1);
        return std::nullopt;
    }
    return decodePage(index, problem);
}

std::unique_ptr<PageSource> openPageSource(const std::string& file, std::string& problem) {
    FileByteSource source(file);
    // A file that cannot be opened, or a TIFF that does not parse, is the own reader's to report
    // in the words operators know.
    if (!source.isOpen()) return openOwnTiff(file, problem);
    switch (kindOf(source)) {
        case Kind::ClassicTiff: {
            TiffTags tags;
            std::string ignored;
            // The order matters: the tags are judged only after a successful parse.
            if (!parseTiffTags(source, tags, ignored) || withinOwnReadersPages(tags)) return openOwnTiff(file, problem);
            return openLibTiff(file, problem);
        }
        case Kind::BigTiff:
            return openLibTiff(file, problem);
        case Kind::Pdf:
            return openPdf(file, problem);
        case Kind::Png:
            return openPng(file, problem);
        case Kind::Jpeg:
            // On failure wholeFile has already set the problem, so null is returned without
            // reaching the general message below.
            if (auto bytes = wholeFile(file, problem)) return openJpeg(std::move(*bytes), problem);
            return nullptr;
        case Kind::Heif:
            if (auto bytes = wholeFile(file, problem)) return openHeif(std::move(*bytes), problem);
            return nullptr;
        // Files whose first bytes could not be read also arrive here, since kindOf reports them as
        // Unknown.
        case Kind::Unknown:
            break;
    }
    problem = "it is not a scanned page of a kind that can be read (TIFF, PNG, JPEG, HEIF or PDF)";
    return nullptr;
}

}  // namespace quillon
