#include <atomic>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <random>
#include <sstream>

#include "image/Tiff.h"
#include "image/TiffEncoder.h"

namespace quillon {

namespace {

constexpr const char* kCannotCreate = "cannot create";

// Writes `bytes` to a new file beside `name` and moves it over `name`. The new file is created
// exclusively, so nothing is written through a link planted there, and the move replaces an
// existing `name` itself, a link included, never what a link points to. Empty when all went
// well, else what failed.
std::string replaceFile(const std::string& name, const std::string& bytes) {
    static std::atomic<unsigned> serial{0};
    static const unsigned salt = std::random_device{}();
    const std::filesystem::path target(name);
    const std::filesystem::path part =
        target.parent_path() /
        ("." + target.filename().string() + "." + std::to_string(salt) + "-" + std::to_string(serial++) + ".part");
    std::FILE* file = std::fopen(part.string().c_str(), "wbx");
    if (!file) return kCannotCreate;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) std::filesystem::rename(part, target, error);
    if (!written || !closed || error) {
        std::filesystem::remove(part, error);
        return written && closed ? kCannotCreate : "writing failed (is the disk full?)";
    }
    return {};
}

}  // namespace

bool Tiff::WriteImage(const std::string& name, const Pixel* const* rows, std::int32_t width,
                      std::int32_t height) {
    bytesWritten_ = 0;
    const std::string cannotWrite = "Cannot write the image file \"" + name + "\"";
    if (width <= 0 || height <= 0) return fail(cannotWrite, "the image is empty");
    const std::uint64_t pixelBytes = std::uint64_t{static_cast<std::uint32_t>(width)} * static_cast<std::uint32_t>(height);
    if (pixelBytes > std::numeric_limits<std::uint32_t>::max() - kPixelOffset)
        return fail(cannotWrite, "the image is too large for a TIFF file");

    // The sample ceiling follows the depth of the file this object handled last.
    const std::uint16_t maxSampleValue = info_.bitsPerSample == 8 ? 255 : 15;
    std::ostringstream encoded;
    if (!writeTiffImage(encoded, rows, width, height, maxSampleValue)) return fail(cannotWrite, "writing failed");
    if (const std::string problem = replaceFile(name, encoded.str()); !problem.empty()) {
        if (problem == kCannotCreate)
            return fail("Cannot create the image file \"" + name + "\"", "check that its folder exists and may be written to");
        return fail(cannotWrite, problem);
    }

    bytesWritten_ = static_cast<std::int64_t>(pixelBytes);
    info_ = TiffInfo{1, 8, height, width, height, static_cast<std::int32_t>(kPixelOffset),
                     static_cast<std::int32_t>(pixelBytes), static_cast<std::int32_t>(kWrittenXResolutionOffset),
                     static_cast<std::int32_t>(kWrittenYResolutionOffset)};
    succeed();
    return true;
}

}  // namespace quillon
