#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace quillon::cli {

struct ReadOptions {
    std::filesystem::path dataDir;
    bool csv = false;
    unsigned jobs = 1;
    bool deskew = false;
    float minConfidence = 0.0f;
    std::optional<std::filesystem::path> keepImages;
    bool progress = false;  // draw a progress bar on `errors`
};

// Reads whole forms, `jobs` pages at a time, and writes one record a page to `out` in the order
// given. Field images go to a private temporary folder that is removed afterwards, or under
// `keepImages`, one folder a page. Returns 0 when every page was read, 1 when some failed.
int runRead(const std::vector<std::string>& pages, const ReadOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
