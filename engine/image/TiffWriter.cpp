/*
 * Writes 8-bit rows to a TIFF file and records what was written. The whole file is first encoded
 * in memory and only then handed over to replace the target, so a failed encoding never touches an
 * existing file. The object's info is renewed on success and also feeds the next write.
 */
#include <limits>
#include <sstream>

#include "common/FileReplacement.h"
#include "image/Tiff.h"
#include "image/TiffEncoder.h"

namespace quillon {

bool Tiff::WriteImage(const std::string& name, const Pixel* const* rows, std::int32_t width, std::int32_t height) {
    bytesWritten_ = 0;
    const std::string cannotWrite = "Cannot write the image file \"" + name + "\"";
    if (width <= 0 || height <= 0) return fail(cannotWrite, "the image is empty");
    // Multiplied in 64 bits: 70000 x 70000 gives 4,900,000,000 and is refused below, where a
    // 32-bit product would wrap to 605,032,704 and pass.
    const std::uint64_t pixelBytes = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
    if (pixelBytes > std::numeric_limits<std::uint32_t>::max() - kPixelOffset)
        return fail(cannotWrite, "the image is too large for a TIFF file");

    // The sample ceiling follows the depth of the file this object handled last.
    const std::uint16_t maxSampleValue = info_.bitsPerSample == 8 ? 255 : 15;
    std::ostringstream encoded;
    if (!writeTiffImage(encoded, rows, width, height, maxSampleValue)) return fail(cannotWrite, "writing failed");
    // An empty string means the replacement succeeded.
    if (const std::string problem = replaceFileContents(name, encoded.str()); !problem.empty()) {
        if (problem == kCannotCreateFile)
            return fail("Cannot create the image file \"" + name + "\"", "check that its folder exists and may be written to");
        return fail(cannotWrite, problem);
    }

    bytesWritten_ = static_cast<std::int64_t>(pixelBytes);
    // Assigned only after the file is in place, so the early returns above leave the earlier depth
    // for the next sample ceiling.
    info_ = TiffInfo{1,
                     8,
                     height,
                     width,
                     height,
                     static_cast<std::int32_t>(kPixelOffset),
                     static_cast<std::int32_t>(pixelBytes),
                     static_cast<std::int32_t>(kWrittenXResolutionOffset),
                     static_cast<std::int32_t>(kWrittenYResolutionOffset)};
    succeed();
    return true;
}

}  // namespace quillon
