// Writes the sample form kit: form 0420's definition files, its blank reference page, and filled
// pages in real handwriting scanned as a scanner would, each with a truth file. Deterministic:
// the same seed gives the same files, and page n is the same however many pages are made.
#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>

#include "FormPrinter.h"
#include "KitPages.h"

using namespace quillon;
using namespace quillon::formkit;

// The folders come first, then the definition files and the blank, then the links, and the filled
// pages last.
int main(int argc, char** argv) {
    CLI::App app{"Writes the sample form kit of form 0420"};
    std::string out = "data/form-0420", data = "data", networks, models;
    int pages = kCommittedPages, penPages = kCommittedPenPages;
    unsigned seed = kKitSeed;
    app.add_option("--out", out, "Data directory to write (default: data/form-0420)");
    app.add_option("--data", data, "Folder holding handwriting/ with the held-out digits (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--pages", pages, "Filled pages in the black ball-point to write into OUT/pages");
    app.add_option("--pen-pages", penPages, "Filled pages in each other pen to write into OUT/pages");
    app.add_option("--seed", seed, "Seed of every random choice");
    app.add_option("--link-networks", networks, "Link the network files of this folder (relative to OUT) into OUT");
    app.add_option("--link-models", models, "Link the convolutional models of this folder (relative to OUT) into OUT");
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path outDir = out;
    // Makes OUT itself as well as its pages folder, so the files written straight into OUT have a
    // place to go.
    std::filesystem::create_directories(outDir / "pages");
    const FormLayout layout = form0420();
    writeDefinitionFiles(layout, outDir);
    // Printed once; the same blank is the reference page and the sheet handed to each filled page.
    const RowArray blank = printBlankForm(layout);
    writeScanTiff(outDir / "reference-page.tif", blank, {});
    // The folder is looked up from OUT, and the link text is relative too, since a symbolic link
    // is resolved from the folder it stands in. With ../networks, OUT/a.dat points to
    // ../networks/a.dat, and still does if both folders move together.
    const auto linkAll = [&](const std::string& folder, const char* extension) {
        if (folder.empty()) return;
        for (const auto& entry : std::filesystem::directory_iterator(outDir / folder)) {
            const std::filesystem::path link = outDir / entry.path().filename();
            // Links from an earlier run are left as they are, even those whose target is gone, so
            // the tool can be run again. An ordinary file of the same name is not skipped, and
            // creating the link then throws.
            if (entry.path().extension() != extension || std::filesystem::is_symlink(link)) continue;
            std::filesystem::create_symlink(std::filesystem::path(folder) / entry.path().filename(), link);
        }
    };
    linkAll(networks, ".dat");
    linkAll(models, ".onnx");

    const HandwritingSources sources = shippedHandwriting(data);
    // The truth file takes the page's file name with .json in place of its extension, so the pair
    // stays together.
    const auto write = [&](const KitPage& page) {
        writeScanTiff(outDir / "pages" / page.fileName, page.image, page.storage);
        std::ofstream truth(outDir / "pages" / std::filesystem::path(page.fileName).replace_extension(".json"));
        truth << truthText(truthOf(page));
        std::cout << page.fileName << (page.tilted() ? " (tilted)" : "") << "\n";
    };
    // Each page is made from its own number and the seed, with no state carried from page to page.
    // The other pens below count from 1 again and differ by the pen passed.
    for (int number = 1; number <= pages; ++number) write(makeKitPage(number, layout, blank, sources, seed));
    for (const Pen pen : kKitPens)
        for (int number = 1; number <= penPages; ++number) write(makeKitPage(number, layout, blank, sources, seed, pen));
    return 0;
}
