// Reads kit pages photographed by a phone beside the same pages scanned flat, box by box, in every
// pen: each page is filled and scanned as a feeder holds it, then photographed lying on a table
// (perspective, a turn, light falling off, a soft shadow, a hand, blur, JPEG, a third stored on
// their side with an EXIF orientation). Prints written boxes saved, empty boxes saved and
// characters read right for both, how far each found sheet corner lies from where the photo put
// it, and the photos refused.
#include <CLI/CLI.hpp>

#include <cmath>
#include <iomanip>
#include <iostream>

#include "FormPrinter.h"
#include "KitReading.h"
#include "PhotoSimulation.h"

using namespace quillon;
using namespace quillon::formkit;

namespace {

// Not the seed of the kit nor of the tests' photos: pages and photos no test saw.
constexpr unsigned kReportSeed = 20261217;

double percent(int part, int whole) { return whole ? 100.0 * part / whole : 0.0; }

void tallyRow(const std::string& pen, const std::string& how, const BoxTally& t) {
    std::cout << std::left << std::setw(18) << pen << std::setw(8) << how << std::right << std::setw(9) << t.written << std::setw(7)
              << t.saved << " " << std::setw(7) << std::fixed << std::setprecision(2) << percent(t.saved, t.written) << "%" << std::setw(8)
              << t.missed << std::setw(13) << t.savedEmpty << std::setw(8) << t.readRight << " " << std::setw(7)
              << percent(t.readRight, t.written) << "%\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Kit pages photographed by a phone, read beside the same pages scanned flat"};
    std::string data = "data", work = "build/photo-report";
    int pages = 6;
    bool context = true, verbose = false, keepMisread = false;
    app.add_option("--data", data, "Folder with models/, handwriting/ and form-0420/ (default: data)")->check(CLI::ExistingDirectory);
    app.add_option("--work", work, "Folder for the page being read");
    app.add_option("--pages", pages, "Pages of each pen");
    app.add_option("--context", context, "Each field read as a whole, with the kit's rules (default: true)");
    app.add_flag("--verbose", verbose, "Print every photo's settings and every refusal");
    app.add_flag("--keep-misread", keepMisread, "Keep each photo with a written box missed or an empty box saved, in the work folder");
    CLI11_PARSE(app, argc, argv);

    const FormLayout layout = form0420();
    const RowArray blank = printBlankForm(layout);
    const HandwritingSources sources = shippedHandwriting(data);
    KitReader reader(layout, std::filesystem::path(data) / "models", RecognizerChoice::Convolutional);
    if (context) reader.useContext(std::filesystem::path(data) / "form-0420");
    std::filesystem::create_directories(work);

    std::cout << "pen               read    written  saved        missed  saved empty  read right\n";
    std::map<std::string, BoxTally> overall;
    int refused = 0, photos = 0, onTheirSide = 0;
    double cornerSum = 0, worstCorner = 0;
    std::mt19937 random(kReportSeed);
    for (const Pen pen : kEveryPen) {
        std::map<std::string, BoxTally> tallies;
        for (int number = 1; number <= pages; ++number) {
            const KitPage page = makeKitPage(number, layout, blank, sources, kReportSeed, pen, Feeding::Feeder);
            const std::filesystem::path scan = std::filesystem::path(work) / "flat.tif";
            writeScanTiff(scan, page.image, page.storage);
            const BoxTally flat = reader.readKitPage(page, scan, work, ExtractionMode::Adaptive).boxes;
            tallies["flat"] += flat;

            const PhotoSettings settings = drawPhotoSettings(random);
            std::array<float, 8> corners{};
            const RowArray photo = photographPage(page.printed, settings, random, &corners);
            // A third of the photos stored on their side, turned either way.
            const int orientation = photos % 3 == 2 ? (photos % 2 ? 6 : 8) : 1;
            onTheirSide += orientation != 1;
            const std::filesystem::path photoFile = std::filesystem::path(work) / "photo.jpg";
            writeBytes(photoFile, phoneJpeg(photo, 85, orientation));
            ++photos;
            // The photo and its flat scan, kept under the pen's name and the page's number for a look.
            const auto keep = [&] {
                const std::filesystem::path kept = std::filesystem::path(work) / (std::string(penName(pen)) + "-" + std::to_string(number));
                std::filesystem::copy_file(photoFile, kept.string() + ".jpg", std::filesystem::copy_options::overwrite_existing);
                std::filesystem::copy_file(scan, kept.string() + ".tif", std::filesystem::copy_options::overwrite_existing);
            };
            const PageReading extracted = reader.extract(photoFile, work, ExtractionMode::Adaptive);
            if (const Problem* error = extracted.error()) {
                ++refused;
                if (keepMisread) keep();
                std::cout << penName(pen) << " page " << number << ": photo refused: " << error->message << "\n";
                BoxTally lost;  // every written box of a refused photo is missed
                lost.written = lost.missed = flat.written;
                tallies["photo"] += lost;
                continue;
            }
            if (extracted.photo) {
                for (int i = 0; i < 4; ++i) {
                    const double off =
                        std::hypot(extracted.photo->corners[i].x - corners[2 * i], extracted.photo->corners[i].y - corners[2 * i + 1]);
                    cornerSum += off, worstCorner = std::max(worstCorner, off);
                }
            } else {
                std::cout << penName(pen) << " page " << number << ": photo read as a scan\n";
            }
            const ScoredPage scored = reader.scoreKitPage(page, extracted);
            tallies["photo"] += scored.boxes;
            if (keepMisread && (scored.boxes.missed || scored.boxes.savedEmpty || scored.boxes.readRight + 3 < flat.readRight)) keep();
            if (verbose)
                std::cout << penName(pen) << " page " << number << ": turn " << settings.turnDegrees << ", falloff "
                          << settings.lightFalloff << ", shadow " << settings.shadowDepth << ", busy " << settings.busyTable << ", hand "
                          << settings.hand << ", orientation " << orientation << ": saved " << scored.boxes.saved << " of "
                          << scored.boxes.written << ", empty saved " << scored.boxes.savedEmpty << ", right " << scored.boxes.readRight
                          << "\n";
        }
        for (const auto& [how, tally] : tallies) {
            tallyRow(penName(pen), how, tally);
            overall[how] += tally;
        }
    }
    for (const auto& [how, tally] : overall) tallyRow("all pens", how, tally);
    std::cout << photos << " photos (" << onTheirSide << " stored on their side), " << refused
              << " refused; sheet corners from where the photo put them: mean " << std::setprecision(2)
              << (photos - refused ? cornerSum / (4.0 * (photos - refused)) : 0.0) << " px, worst " << worstCorner << " px\n";
    return 0;
}
