/*
 * Words the advice for a user who named no data folder and whose working directory lacks the
 * region list.
 */
#include "DataDirHint.h"

#include "extraction/DefinitionFormats.h"

namespace quillon::cli {

std::string missingFormHint(const std::filesystem::path& dataDir, bool named) {
    std::error_code ignored;
    // The overload taking an error_code does not throw: a folder that cannot be looked into counts
    // as holding no form.
    if (named || std::filesystem::exists(dataDir / kRegionListFile, ignored)) return {};
    return "the working directory " + dataDir.string() + " holds no form's definitions (no " + std::string(kRegionListFile) +
           "): give --data DIR to name the folder that defines the form (data/form-0420 for the sample form)";
}

}  // namespace quillon::cli
