#pragma once

#include <optional>
#include <string>

namespace quillon {

// The whole file, or nothing when it cannot be read (a folder included).
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace quillon
