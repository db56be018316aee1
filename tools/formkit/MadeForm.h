#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "FormLayout.h"
#include "ScanSimulation.h"
#include "form/FormTemplate.h"
#include "image/RowArray.h"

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

// The template's form drawn as other software draws it (ForeignForm.h, without a mark), its blank
// scanned once, learnt by `quillon form learn`, named as designed and made into `formDir` from the
// scan by `quillon form make --reference`; `printed` is the form as drawn. Nothing, with the reason
// on `errors`, when a step fails. `learnt`, when given, receives the template as learnt (before
// it was named) and how the blank was scanned.
struct LearntBlank {
    FormTemplate learnt;
    train::ScanSettings scan;
};
std::optional<MadeForm> learnForeignForm(const std::filesystem::path& templateFile, const std::filesystem::path& workDir,
                                         const std::filesystem::path& formDir, const std::filesystem::path& recognizersDir,
                                         std::ostream& errors, LearntBlank* learnt = nullptr);

}  // namespace quillon::formkit
