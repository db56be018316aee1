#pragma once

#include <filesystem>
#include <iosfwd>

namespace quillon::cli {

// Learns a template from a blank scan of a form made elsewhere and writes it to `templateFile`,
// for the designer to name its fields and give their kinds before `form make --reference`. Exit 2
// when the scan cannot be read, has no registration mark or no box.
int runFormLearn(const std::filesystem::path& scan, const std::filesystem::path& templateFile, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
