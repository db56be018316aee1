/*
 * Fills, scans and reads pages of a form pen by pen and prints how many boxes were saved and read
 * right. Each page goes through a file in the work folder, its counts are added to its pen's
 * tally, and the pens' tallies add up to the form's. The sample kit form can be run after another
 * form with the same seed and page count, so that the two tables can be compared.
 */
#include "PenReport.h"

#include <iomanip>
#include <ostream>

#include "FormPrinter.h"

namespace quillon::formkit {

namespace {

// A length of 1000 pixels comes out as 1025.
constexpr float kFeederStretch = 1.025f;

void printTally(std::ostream& out, const std::string& what, const BoxTally& t) {
    // With nothing written the rate is 0 rather than a division by zero; 3 of 8 gives 37.50.
    const auto percent = [](int part, int whole) { return whole == 0 ? 0.0 : 100.0 * part / whole; };
    out << "  " << std::left << std::setw(26) << what << std::right << std::fixed << std::setprecision(2) << std::setw(6) << t.written
        << " written  " << std::setw(7) << percent(t.saved, t.written) << " % saved  " << std::setw(4) << t.missed << " missed  "
        << std::setw(4) << t.savedEmpty << " empty saved  " << std::setw(7) << percent(t.readRight, t.written) << " % read right\n";
}

// A box is named when its truth and its status disagree: empty but Written, or holding a character
// but not Written. Boxes whose field has no truth, or whose index lies past the field's
// characters, are passed over.
void nameWrongBoxes(const KitPage& page, const PageReading& extracted, std::ostream& out) {
    for (const BoxReading& box : extracted.boxes)
        for (const FieldTruth& field : page.fields)
            if (field.name == box.field && static_cast<std::size_t>(box.index) < field.characters.size() &&
                field.characters[static_cast<std::size_t>(box.index)].empty() != (box.status != BoxStatus::Written))
                out << "    " << page.fileName << " " << box.field << " box " << box.index
                    << (box.status == BoxStatus::Written ? ": empty, saved\n" : ": written, missed\n");
}

}  // namespace

BoxTally readEveryPen(const PenReport& form, const HandwritingSources& sources, int pages, unsigned seed,
                      const std::filesystem::path& workDir, bool verbose, std::ostream& out) {
    out << form.name << "\n";
    BoxTally all, allStretched;
    const auto read = [&](const KitPage& page, BoxTally& tally) {
        const std::filesystem::path file = workDir / page.fileName;
        writeScanTiff(file, page.image, page.storage);
        tally += form.reader->readKitPage(page, file, workDir, ExtractionMode::Adaptive).boxes;
        // The scored page keeps counts but no single boxes, so naming them takes a second
        // extraction, which has to come before the file is removed.
        if (verbose) nameWrongBoxes(page, form.reader->extract(file, workDir, ExtractionMode::Adaptive), out);
        std::filesystem::remove(file);
    };
    for (const Pen pen : kEveryPen) {
        BoxTally tally, stretched;
        for (int number = 1; number <= pages; ++number) {
            const KitPage page = makeKitPage(number, *form.layout, *form.blank, sources, seed, pen, Feeding::Feeder);
            read(page, tally);
            // Page 1 is stretched by 1.025 and 1.0, page 2 by 1.0 and 1.025, so an even number of
            // pages tries both directions equally.
            if (form.alsoStretched)
                read(stretchedScan(page, *form.layout, number % 2 ? kFeederStretch : 1.0f, number % 2 ? 1.0f : kFeederStretch), stretched);
        }
        printTally(out, penName(pen), tally);
        if (form.alsoStretched) printTally(out, std::string(penName(pen)) + ", stretched", stretched);
        // Stretched pages are summed apart, so they never enter the returned tally.
        all += tally;
        allStretched += stretched;
    }
    printTally(out, "all pens", all);
    if (form.alsoStretched) printTally(out, "all pens, stretched", allStretched);
    return all;
}

void readBesideTheKit(const PenReport& form, const std::filesystem::path& data, int pages, unsigned seed,
                      const std::filesystem::path& workDir, bool verbose, std::ostream& out) {
    const FormLayout kitLayout = form0420();
    const RowArray kitBlank = printBlankForm(kitLayout);
    const KitReader kitReader(kitLayout, data / "models", RecognizerChoice::Convolutional);
    const HandwritingSources sources = shippedHandwriting(data);
    // Holds plain pointers to the locals above, which live until the loop below has finished.
    PenReport kit{"form 0420 (kit)", &kitLayout, &kitBlank, &kitReader};
    kit.alsoStretched = form.alsoStretched;
    for (const PenReport& each : {form, kit}) readEveryPen(each, sources, pages, seed, workDir, verbose, out);
}

}  // namespace quillon::formkit
