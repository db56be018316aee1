// Reads every page of the sample form kit as an operator would (Extract Data, then every field
// image recognised with its field's network) and prints, per field and overall, the characters
// read right, the written boxes missed and the empty boxes saved, and how far the located mark
// lies from where the generator put it. Then, box by box, each pen's pages read with the classic
// and the adaptive extraction and with the wavelet networks and the convolutional models side by
// side: written boxes saved and missed, empty boxes saved, saved boxes that keep a piece of their
// frame, characters read right.
#include <CLI/CLI.hpp>

#include <cmath>
#include <iomanip>
#include <iostream>

#include "FormPrinter.h"
#include "KitReading.h"

using namespace quillon;
using namespace quillon::formkit;

// Two passes share one layout, blank form and set of handwriting. The first reads kit pages with
// `reader` alone and totals them by field; the second makes pages for each pen, extracts them in
// both modes and scores every extraction with three readers. Each page goes through a file in the
// work folder, so reading starts from a stored scan and not from the picture in memory.
int main(int argc, char** argv) {
    CLI::App app{"End-to-end reading accuracy on the sample form kit"};
    std::string data = "data", work = "build/kit-report";
    int pages = kKitPages, penPages = 8;
    bool verbose = false;
    app.add_option("--data", data, "Folder with networks/, models/ and handwriting/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the page being read and its field images");
    std::string contextRules;
    app.add_option("--context-rules", contextRules,
                   "Data directory whose FieldRules.txt (and word lists) context reads with (default: DATA/form-0420)");
    app.add_option("--pages", pages, "Pages of the kit to read");
    app.add_option("--pen-pages", penPages, "Pages of each pen to read with both extractions");
    app.add_flag("--verbose", verbose, "Print every field as read against what was written");
    // The seed, like the choice of content, reaches only the pages made pen by pen; the first pass
    // calls makeKitPage without either.
    unsigned seed = kKitSeed;
    bool codes = false;
    app.add_option("--seed", seed, "Seed of the pages of each pen (default: the kit's)");
    app.add_flag("--codes", codes, "Fill each pen's pages with codes of letters and digits in any mix rather than names and addresses");
    // The macro returns from main on --help or a wrong argument, so nothing below runs then.
    CLI11_PARSE(app, argc, argv);
    const Content content = codes ? Content::Codes : Content::People;

    const FormLayout layout = form0420();
    const RowArray blank = printBlankForm(layout);
    const HandwritingSources sources = shippedHandwriting(data);
    const KitReader reader(layout, std::filesystem::path(data) / "networks");
    const KitReader convolutionalReader(layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    // The same models as `convolutionalReader`, but a reader of its own: useContext changes the
    // reader it is called on, and the plain convolutional rows must stay free of context. That
    // call is also why this one is not const.
    KitReader inContext(layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    // The default is worked out after parsing, so it follows the folder given with --data.
    inContext.useContext(contextRules.empty() ? std::filesystem::path(data) / "form-0420" : std::filesystem::path(contextRules));
    std::filesystem::create_directories(work);

    std::map<std::string, FieldReading> totals;
    double worstMarkDistance = 0, markDistanceSum = 0;
    int read = 0, noMark = 0;
    for (int number = 1; number <= pages; ++number) {
        const KitPage page = makeKitPage(number, layout, blank, sources);
        const std::filesystem::path file = std::filesystem::path(work) / page.fileName;
        writeScanTiff(file, page.image, page.storage);
        const ScoredPage reading = reader.read(file, page.fields, work);
        // Field images go to the work folder; the scan itself is removed straight after, so scans
        // do not pile up over a long run.
        std::filesystem::remove(file);
        // Counted before tilted pages are set aside, so this number is out of all `pages`, while
        // the mark distances below are averaged over `read`, the scored pages only.
        if (!reading.mark.found()) ++noMark;
        const double distance = std::hypot(reading.mark.x - page.markX, reading.mark.y - page.markY);
        // A tilted page is still read, to report whether its mark was found, but adds nothing to
        // the field totals or the distances.
        if (page.tilted()) {
            std::cout << page.fileName << ": tilted " << std::fixed << std::setprecision(2) << page.scan.tiltDegrees
                      << " degrees, not scored (mark " << (reading.mark.found() ? "found" : "not found") << ")\n";
            continue;
        }
        ++read;
        markDistanceSum += distance;
        worstMarkDistance = std::max(worstMarkDistance, distance);
        for (const FieldReading& field : reading.fields) {
            // The first use of a name creates an entry that the following pages add to.
            FieldReading& total = totals[field.name];
            total.written += field.written, total.saved += field.saved, total.readRight += field.readRight;
            total.missed += field.missed, total.savedEmpty += field.savedEmpty;
            if (verbose) std::cout << page.fileName << " " << field.name << ": read " << field.read << " written " << field.truth << "\n";
        }
    }

    FieldReading overall;
    std::cout << "\n" << read << " pages read (tilted pages left out)\n";
    std::cout << std::left << std::setw(10) << "field" << std::right << std::setw(9) << "written" << std::setw(8) << "saved"
              << std::setw(11) << "read right" << std::setw(8) << "%" << std::setw(8) << "missed" << std::setw(13) << "saved empty\n";
    const auto row = [](const std::string& name, const FieldReading& f) {
        // A field in which nothing was written prints 0 instead of dividing by zero. The
        // manipulators stay set on std::cout: the tables further down rely on the std::fixed given
        // here.
        std::cout << std::left << std::setw(10) << name << std::right << std::setw(9) << f.written << std::setw(8) << f.saved
                  << std::setw(11) << f.readRight << std::setw(8) << std::fixed << std::setprecision(2)
                  << (f.written ? 100.0 * f.readRight / f.written : 0.0) << std::setw(8) << f.missed << std::setw(12) << f.savedEmpty
                  << "\n";
    };
    // Goes by the layout, so rows come in the form's order and not in the map's alphabetical one.
    // A field without any reading gets a fresh entry here and still has its row.
    for (const BoxField& field : layout.boxFields) {
        const FieldReading& f = totals[field.name];
        row(field.name, f);
        overall.written += f.written, overall.saved += f.saved, overall.readRight += f.readRight;
        overall.missed += f.missed, overall.savedEmpty += f.savedEmpty;
    }
    row("overall", overall);
    // With every page tilted `read` is 0, and the mean prints as 0.
    std::cout << "mark: not found on " << noMark << " of " << pages << " pages; located corner from where the generator put it: mean "
              << std::setprecision(2) << (read ? markDistanceSum / read : 0.0) << " px, worst " << worstMarkDistance << " px\n";

    std::cout << "\nBox by box, " << penPages << " pages a pen (tilted ones included; classic extraction does not straighten)\n";
    std::cout << std::left << std::setw(18) << "pen" << std::setw(10) << "extraction" << std::setw(12) << "recogniser" << std::right
              << std::setw(9) << "written" << std::setw(14) << "saved" << std::setw(8) << "missed" << std::setw(13) << "saved empty"
              << std::setw(16) << "frame remnant" << std::setw(18) << "read right\n";
    // Multiplying by 100.0 first makes the division a floating one: 45 of 60 gives 75, and an
    // empty whole gives 0.
    const auto percent = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
    // The convolutional models once more, each field's text chosen as a whole with the kit's rules.
    using Reading = std::pair<ExtractionMode, std::string>;
    // Keyed by extraction mode and then reader name, so the rows of one extraction stand together.
    std::map<Reading, BoxTally> allPens;
    std::map<std::string, std::map<std::string, FieldReading>> fieldsByReader;  // adaptive extraction, all pens
    // The percentages have different bases: saved and read right are shares of the written boxes,
    // frame remnants a share of the saved ones. With 200 written, 190 saved and 19 remnants that
    // is 95% saved and 10% remnants.
    const auto tallyRow = [&](const std::string& pen, Reading how, const BoxTally& t) {
        std::cout << std::left << std::setw(18) << pen << std::setw(10) << extractionModeName(how.first) << std::setw(12) << how.second
                  << std::right << std::setw(9) << t.written << std::setw(6) << t.saved << " " << std::setw(6) << std::setprecision(2)
                  << percent(t.saved, t.written) << "%" << std::setw(8) << t.missed << std::setw(13) << t.savedEmpty << std::setw(7)
                  << t.remnants << " " << std::setw(6) << percent(t.remnants, t.saved) << "%" << std::setw(8) << t.readRight << " "
                  << std::setw(6) << percent(t.readRight, t.written) << "%\n";
    };
    for (const Pen pen : kEveryPen) {
        // Started afresh for each pen, printed when its pages are done, then added into `allPens`.
        std::map<Reading, BoxTally> tallies;
        for (int number = 1; number <= penPages; ++number) {
            const KitPage page = makeKitPage(number, layout, blank, sources, seed, pen, Feeding::Kit, nullptr, content);
            const std::filesystem::path file = std::filesystem::path(work) / page.fileName;
            writeScanTiff(file, page.image, page.storage);
            for (const ExtractionMode mode : {ExtractionMode::Classic, ExtractionMode::Adaptive}) {
                // Extracted once per mode and then scored by all three readers, so rows of the
                // same mode differ only through the recogniser, never through the boxes cut out.
                const PageReading extracted = reader.extract(file, work, mode);
                using Named = std::pair<std::string, const KitReader*>;
                // The pointers refer to readers that live until main returns. The names are both
                // the row labels and the map keys, so they must stay distinct.
                for (const auto& [name, recogniser] :
                     {Named{"wavelet", &reader}, Named{"cnn", &convolutionalReader}, Named{"cnn+context", &inContext}}) {
                    const ScoredPage scored = recogniser->scoreKitPage(page, extracted);
                    tallies[{mode, name}] += scored.boxes;
                    for (const FieldReading& field : scored.fields) {
                        // Only adaptive readings are kept by field, as the last table compares
                        // readers and not extractions.
                        if (mode == ExtractionMode::Adaptive) fieldsByReader[name][field.name] += field;
                        if (verbose)
                            std::cout << page.fileName << " " << extractionModeName(mode) << " " << name << " " << field.name << ": read "
                                      << field.read << " written " << field.truth << "\n";
                    }
                }
            }
            // Not before both modes are through: each extraction opens the file again.
            std::filesystem::remove(file);
        }
        for (const auto& [how, tally] : tallies) {
            tallyRow(penName(pen), how, tally);
            allPens[how] += tally;
        }
    }
    for (const auto& [how, tally] : allPens) tallyRow("all pens", how, tally);

    std::cout << "\nField by field, adaptive extraction, all pens: characters read right\n" << std::left << std::setw(10) << "field";
    // The headings and the rows below walk the same map, so the columns line up. Each heading is
    // 14 wide to match 13 for the number and 1 for its percent sign.
    for (const auto& [name, fields] : fieldsByReader) std::cout << std::right << std::setw(14) << name;
    std::cout << "\n";
    for (const BoxField& field : layout.boxFields) {
        std::cout << std::left << std::setw(10) << field.name;
        for (const auto& [name, fields] : fieldsByReader) {
            // at() throws if a reader has no entry for a field of the layout, so the names of the
            // scored fields must match the layout's. With no pen pages the map is empty and this
            // loop does not run.
            const FieldReading& f = fields.at(field.name);
            std::cout << std::right << std::setw(13) << std::fixed << std::setprecision(2) << percent(f.readRight, f.written) << "%";
        }
        std::cout << "\n";
    }
    return 0;
}
