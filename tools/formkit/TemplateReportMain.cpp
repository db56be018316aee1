// A form made from a template, printed (its PDF drawn at 300 dpi), filled in the kit's pens and
// fed through a scanner, read end to end beside form 0420's kit read alike in the same run: per
// pen, the written boxes saved and missed, the empty boxes saved, the characters read right.
#include <CLI/CLI.hpp>

#include <iostream>

#include "KitReading.h"
#include "MadeForm.h"
#include "PenReport.h"

using namespace quillon;
using namespace quillon::formkit;

int main(int argc, char** argv) {
    CLI::App app{"Reading accuracy on a form made from a template, beside the sample form"};
    std::string templateFile, data = "data", work = "build/template-report";
    int pages = 4;
    unsigned seed = kKitSeed;
    bool verbose = false;
    app.add_option("--template", templateFile, "The form's template")->required()->check(CLI::ExistingFile);
    app.add_option("--data", data, "Folder with models/, handwriting/ and form-0420/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the made form and the page being read");
    app.add_option("--pages", pages, "Pages of each pen, for each form");
    app.add_option("--seed", seed, "Seed of every random choice");
    app.add_flag("--verbose", verbose, "Name every empty box saved and every written box missed");
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path workDir = work, formDir = workDir / "form";
    std::filesystem::create_directories(workDir);
    const std::optional<MadeForm> made = makeAndPrintForm(templateFile, formDir, std::filesystem::path(data) / "form-0420", std::cerr);
    if (!made) return 2;
    KitReader reader(made->layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    reader.useMadeForm(formDir);
    std::cout << "Adaptive extraction, convolutional models; " << pages
              << " pages a pen, fed with shift, scale 0.96-1 and tilt up to 0.6 degrees\n";
    readBesideTheKit({"form " + made->designed.code, &made->layout, &*made->printed, &reader}, data, pages, seed, workDir, verbose,
                     std::cout);
    return 0;
}
