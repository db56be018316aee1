#pragma once

#include <filesystem>
#include <string>

namespace quillon::cli {

// When no --data named the form's folder and the working directory holds no form (no region
// list): what to do, in one line; empty otherwise. A folder named but missing a file is told by
// its own problems.
std::string missingFormHint(const std::filesystem::path& dataDir, bool named);

}  // namespace quillon::cli
