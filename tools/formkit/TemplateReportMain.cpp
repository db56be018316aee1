// A form made from a template, printed (its PDF drawn at 300 dpi), filled in the kit's pens and
// fed through a scanner, read end to end beside form 0420's kit read alike in the same run: per
// pen, the written boxes saved and missed, the empty boxes saved, the characters read right.
#include <CLI/CLI.hpp>

#include <iomanip>
#include <iostream>

#include "FormPrinter.h"
#include "KitReading.h"
#include "MadeForm.h"
#include "ScanTiff.h"

using namespace quillon;
using namespace quillon::formkit;

namespace {

struct Side {
    std::string name;
    const FormLayout* layout;
    const RowArray* blank;
    const KitReader* reader;
};

void printTally(const std::string& what, const BoxTally& t) {
    const auto percent = [](int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; };
    std::cout << "  " << std::left << std::setw(26) << what << std::right << std::fixed << std::setprecision(2) << std::setw(6)
              << t.written << " written  " << std::setw(7) << percent(t.saved, t.written) << " % saved  " << std::setw(4)
              << t.missed << " missed  " << std::setw(4) << t.savedEmpty << " empty saved  " << std::setw(7)
              << percent(t.readRight, t.written) << " % read right\n";
}

}  // namespace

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
    const FormLayout& layout = made->layout;
    KitReader reader(layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    reader.useMadeForm(formDir);
    const FormLayout kitLayout = form0420();
    const RowArray kitBlank = printBlankForm(kitLayout);
    const KitReader kitReader(kitLayout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    const HandwritingSources sources = shippedHandwriting(data);

    std::vector<Pen> pens{Pen::BlackBallPoint};
    pens.insert(pens.end(), std::begin(kKitPens), std::end(kKitPens));
    const Side sides[] = {{"form " + made->designed.code, &layout, &*made->printed, &reader}, {"form 0420 (kit)", &kitLayout, &kitBlank, &kitReader}};
    std::cout << "Adaptive extraction, convolutional models; " << pages
              << " pages a pen, fed with shift, scale 0.96-1 and tilt up to 0.6 degrees\n";
    for (const Side& side : sides) {
        std::cout << side.name << "\n";
        BoxTally all;
        for (const Pen pen : pens) {
            BoxTally tally;
            for (int number = 1; number <= pages; ++number) {
                const KitPage page = makeKitPage(number, *side.layout, *side.blank, sources, seed, pen, Feeding::Feeder);
                const std::filesystem::path file = workDir / page.fileName;
                writeScanTiff(file, page.image, page.storage);
                tally += side.reader->readKitPage(page, file, workDir, ExtractionMode::Adaptive).boxes;
                if (verbose) {
                    const PageReading extracted = side.reader->extract(file, workDir, ExtractionMode::Adaptive);
                    for (const BoxReading& box : extracted.boxes)
                        for (const FieldTruth& field : page.fields)
                            if (field.name == box.field && static_cast<std::size_t>(box.index) < field.characters.size() &&
                                field.characters[static_cast<std::size_t>(box.index)].empty() != (box.status != BoxStatus::Written))
                                std::cout << "    " << page.fileName << " " << box.field << " box " << box.index
                                          << (box.status == BoxStatus::Written ? ": empty, saved\n" : ": written, missed\n");
                }
                std::filesystem::remove(file);
            }
            printTally(penName(pen), tally);
            all += tally;
        }
        printTally("all pens", all);
    }
    return 0;
}
