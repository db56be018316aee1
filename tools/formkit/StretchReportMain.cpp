// The sample form's pages fed through a sheet feeder that stretches each page 2.5 % one way
// (across on odd pages, down on even ones), read beside the same pages and writing scanned
// without the stretch, in every pen, with the adaptive extraction and the convolutional models:
// written boxes saved and missed, empty boxes saved, characters read right.
#include <CLI/CLI.hpp>

#include <iostream>

#include "FormPrinter.h"
#include "PenReport.h"

using namespace quillon;
using namespace quillon::formkit;

int main(int argc, char** argv) {
    CLI::App app{"The sample form's pages stretched by a sheet feeder, read beside the same pages unstretched"};
    std::string data = "data", work = "build/stretch-report";
    int pages = 8;
    unsigned seed = 20261217;  // pages no test reads
    app.add_option("--data", data, "Folder with models/ and handwriting/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the page being read");
    app.add_option("--pages", pages, "Pages of each pen");
    app.add_option("--seed", seed, "Seed of every random choice");
    CLI11_PARSE(app, argc, argv);

    std::filesystem::create_directories(work);
    const FormLayout layout = form0420();
    const RowArray blank = printBlankForm(layout);
    const KitReader reader(layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    PenReport report{"form 0420, unstretched and stretched 2.5 % one way", &layout, &blank, &reader};
    report.alsoStretched = true;
    readEveryPen(report, shippedHandwriting(data), pages, seed, work, false, std::cout);
    return 0;
}
