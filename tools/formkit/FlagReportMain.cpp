// How well the review flags point at the errors: kit pages no test saw, in every pen, read as
// quillon read reads them (adaptive extraction, convolutional models, each field's text chosen in
// context with the kit's rules), and at each confidence level the share of characters flagged
// beside the share of misread characters and wrong fields among them. A box counts as flagged as
// the verification window shades it: read below the level, unreadable, or in a field that breaks
// its rule. --fit reads the pages with the models' own confidences and fits the calibration that
// turns them into the probability of being right; --dump writes every written box's reading
// beside what was written.
#include <CLI/CLI.hpp>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>

#include "FormPrinter.h"
#include "KitPages.h"
#include "PhotoSimulation.h"
#include "reading/PageReader.h"

using namespace quillon;
using namespace quillon::formkit;

namespace {

// Neither the kit's nor the tests' seed.
constexpr unsigned kReportSeed = 20270103;

// One box of a field as written and as read. A blank or unreadable box keeps confidence 0, and
// --fit later replaces the confidence of a box that has evidence.
struct BoxSeen {
    std::string truth, read;  // "" for empty; read "?" for a written box not recognised
    float confidence = 0.0f;
    // The rule is judged on the whole field, so each box of a field carries the same value.
    bool inBrokenField = false;
    std::optional<ReadingEvidence> evidence;  // read with a model
};

using Terms = std::array<double, kCalibrationTerms>;

// The weights under which the log-odds of each sample being right is the weighted sum of its
// terms, most probably (logistic regression by Newton's steps, a little ridge to keep them finite).
Terms fitLogistic(const std::vector<std::pair<Terms, bool>>& samples) {
    constexpr std::size_t n = kCalibrationTerms;
    // All weights start at zero, so in the first step every sample has p = 0.5.
    Terms w{};
    // A fixed 25 steps with no test for convergence; each solves (Hessian + ridge) * step =
    // gradient and adds the step to w.
    for (int step = 0; step < 25; ++step) {
        std::array<std::array<double, n + 1>, n> system{};  // the Hessian, the gradient beside it
        // The ridge grows with the sample count, so its pull per sample stays the same: 2000
        // samples put 2 on the diagonal. With no samples the whole system is zero, every pivot is
        // skipped and the weights stay zero.
        for (std::size_t i = 0; i < n; ++i) system[i][i] = 1e-3 * static_cast<double>(samples.size());
        for (const auto& [x, right] : samples) {
            double z = 0;
            for (std::size_t i = 0; i < n; ++i) z += w[i] * x[i];
            // The clamp keeps exp finite and p strictly between 0 and 1, however large the weights
            // grow.
            const double p = 1.0 / (1.0 + std::exp(-std::clamp(z, -30.0, 30.0)));
            for (std::size_t i = 0; i < n; ++i) {
                // A sample pulls by how far p is from its outcome. In the first step a right
                // sample with a term of 1 adds 0.5 to that term's gradient and 0.25 to its
                // diagonal entry.
                system[i][n] += (static_cast<double>(right) - p) * x[i];
                for (std::size_t j = 0; j < n; ++j) system[i][j] += p * (1 - p) * x[i] * x[j];
            }
        }
        // The ridge's own gradient, with the same factor as on the diagonal above; the two must
        // change together, or the steps settle on other weights.
        for (std::size_t i = 0; i < n; ++i) system[i][n] -= 1e-3 * static_cast<double>(samples.size()) * w[i];
        // Gaussian elimination with partial pivoting.
        for (std::size_t c = 0; c < n; ++c) {
            std::size_t pivot = c;
            for (std::size_t r = c + 1; r < n; ++r)
                if (std::abs(system[r][c]) > std::abs(system[pivot][c])) pivot = r;
            // Swaps whole rows, the gradient column included, so each equation stays intact.
            std::swap(system[c], system[pivot]);
            // A column with no usable pivot is passed over; the same threshold below leaves its
            // weight as it was instead of dividing by almost zero.
            if (std::abs(system[c][c]) < 1e-12) continue;
            // Clears the column above the pivot as well as below it, which leaves a diagonal
            // system and needs no back substitution.
            for (std::size_t r = 0; r < n; ++r) {
                if (r == c) continue;
                const double f = system[r][c] / system[c][c];
                for (std::size_t k = c; k <= n; ++k) system[r][k] -= f * system[c][k];
            }
        }
        for (std::size_t i = 0; i < n; ++i)
            if (std::abs(system[i][i]) > 1e-12) w[i] += system[i][n] / system[i][i];
    }
    return w;
}

std::string listed(const Terms& w) {
    std::ostringstream out;
    out << std::setprecision(4) << "{";
    for (std::size_t i = 0; i < w.size(); ++i) out << (i ? ", " : "") << w[i];
    return out.str() + "}";
}

// A field's compared boxes; one box that differs from the truth makes the field wrong, be it
// misread, missed, or read where nothing was written.
struct FieldSeen {
    std::vector<BoxSeen> boxes;
    bool wrong = false;
};

// An empty whole gives 0 rather than a division by zero; percent(3, 12) is 25.
double percent(long part, long whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; }

}  // namespace

