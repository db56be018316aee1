// Writes a second sample form beside the kit: the form a template describes, made by `quillon form
// make` into OUT, its recognisers linked from the shipped folders rather than copied, and filled
// pages in every pen of the kit, printed from its PDF and fed through a scanner, each with its
// truth file. Deterministic, as the kit is.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "KitPages.h"
#include "MadeForm.h"
#include "form/FormFiles.h"

using namespace quillon;
using namespace quillon::formkit;

namespace {

// A recogniser `form make` copied, replaced by a link to the shipped file of the same name.
void linkShippedRecognizers(const FormTemplate& form, const std::filesystem::path& outDir, const std::filesystem::path& data) {
    for (const std::string& file : recognizerFiles(form)) {
        const std::filesystem::path shipped = data / (std::filesystem::path(file).extension() == ".onnx" ? "models" : "networks") / file;
        if (!std::filesystem::exists(shipped)) continue;
        std::filesystem::remove(outDir / file);
        std::filesystem::create_symlink(std::filesystem::relative(shipped, outDir), outDir / file);
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Writes a sample form made from a template, with filled pages"};
    std::string templateFile, out, data = "data";
    int penPages = 1;
    unsigned seed = kKitSeed;
    app.add_option("--template", templateFile, "The form's template")->required()->check(CLI::ExistingFile);
    app.add_option("--out", out, "Data directory to write")->required();
    app.add_option("--data", data, "Folder with networks/, models/, handwriting/ and form-0420/ (default: data)")
        ->check(CLI::ExistingDirectory);
    app.add_option("--pen-pages", penPages, "Filled pages in each pen to write into OUT/pages");
    app.add_option("--seed", seed, "Seed of every random choice");
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path outDir = out, dataDir = data;
    std::filesystem::create_directories(outDir / "pages");
    const std::optional<MadeForm> made = makeAndPrintForm(templateFile, outDir, dataDir / "form-0420", std::cerr);
    if (!made) return 2;
    linkShippedRecognizers(made->designed, outDir, dataDir);

    const HandwritingSources sources = shippedHandwriting(data);
    for (const Pen pen : kEveryPen)
        for (int number = 1; number <= penPages; ++number) {
            const KitPage page = makeKitPage(number, made->layout, *made->printed, sources, seed, pen, Feeding::Feeder, &made->designed);
            writeScanTiff(outDir / "pages" / page.fileName, page.image, page.storage);
            std::ofstream truth(outDir / "pages" / std::filesystem::path(page.fileName).replace_extension(".json"));
            truth << truthText(truthOf(page));
            std::cout << page.fileName << "\n";
        }
    return 0;
}
