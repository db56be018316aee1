// Tick and choice fields read as an office reads them: a form with both (tools/formkit/
// survey-form.json unless told) made and printed, marked in every kit pen with ticks, crosses,
// dots, filled boxes, marks taken back and stray strokes, fed as a feeder holds a page and read;
// per pen, the boxes read right, unsure, and marked but read empty; the choices of one with two
// marks sent for review; what reading the marks costs beside reading the characters. With --photos,
// each marked page is photographed by a phone instead (see PhotoSimulation.h) and read from its JPEG.
#include <CLI/CLI.hpp>

#include <chrono>
#include <iomanip>
#include <iostream>

#include "FilledForm.h"
#include "KitPages.h"
#include "MadeForm.h"
#include "PhotoSimulation.h"
#include "TickMarking.h"
#include "reading/PageReader.h"
#include "reading/TickFieldStage.h"

using namespace quillon;
using namespace quillon::formkit;

namespace {

// Not the kit's nor the tests' seed: pages no test saw.
constexpr unsigned kReportSeed = 20261218;

// Counts for one pen, or for all pens when added up. A new counter has to be added to operator+=
// as well, or it stays at zero in the total.
struct TickTally {
    int boxes = 0, right = 0, unsure = 0, markedReadEmpty = 0, notJudged = 0;
    int twoMarkChoices = 0, twoMarkChoicesReviewed = 0, fields = 0, fieldsUncertain = 0, fieldsRight = 0, fieldsWrongUnflagged = 0;
    double tickSeconds = 0, characterSeconds = 0;
    int characterBoxes = 0;
    TickTally& operator+=(const TickTally& o) {
        boxes += o.boxes, right += o.right, unsure += o.unsure, markedReadEmpty += o.markedReadEmpty, notJudged += o.notJudged;
        twoMarkChoices += o.twoMarkChoices, twoMarkChoicesReviewed += o.twoMarkChoicesReviewed;
        fields += o.fields, fieldsUncertain += o.fieldsUncertain, fieldsRight += o.fieldsRight,
            fieldsWrongUnflagged += o.fieldsWrongUnflagged;
        tickSeconds += o.tickSeconds, characterSeconds += o.characterSeconds, characterBoxes += o.characterBoxes;
        return *this;
    }
};

// Gives 0 when there is nothing to count, as for a pen none of whose pages could be read.
double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

// The widths follow the heading printed in main, so change both together. The marks' cost is their
// time as a share of the characters' time: 0.02 s against 0.5 s prints 4 %. std::fixed stays set
// on std::cout and also shapes the closing line.
void row(const std::string& pen, const TickTally& t) {
    std::cout << std::left << std::setw(18) << pen << std::right << std::setw(7) << t.boxes << std::setw(9) << std::fixed
              << std::setprecision(2) << percent(t.right, t.boxes) << "%" << std::setw(8) << percent(t.unsure, t.boxes) << "%"
              << std::setw(14) << t.markedReadEmpty << std::setw(10) << t.twoMarkChoicesReviewed << " of " << t.twoMarkChoices
              << std::setw(10) << percent(t.fieldsUncertain, t.fields) << "%" << std::setw(10)
              << (t.characterSeconds > 0 ? 100.0 * t.tickSeconds / t.characterSeconds : 0.0) << "%" << std::setw(11)
              << percent(t.fieldsRight, t.fields) << "%" << std::setw(16) << t.fieldsWrongUnflagged << "\n";
}

}  // namespace

