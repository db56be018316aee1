#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quillon {

// Larger than any network file the recogniser accepts (two hidden layers of 2048 units, written
// with both blocks), so no claim of a file's can make a reader hold more.
constexpr std::uint64_t kLargestWholeFile = 256ull << 20;
// A form definition file (type list, region list, box file, image names, line regions) of a
// real form takes kilobytes; this leaves room for a million boxes.
constexpr std::uint64_t kLargestDefinitionFile = 16ull << 20;

// The whole file, or nothing when it cannot be read, is not a regular file (a folder, a FIFO, a
// device) or is larger than `maxBytes`.
std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes = kLargestWholeFile);

}  // namespace quillon