// Reads every page first and keeps the outcome in `fields`; the fit and the table then work from
// that alone, so no page is read twice.
int main(int argc, char** argv) {
    CLI::App app{"Review flags against the errors they should find, by confidence level"};
    std::string data = "data", work = "build/flag-report", dump, formDir;
    int pages = 8;
    unsigned seed = kReportSeed;
    bool codes = false, both = false, fit = false, uncalibrated = false, photos = false;
    app.add_option("--data", data, "Folder with form-0420/ and handwriting/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the page being read");
    app.add_option("--form", formDir,
                   "The data directory the pages are read with (default: DATA/form-0420); one whose models never saw the kit's "
                   "handwriting fonts reads them as unseen writing")
        ->check(CLI::ExistingDirectory);
    app.add_option("--pages", pages, "Pages of each pen");
    app.add_option("--seed", seed, "Seed of the pages");
    app.add_flag("--codes", codes, "Fill the pages with codes of letters and digits rather than names and addresses");
    app.add_flag("--both", both, "Fill every other page with codes");
    app.add_flag("--photos", photos, "Photograph each page with a phone (PhotoSimulation.h) rather than scan it");
    app.add_flag("--uncalibrated", uncalibrated, "Flag by the models' own confidences, as read before calibration");
    app.add_flag("--fit", fit, "Read with the models' own confidences, fit the calibration and print its weights");
    app.add_option("--dump", dump, "Write every written box's reading, tab-separated, to this file");
    CLI11_PARSE(app, argc, argv);

    const FormLayout layout = form0420();
    const RowArray blank = printBlankForm(layout);
    const HandwritingSources sources = shippedHandwriting(data);
    const FormDefinition form =
        FormDefinition::load(formDir.empty() ? std::filesystem::path(data) / "form-0420" : std::filesystem::path(formDir),
                             {RecognizerChoice::Convolutional, {}, true});
    ReadOptions options;
    // The options hold only a pointer, so `form` must outlive every readPage call.
    options.form = &form;
    options.extraction = ExtractionMode::Adaptive;
    options.recognize = true;
    options.context = true;
    // A fit needs the raw confidences as its input; calibrated ones would be calibrated twice.
    options.calibrate = !fit && !uncalibrated;
    std::filesystem::create_directories(work);
    std::ofstream out;
    if (!dump.empty()) {
        out.open(dump);
        // The column names follow the order in which the rows are streamed below: thirteen from
        // the reading, then two for each of the two opinions.
        out << "pen\tpage\tfield\tbox\ttruth\tread\tconfidence\trunnerUp\trunnerUpConfidence\tcontext\trecognized\trecognizedConfidence\tbr"
               "okenRule"
               "\twaveletAgrees\twaveletConfidence\tsiblingAgrees\tsiblingConfidence\n";
    }

    std::vector<FieldSeen> fields;
    for (const Pen pen : kEveryPen)
        for (int number = 1; number <= pages; ++number) {
            // With --both the even pages hold codes, so 8 pages a pen give 4 of each kind; --codes
            // takes precedence and fills them all.
            const KitPage page = makeKitPage(number, layout, blank, sources, seed, pen, Feeding::Kit, nullptr,
                                             codes || (both && number % 2 == 0) ? Content::Codes : Content::People);
            // Each page overwrites the one before under the same name, so two runs at once need
            // different work folders.
            const std::filesystem::path file = std::filesystem::path(work) / (photos ? "page.jpg" : "page.tif");
            if (photos) {
                // The seed depends only on the run's seed, the page and the pen, so a page's
                // photograph doesn't change with --pages. The pens number 0 to 4, below the factor
                // 31, so no two pages of a run share a seed: page 2 in pencil adds 62 + 4 = 66.
                std::mt19937 random(seed + static_cast<unsigned>(number) * 31u + static_cast<unsigned>(pen));
                writeBytes(file, phoneJpeg(photographPage(page.printed, drawPhotoSettings(random), random), 85, 1));
            } else {
                writeScanTiff(file, page.image, page.storage);
            }
            const PageReading reading = readPage(file.string(), options);
            // A page that can't be read is reported and left out of every count, as well as of the
            // fit.
            if (reading.error()) {
                std::cout << penName(pen) << " page " << number << ": not read: " << reading.error()->message << "\n";
                continue;
            }
            // What the calibration weighs, asked again only where it is fitted or written out.
            const std::vector<std::optional<ReadingEvidence>> evidence =
                fit || out.is_open() ? readingEvidence(reading, form.networks())
                                     : std::vector<std::optional<ReadingEvidence>>(reading.boxes.size());
            for (const FieldTruth& truth : page.fields) {
                FieldSeen seen;
                int written = 0;
                for (const BoxReading& box : reading.boxes) written += box.field == truth.name && box.status == BoxStatus::Written;
                // The rule sees the text as read, not the truth, so a misreading that still
                // satisfies the rule doesn't mark the field.
                const bool broken = form.rules().check(truth.name, reading.fieldText(truth.name), written).has_value();
                for (std::size_t n = 0; n < reading.boxes.size(); ++n) {
                    const BoxReading& box = reading.boxes[n];
                    // Passes over other fields' boxes and boxes beyond the recorded truth, for
                    // which there is nothing to compare.
                    if (box.field != truth.name || static_cast<std::size_t>(box.index) >= truth.characters.size()) continue;
                    BoxSeen b{truth.characters[static_cast<std::size_t>(box.index)], "", 0.0f, broken, std::nullopt};
                    // Three outcomes: "" for a box not taken as written, "?" for one written but
                    // without a reading, otherwise the character chosen.
                    if (box.status == BoxStatus::Written) b.read = box.reading ? box.reading->character : "?";
                    if (box.reading) b.confidence = box.reading->confidence;
                    seen.wrong = seen.wrong || b.read != b.truth;
                    // `evidence` is indexed like reading.boxes, which is why the loop runs over
                    // all boxes and skips, rather than over a field's own.
                    b.evidence = evidence[n];
                    if (out.is_open() && box.status == BoxStatus::Written) {
                        // A written box without a reading falls back to a default one, so its row
                        // still has every column.
                        const CharacterReading r = box.reading.value_or(CharacterReading{});
                        out << penName(pen) << "\t" << number << "\t" << truth.name << "\t" << box.index << "\t" << b.truth << "\t"
                            << b.read << "\t" << r.confidence << "\t" << r.runnerUp << "\t" << r.runnerUpConfidence << "\t" << r.context
                            << "\t" << r.recognized << "\t" << r.recognizedConfidence << "\t" << broken;
                        // A missing opinion writes an empty cell and a 0, which keeps the columns
                        // after it in place.
                        const auto opinion = [&](const std::optional<ReadingEvidence::Opinion>& o) {
                            out << "\t" << (o ? std::to_string(o->agrees) : "") << "\t" << (o ? o->confidence : 0.0f);
                        };
                        opinion(b.evidence ? b.evidence->wavelet : std::nullopt);
                        opinion(b.evidence ? b.evidence->sibling : std::nullopt);
                        out << "\n";
                    }
                    // `b` is moved from here, so the dump above has to come first.
                    seen.boxes.push_back(std::move(b));
                }
                fields.push_back(std::move(seen));
            }
        }
    // Removing a file that was never written, as with no pages, is not an error.
    std::filesystem::remove(std::filesystem::path(work) / (photos ? "page.jpg" : "page.tif"));

    if (fit) {
        // Two sets of weights are fitted: one on characters with both opinions, one on every
        // character with evidence, its opinions taken away. A character with both opinions
        // therefore counts in both.
        std::vector<std::pair<Terms, bool>> withOpinions, alone;
        for (const FieldSeen& field : fields)
            for (const BoxSeen& box : field.boxes) {
                if (!box.evidence) continue;
                if (box.evidence->bothOpinions()) withOpinions.emplace_back(calibrationTerms(*box.evidence), box.read == box.truth);
                // Works on a copy, because the box's full evidence is needed again when its
                // confidence is recomputed.
                ReadingEvidence without = *box.evidence;
                without.wavelet.reset();
                without.sibling.reset();
                alone.emplace_back(calibrationTerms(without), box.read == box.truth);
            }
        Calibration fitted{fitLogistic(withOpinions), fitLogistic(alone)};
        std::cout << "Fitted on " << withOpinions.size() << " characters with both opinions, " << alone.size() << " in all:\n"
                  << "    static const Calibration calibration{" << listed(fitted.withOpinions) << ", " << listed(fitted.alone) << "};\n"
                  << "The flags below are those of the fitted calibration on the pages it was fitted on.\n\n";
        // Overwrites the confidences before the table below is counted, so its levels apply to the
        // fitted ones.
        for (FieldSeen& field : fields)
            for (BoxSeen& box : field.boxes)
                if (box.evidence) box.confidence = calibratedConfidence(*box.evidence, fitted);
    }

    long characters = 0, wrong = 0, wrongFields = 0;
    for (const FieldSeen& field : fields) {
        wrongFields += field.wrong;
        for (const BoxSeen& box : field.boxes) {
            // A box counts if something was written or read in it; one blank on both sides
            // doesn't. A stray mark read as "I" in an empty box thus counts as a character, and as
            // a wrong one.
            characters += !box.truth.empty() || !box.read.empty();
            wrong += box.truth != box.read;
        }
    }
    std::cout
        << pages << " pages a pen, seed " << seed
        << (both    ? ", names and addresses, and codes"
            : codes ? ", codes"
                    : ", names and addresses")
        << (photos ? ", photographed" : "") << ": " << characters << " characters, " << wrong << " read wrong; " << fields.size()
        << " fields, " << wrongFields << " wrong\n\n"
        << "| level | characters flagged | misread characters flagged | wrong fields flagged | fields flagged |\n|---|---|---|---|---|\n";
    // A confidence must be below the level to be flagged, so the flagged share can only grow from
    // row to row.
    for (const double level : {0.5, 0.8, 0.9, 0.95, 0.98, 0.99, 0.995}) {
        long flagged = 0, wrongFlagged = 0, fieldsFlagged = 0, wrongFieldsFlagged = 0;
        for (const FieldSeen& field : fields) {
            bool any = false;
            for (const BoxSeen& box : field.boxes) {
                // A "7" read at 0.93 is flagged at 0.95 but not at 0.9, unless its field breaks a
                // rule. A box read as empty is never flagged, so a character missed altogether
                // counts among the wrong ones but not among the flagged ones at any level.
                const bool isFlagged = !box.read.empty() && (box.read == "?" || box.confidence < level || box.inBrokenField);
                flagged += isFlagged;
                wrongFlagged += isFlagged && box.truth != box.read;
                any = any || isFlagged;
            }
            fieldsFlagged += any;
            // Any flagged box in a wrong field is enough, even if the misread box itself isn't
            // flagged.
            wrongFieldsFlagged += any && field.wrong;
        }
        std::cout << "| " << level << " | " << std::fixed << std::setprecision(1) << percent(flagged, characters) << " % | " << wrongFlagged
                  << " of " << wrong << " (" << percent(wrongFlagged, wrong) << " %) | " << wrongFieldsFlagged << " of " << wrongFields
                  << " | " << percent(fieldsFlagged, static_cast<long>(fields.size())) << " % |\n";
        // Ends the one-decimal format before the next level is printed; otherwise 0.98 would
        // appear as 1.0.
        std::cout.unsetf(std::ios::floatfield);
        std::cout << std::setprecision(6);
    }
    return 0;
}
