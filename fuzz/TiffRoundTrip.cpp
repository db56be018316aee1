/*
 * Decodes the bytes, writes the decoded image to memory, decodes that and compares the two images
 * pixel by pixel. Input refused with a reason passes, but a refusal of the file just written is a
 * failure.
 */
#include "FuzzChecks.h"

#include <sstream>

#include "image/ByteSource.h"
#include "image/TiffDecoder.h"
#include "image/TiffEncoder.h"

namespace quillon {

std::string checkTiffRoundTrip(std::span<const std::uint8_t> bytes) {
    MemoryByteSource source(bytes);
    const DecodedTiff decoded = decodeTiff(source);
    if (!decoded.ok) {
        if (decoded.problem.empty()) return "refused without saying why";
        return {};
    }
    const RowArray& image = *decoded.rows;
    if (image.height() != decoded.info.imageLength || image.width() != decoded.info.imageWidth)
        return "the rows do not have the reported size";

    std::ostringstream written;
    if (!writeTiffImage(written, image.rows(), image.width(), image.height(), 255)) return "the writer failed";
    // Kept in a named string because the span below only points at its bytes, which must last
    // through the second decoding.
    const std::string file = written.str();
    MemoryByteSource again({reinterpret_cast<const std::uint8_t*>(file.data()), file.size()});
    const DecodedTiff reread = decodeTiff(again);
    if (!reread.ok) return "our own file was refused: " + reread.problem;
    const RowArray& back = *reread.rows;
    // Equal sizes must be settled first, as the loops index both images by the first one's bounds.
    if (back.height() != image.height() || back.width() != image.width()) return "the size changed on the way through the writer";
    for (std::int32_t y = 0; y < image.height(); ++y)
        for (std::int32_t x = 0; x < image.width(); ++x)
            if (back[y][x] != image[y][x]) return "pixel " + std::to_string(x) + "," + std::to_string(y) + " changed";
    return {};
}

}  // namespace quillon
