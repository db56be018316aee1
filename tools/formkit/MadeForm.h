#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "FormLayout.h"
#include "image/RowArray.h"
#include "form/FormTemplate.h"

namespace quillon::formkit {

// A form made from a template by `quillon form make`, and printed: its PDF drawn at 300 dpi, as
// the reader draws PDF pages.
struct MadeForm {
    FormTemplate designed;
    FormLayout layout;
    SharedRows printed;
};

// Makes the template's form into `formDir` (recognisers copied from `recognizersDir`) and prints
// it; nothing, with the reason on `errors`, when the template is refused or the PDF cannot be drawn.
std::optional<MadeForm> makeAndPrintForm(const std::filesystem::path& templateFile, const std::filesystem::path& formDir,
                                         const std::filesystem::path& recognizersDir, std::ostream& errors);

}  // namespace quillon::formkit
