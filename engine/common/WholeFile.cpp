/*
 * Reads a regular file into a string, checking its size before any memory is taken for it.
 */
#include "common/WholeFile.h"

#include "common/RegularFile.h"

namespace quillon {

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t maxBytes) {
    RegularFile file(path);
    if (!file.isOpen() || file.size() > maxBytes) return std::nullopt;
    // An empty file gives an empty string, not nullopt.
    std::string contents(static_cast<std::size_t>(file.size()), '\0');
    if (!file.readAt(0, contents.data(), contents.size())) return std::nullopt;  // one read into the text
    return contents;
}

}  // namespace quillon