// Makes the form once, then for each pen and page fills, marks, feeds or photographs, reads and
// compares it. A form that cannot be made ends the run with 2; a page that cannot be read is named
// and passed over.
int main(int argc, char** argv) {
    CLI::App app{"Tick and choice fields read in every pen"};
    std::string templateFile = "tools/formkit/survey-form.json", data = "data", work = "build/tick-report";
    int pages = 8;
    bool verbose = false, foreign = false, photos = false;
    app.add_option("--template", templateFile, "A form with tick and choice fields")->check(CLI::ExistingFile);
    app.add_option("--data", data, "Folder with models/ and form-0420/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the made form");
    app.add_option("--pages", pages, "Pages of each pen");
    app.add_flag("--verbose", verbose, "Name every box read wrong");
    app.add_flag("--foreign", foreign,
                 "Draw the form as other software does, without a mark, and learn it from a blank scan (form learn, "
                 "then form make --reference) rather than make it");
    app.add_flag("--photos", photos, "Photograph each marked page with a phone rather than scan it");
    CLI11_PARSE(app, argc, argv);

    const std::filesystem::path workDir = work, formDir = workDir / "form";
    std::filesystem::create_directories(workDir);
    // Both ways are given formDir, which FormDefinition::load reads below, so this has to come
    // first.
    const std::optional<MadeForm> made =
        foreign ? learnForeignForm(templateFile, workDir, formDir, std::filesystem::path(data) / "form-0420", std::cerr)
                : makeAndPrintForm(templateFile, formDir, std::filesystem::path(data) / "form-0420", std::cerr);
    if (!made) return 2;
    const HandwritingSources sources = shippedHandwriting(data);
    const FormDefinition form =
        FormDefinition::load(formDir, {RecognizerChoice::Convolutional, std::filesystem::path(data) / "models", false});
    std::cout << "Adaptive extraction; " << pages << " pages a pen, "
              << (photos ? "photographed by a phone" : "fed with shift, scale 0.96-1 and tilt up to 0.6 degrees") << "\n"
              << "pen                 boxes    right  unsure  marked empty  two marks reviewed  uncertain  marks' cost  fields right  "
                 "wrong, not flagged\n";
    TickTally all;
    for (const Pen pen : kEveryPen) {
        TickTally tally;
        for (int number = 1; number <= pages; ++number) {
            // Seeded from the page number and the pen, so a page comes out the same whatever
            // --pages says and whatever happened to the pages before it.
            std::seed_seq pageSeed{kReportSeed, static_cast<unsigned>(number), static_cast<unsigned>(pen)};
            std::mt19937 random(pageSeed);
            // Written as people write the form's characters, then its boxes marked.
            RowArray marked = std::move(fillForm(made->layout, *made->printed, sources, random, pen).page);
            // Marked before the page is scanned or photographed, while the boxes still lie where
            // the template puts them.
            const std::vector<TickTruth> truths = markTickFields(marked, made->designed, pen, random);
            const std::filesystem::path file = workDir / (photos ? "page.jpg" : "page.tif");
            if (photos) {
                // Drawn after the filling and marking, so --photos leaves the writing and the
                // marks of a page as they are without it.
                const PhotoSettings settings = drawPhotoSettings(random);
                writeBytes(file, phoneJpeg(photographPage(marked, settings, random), 85, 1));
            } else {
                // The feeding gets a seed of its own, from the pen, and the page number, not
                // `random`. The empty layout means little-endian and a single strip.
                writeScanTiff(file, scanBlankForm(number, marked, kReportSeed + static_cast<unsigned>(pen)).image, {});
            }

            // The stages one by one, to weigh the marks against the characters.
            std::string problem;
            const auto source = openPageSource(file.string(), problem);
            PageReading reading;
            std::optional<PreparedPage> page = preparePage(*source, 0, form, true, reading);
            if (!page || !registerPage(*page, form, reading)) {
                std::cout << penName(pen) << " page " << number << ": not read: " << (reading.error() ? reading.error()->message : "")
                          << "\n";
                // Nothing of this page enters the tally, so the percentages are over the pages
                // that were read.
                continue;
            }
            // The characters: their boxes found, cleaned and judged, the written ones recognised.
            const auto beforeCharacters = std::chrono::steady_clock::now();
            // Finding and recognising the boxes are timed together as the cost of the characters.
            // Preparing and registering the page serve the marks as well and are counted for
            // neither.
            extractFields(*page, form, ExtractionMode::Adaptive, nullptr, reading);
            recognizeBoxes(reading, form.networks());
            const auto beforeTicks = std::chrono::steady_clock::now();
            readTickFields(*page, form, reading);
            const auto afterTicks = std::chrono::steady_clock::now();
            tally.characterSeconds += std::chrono::duration<double>(beforeTicks - beforeCharacters).count();
            tally.tickSeconds += std::chrono::duration<double>(afterTicks - beforeTicks).count();
            tally.characterBoxes += static_cast<int>(reading.boxes.size());

            // Truths, readings and the form's fields are matched by position, not by name, so all
            // three must list the fields in the same order. The bounds cover a shorter list, not a
            // different order.
            for (std::size_t f = 0; f < truths.size() && f < reading.tickFields.size(); ++f) {
                const TickTruth& truth = truths[f];
                const TickFieldReading& read = reading.tickFields[f];
                const TickField& defined = form.tickFields()[f];  // a grid's rows each a field of their own
                int marks = 0;
                bool right = true;
                for (std::size_t b = 0; b < truth.boxes.size(); ++b) {
                    // The truth says what was drawn; whether a filled box cancels comes from the
                    // loaded form.
                    const TickStatus expected = expectedStatus(truth.boxes[b], defined.cancelling);
                    const TickStatus got = read.boxes[b].mark.status;
                    ++tally.boxes;
                    // Adds 1 or 0. expectedStatus never returns Unsure or NotJudged, so a box read
                    // as either counts as not right.
                    tally.right += got == expected;
                    right = right && got == expected;
                    tally.unsure += got == TickStatus::Unsure;
                    tally.notJudged += got == TickStatus::NotJudged;
                    // The costly mistake, a mark lost. One read as Unsure or Cancelled is not
                    // counted here.
                    tally.markedReadEmpty += expected == TickStatus::Marked && got == TickStatus::Empty;
                    // Counts the marks that should stand, not the strokes: a tick beside a mark
                    // taken back in a cancelling field makes one, and the choice is not taken for
                    // one with two marks.
                    marks += expected == TickStatus::Marked;
                    if (verbose && got != expected)
                        std::cout << penName(pen) << " page " << number << " " << truth.name << " box " << b << ": "
                                  << markDrawnName(truth.boxes[b]) << " read " << tickStatusName(got) << " (fill "
                                  << read.boxes[b].mark.fill << ")\n";
                }
                ++tally.fields;
                tally.fieldsUncertain += read.uncertain();
                // Right and uncertain can both hold: a choice with two marks, both read as drawn
                // and sent to review, counts in both columns.
                tally.fieldsRight += right;
                // One wrong box makes the whole field wrong. If the reading does not call the
                // field uncertain either, nothing points a reviewer to it.
                tally.fieldsWrongUnflagged += !right && !read.uncertain();
                if (truth.choice && !truth.selectMany && marks >= 2) {
                    ++tally.twoMarkChoices;
                    tally.twoMarkChoicesReviewed += read.uncertain();
                }
            }
        }
        row(penName(pen), tally);
        all += tally;
    }
    row("all pens", all);
    // 0.03 s over 6000 boxes prints as 30.0 ms and 5 us a box. The max with 1 avoids dividing by
    // zero when no page was read.
    std::cout << all.notJudged << " boxes not judged; marks read in " << std::setprecision(1) << 1000 * all.tickSeconds << " ms in all ("
              << std::setprecision(0) << 1e6 * all.tickSeconds / std::max(all.boxes, 1) << " us a box), characters in "
              << std::setprecision(1) << 1000 * all.characterSeconds << " ms (" << std::setprecision(0)
              << 1e6 * all.characterSeconds / std::max(all.characterBoxes, 1) << " us a box)\n";
    // Success means the report was printed: neither misread marks nor pages passed over change the
    // exit code.
    return 0;
}
