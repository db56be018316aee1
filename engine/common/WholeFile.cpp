#include "common/WholeFile.h"

#include <filesystem>
#include <fstream>

namespace quillon {

std::optional<std::string> readWholeFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0) return std::nullopt;
    std::string contents(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    in.read(contents.data(), size);  // one read straight into the text
    if (in.gcount() != size) return std::nullopt;
    return contents;
}

}  // namespace quillon
