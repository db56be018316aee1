#pragma once

// The sample form shipped in data/form-0420, for the tests that read its pages; its target defines
// QUILLON_SHIPPED_DATA_DIR.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillon::test {

inline const std::filesystem::path kKit = std::filesystem::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";

// The kit's black ball-point page `number`, from 1 (filled-01.tif ...).
inline std::filesystem::path kitPage(int number) { return kKit / "pages" / ("filled-0" + std::to_string(number) + ".tif"); }

// Records written as JSON Lines, one a line.
inline std::vector<nlohmann::json> jsonRecords(const std::string& jsonLines) {
    std::vector<nlohmann::json> parsed;
    std::istringstream lines(jsonLines);
    for (std::string line; std::getline(lines, line);) parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}

}  // namespace quillon::test
