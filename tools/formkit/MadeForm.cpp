/*
 * Makes a form with form make and draws its PDF into pixel rows, by two routes. One goes straight
 * from the template; the other draws the form as foreign software would, scans and learns it, and
 * makes the form from what was learnt. Each step reads files the step before wrote, and the first
 * failure ends the route with an empty result.
 */
#include "MadeForm.h"

#include <fstream>
#include <ostream>
#include <sstream>

#include "ForeignForm.h"
#include "FormMakeCommand.h"
#include "KitPages.h"
#include "LearntForm.h"
#include "ScanTiff.h"
#include "common/WholeFile.h"
#include "form/FormLearning.h"
#include "reading/PageReader.h"

namespace quillon::formkit {

std::optional<MadeForm> makeAndPrintForm(const std::filesystem::path& templateFile, const std::filesystem::path& formDir,
                                         const std::filesystem::path& recognizersDir, std::ostream& errors) {
    // Collects what form make reports of its progress, which is then dropped; only `errors`
    // reaches the caller.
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

std::optional<MadeForm> learnForeignForm(const std::filesystem::path& templateFile, const std::filesystem::path& workDir,
                                         const std::filesystem::path& formDir, const std::filesystem::path& recognizersDir,
                                         std::ostream& errors, LearntBlank* learntBlank) {
    std::vector<std::string> problems;
    const std::optional<FormTemplate> designed = readTemplate(readWholeFile(templateFile).value_or(""), problems);
    if (!designed) {
        errors << templateFile.string() << ": " << (problems.empty() ? "cannot be read" : problems.front()) << "\n";
        return std::nullopt;
    }
    // The working files have fixed names, so a second call with the same `workDir` overwrites
    // them. The folder must already exist, as opening a stream does not create it.
    const std::filesystem::path pdf = workDir / "foreign.pdf", blankFile = workDir / "blank.tif", learntFile = workDir / "learnt.json";
    // The unnamed stream closes at the end of the statement, so the whole PDF is on disk before it
    // is opened below.
    std::ofstream(pdf, std::ios::binary) << foreignFormPdf(*designed);
    std::string problem;
    const std::optional<ScannedPage> printed = openScannedPage(pdf.string(), 0, problem, kForm0420);
    if (!printed || !printed->rows) {
        errors << pdf.string() << " cannot be drawn: " << problem << "\n";
        return std::nullopt;
    }
    ScannedBlank blank = scanBlankForm(1, *printed->rows);
    const std::optional<FormTemplate> learnt = learnTemplate(blank.image, problem);
    if (!learnt) {
        errors << "the blank is not learnt: " << problem << "\n";
        return std::nullopt;
    }
    // Filled before form make runs, so the caller can hold a learnt template even when the result
    // is empty.
    if (learntBlank) *learntBlank = {*learnt, blank.scan};
    writeScanTiff(blankFile, blank.image, {});
    std::ofstream(learntFile) << namedAsDesigned(*learnt, *designed);
    std::ostringstream said;
    if (cli::runFormMake(learntFile, formDir, recognizersDir, said, errors, blankFile) != 0) return std::nullopt;
    // The layout comes from the designed template, not the learnt one, so it describes the form as
    // drawn, without the learning's errors in place and size.
    return MadeForm{*designed, layoutOfTemplate(*designed), printed->rows};
}

}  // namespace quillon::formkit
