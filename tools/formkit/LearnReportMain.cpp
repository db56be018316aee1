// A blank form made by other software (a PDF written by hand, see ForeignForm.h), printed, fed
// through a scanner and learnt by `quillon form learn`: every group found, its boxes and rows, its
// first box's place and its box size against where the scan put them. Then the learnt template
// named and given kinds as a designer would, the form made from the blank scan with
// `form make --reference`, and filled copies read in every pen beside the sample form.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iomanip>
#include <iostream>

#include "ForeignForm.h"
#include "FormMakeCommand.h"
#include "LearntForm.h"
#include "PenReport.h"
#include "common/WholeFile.h"
#include "form/FormLearning.h"
#include "reading/PageReader.h"

using namespace quillon;
using namespace quillon::formkit;

int main(int argc, char** argv) {
    CLI::App app{"Learning a blank form made by other software, and reading its filled copies"};
    std::string templateFile = "tools/formkit/intake-form.json", data = "data", work = "build/learn-report";
    int blanks = 8, pages = 4;
    unsigned seed = kKitSeed;
    bool verbose = false, withoutMark = false, cornerSquares = false, stretched = false;
    app.add_option("--form", templateFile, "The other software's form, described as a template")->check(CLI::ExistingFile);
    app.add_option("--data", data, "Folder with models/, handwriting/ and form-0420/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the printed form, the learnt one and the page being read");
    app.add_option("--blanks", blanks, "Blank scans to learn from");
    app.add_option("--pages", pages, "Filled pages of each pen, for each form");
    app.add_option("--seed", seed, "Seed of every random choice");
    app.add_flag("--verbose", verbose, "Name every empty box saved and every written box missed");
    app.add_flag("--without-mark", withoutMark, "Print no registration mark: the form is registered on its print");
    app.add_flag("--corner-squares", cornerSquares, "Print four solid squares at the corners, as optical mark sheets do");
    app.add_flag("--stretched", stretched, "Read each filled page stretched 2.5 % one way as well");
    CLI11_PARSE(app, argc, argv);

    std::vector<std::string> problems;
    std::optional<FormTemplate> designed = readTemplate(readWholeFile(templateFile).value_or(""), problems);
    if (!designed || (!withoutMark && !(designed->markAt = templateMark(*designed)))) {
        std::cerr << templateFile << " cannot be drawn: " << (problems.empty() ? "no room for the mark" : problems.front()) << "\n";
        return 2;
    }
    const std::filesystem::path workDir = work;
    std::filesystem::create_directories(workDir);
    const std::filesystem::path pdfFile = workDir / "foreign.pdf";
    std::ofstream(pdfFile, std::ios::binary) << foreignFormPdf(*designed, cornerSquares);
    std::string problem;
    const std::optional<ScannedPage> printed = openScannedPage(pdfFile.string(), 0, problem, kForm0420);
    if (!printed || !printed->rows) {
        std::cerr << pdfFile << " cannot be drawn: " << problem << "\n";
        return 1;
    }

    writeScanTiff(workDir / "printed.tif", *printed->rows, {});
    std::cout << "Learning " << blanks << " blank scans (shift, scale 0.96-1, tilt up to 0.6 degrees):\n";
    std::optional<FormTemplate> firstLearnt;
    for (int number = 1; number <= blanks; ++number) {
        ScannedBlank blank = scanBlankForm(number, *printed->rows, seed);
        const std::optional<FormTemplate> learnt = learnTemplate(blank.image, problem);
        std::cout << "  blank " << number << std::fixed << std::setprecision(2) << " (tilt " << blank.scan.tiltDegrees << ", scale "
                  << blank.scan.scale << "): ";
        if (!learnt) {
            std::cout << "not learnt: " << problem << "\n";
            continue;
        }
        const LearntError error = compareLearnt(*learnt, *designed, blank.scan, std::cout);
        std::cout << (error.groupsExact ? "every group, boxes and rows exact" : "groups wrong") << "; first boxes within " << error.place
                  << " mm, boxes within " << error.size << " mm\n";
        if (number == 1) {
            firstLearnt = learnt;
            writeScanTiff(workDir / "blank.tif", blank.image, {});
        }
    }
    if (!firstLearnt) return 1;

    // The form made from the first blank scan, as its designer would make it.
    const std::filesystem::path learntFile = workDir / "learnt.json", formDir = workDir / "form";
    std::ofstream(learntFile) << namedAsDesigned(*firstLearnt, *designed);
    std::ostringstream said;
    if (cli::runFormMake(learntFile, formDir, std::filesystem::path(data) / "form-0420", said, std::cerr, workDir / "blank.tif") != 0)
        return 2;
    const FormLayout layout = layoutOfTemplate(*designed);
    KitReader reader(layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    reader.useMadeForm(formDir);
    std::cout << "Filled copies, adaptive extraction, convolutional models; " << pages << " pages a pen\n";
    PenReport learnt{"learnt form " + designed->code, &layout, &*printed->rows, &reader};
    learnt.alsoStretched = stretched;
    readBesideTheKit(learnt, data, pages, seed, workDir, verbose, std::cout);
    return 0;
}
