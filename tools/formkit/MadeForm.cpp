#include "MadeForm.h"

#include <ostream>
#include <sstream>

#include "FormMakeCommand.h"
#include "common/WholeFile.h"
#include "reading/PageReader.h"

namespace quillon::formkit {

std::optional<MadeForm> makeAndPrintForm(const std::filesystem::path& templateFile, const std::filesystem::path& formDir,
                                         const std::filesystem::path& recognizersDir, std::ostream& errors) {
    std::ostringstream said;
    if (cli::runFormMake(templateFile, formDir, recognizersDir, said, errors) != 0) return std::nullopt;
    std::vector<std::string> problems;
    std::optional<FormTemplate> designed = readTemplate(readWholeFile(templateFile).value_or(""), problems);
    std::string problem;
    const std::optional<ScannedPage> printed = openScannedPage((formDir / "form.pdf").string(), 0, problem, kForm0420);
    if (!designed || !printed || !printed->rows) {
        errors << "form.pdf cannot be drawn: " << problem << "\n";
        return std::nullopt;
    }
    return MadeForm{*designed, layoutOfTemplate(*designed), printed->rows};
}

}  // namespace quillon::formkit
