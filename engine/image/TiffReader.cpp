/*
 * Loads a TIFF file into a Tiff object. ReadHeader takes just the directory record of a named
 * file, while Read decodes the whole page of inputName_. Both build their results in local objects
 * and store them after success, so a failed read keeps the earlier data and changes only the
 * problem text and messages.
 */
#include <filesystem>

#include "image/ByteSource.h"
#include "image/Tiff.h"
#include "image/TiffDecoder.h"
#include "image/TiffLayout.h"
#include "image/TiffTags.h"

namespace quillon {

namespace {

constexpr const char* kHeaderOpenMessage = "ERROR-could not opentiff file";
constexpr const char* kPixelOpenMessage = "ERROR-could not open tiff file";

// The error_code overloads report a failed query as false instead of throwing, so a path that
// cannot be examined is described as not existing.
std::string whyNotOpened(const std::string& name) {
    std::error_code ignored;
    if (!std::filesystem::exists(name, ignored)) return "the file does not exist";
    if (std::filesystem::is_directory(name, ignored)) return "it is a folder, not a file";
    if (!std::filesystem::is_regular_file(name, ignored)) return "it is not a regular file (a pipe or a device?)";
    return "the file cannot be opened (check its permissions)";
}

}  // namespace

// Returns false so that a caller can record the failure and leave in one statement.
bool Tiff::fail(const std::string& whatFailed, const std::string& reason) {
    lastProblem_ = reason;
    lastMessages_ = {whatFailed + ": " + reason};
    return false;
}

void Tiff::succeed() {
    lastProblem_.clear();
    lastMessages_.clear();
}

void Tiff::reportOpenFailure(const std::string& name, bool alsoPixelStep) {
    // The operator has always seen these two notices for a file that is not there.
    lastMessages_ = {kHeaderOpenMessage};
    if (alsoPixelStep) lastMessages_.push_back(kPixelOpenMessage);
    // The reason goes into lastProblem_ alone; the messages keep their fixed wording, unlike those
    // of fail.
    lastProblem_ = whyNotOpened(name);
}

bool Tiff::ReadHeader(const std::string& name) {
    FileByteSource source(name);
    if (!source.isOpen()) {
        reportOpenFailure(name, false);
        return false;
    }
    TiffTags tags;
    std::string problem;
    if (!parseTiffTags(source, tags, problem)) return fail("Cannot read \"" + name + "\"", problem);
    // rows_ and resolution_ are not touched here, so they may still belong to a page read earlier.
    info_ = describeTiff(tags);
    bytesRead_ = tags.structureBytes;
    succeed();
    return true;
}

bool Tiff::Read() {
    FileByteSource source(inputName_);
    if (!source.isOpen()) {
        reportOpenFailure(inputName_, true);
        return false;
    }
    DecodedTiff decoded = decodeTiff(source);
    if (!decoded.ok) return fail("Cannot read \"" + inputName_ + "\"", decoded.problem);
    info_ = decoded.info;
    rows_ = std::move(decoded.rows);
    resolution_ = decoded.resolution;
    bytesRead_ = static_cast<std::int64_t>(decoded.structureBytes + decoded.pixelBytes);
    succeed();
    return true;
}

}  // namespace quillon
