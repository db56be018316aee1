#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/RowArray.h"
#include "image/TiffDecoder.h"
#include "image/TiffInfo.h"

namespace quillon {

// Reads 4- and 8-bit gray uncompressed TIFF pages and writes 8-bit ones in the fixed layout of
// the field images. A failure says why and what the operator is to be told, and a failed read
// leaves the previous page, its size and its information as they were.
class Tiff {
public:
    // The maker text written into every file.
    static constexpr const char* kMakerText = "Marrowby Lab,Tessaly Pattern Institute,Ormsk,Valdora";
    static constexpr std::uint32_t kPixelOffset = 298;

    Tiff() = default;
    virtual ~Tiff() = default;

    void SetInputName(const std::string& name) { inputName_ = name; }
    const std::string& inputName() const { return inputName_; }

    // Reads the file named by SetInputName; false if it cannot.
    bool Read();
    TiffInfo GetInfo() const { return info_; }
    // The image of the last successful Read; it stays valid when this object reads another file.
    SharedRows GetRows() const { return rows_; }
    // The resolution the last successfully read file states.
    Resolution resolution() const { return resolution_; }
    // Parses only the header and directories of a file into the information record.
    bool ReadHeader(const std::string& name);

    // Writes rows (height rows of width bytes) as an uncompressed little-endian 8-bit file;
    // afterwards GetInfo describes that file. An existing file of that name, a link included, is
    // replaced; nothing is ever written through a link. False if it cannot be created or written.
    bool WriteImage(const std::string& name, const Pixel* const* rows, std::int32_t width, std::int32_t height);

    // Why the last Read, ReadHeader or WriteImage failed, in words for the operator.
    const std::string& lastProblem() const { return lastProblem_; }
    // The message boxes the last failure calls for, in order (a missing file has always given
    // two); empty after a success.
    const std::vector<std::string>& lastMessages() const { return lastMessages_; }
    std::int64_t bytesRead() const { return bytesRead_; }
    std::int64_t bytesWritten() const { return bytesWritten_; }

private:
    void reportOpenFailure(const std::string& name, bool alsoPixelStep);
    // Keeps the message "whatFailed: reason" and the reason for lastProblem().
    bool fail(const std::string& whatFailed, const std::string& reason);
    void succeed();
    std::string inputName_;
    TiffInfo info_;
    SharedRows rows_;
    Resolution resolution_;
    std::string lastProblem_;
    std::vector<std::string> lastMessages_;
    std::int64_t bytesRead_ = 0;
    std::int64_t bytesWritten_ = 0;
};

}  // namespace quillon
