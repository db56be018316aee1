#pragma once

#include <nlohmann/json.hpp>

#include "FilledForm.h"
#include "ScanSimulation.h"
#include "ScanTiff.h"
#include "TickMarking.h"

namespace quillon::formkit {

constexpr unsigned kKitSeed = 20261215;
constexpr int kKitPages = 32;
constexpr int kCommittedPages = 5;
constexpr int kCommittedPenPages = 2;  // of each pen beside the black ball-point

// One filled page of the kit as scanned, with what was written on it.
struct KitPage {
    int number = 0;
    Pen pen = Pen::BlackBallPoint;
    std::string fileName;  // filled-01.tif, ... in the black ball-point; pencil-01.tif, ... in the other pens
    train::ScanSettings scan;
    TiffLayoutChoice storage;
    RowArray image{1, 1};
    RowArray printed{1, 1};  // the page as printed and filled in, before the scanner
    RowArray writing{1, 1};  // the boxes' handwriting alone, on the printed page (not the scan)
    std::vector<FieldTruth> fields;
    std::string signature;
    std::vector<TickTruth> ticks;  // what was drawn in the boxes of its tick and choice fields
    float markX = 0, markY = 0;    // where the printed mark corner landed on the scan

    // Classic extraction does not straighten a page: its figures leave tilted pages out.
    bool tilted() const { return scan.tiltDegrees > 0.5f || scan.tiltDegrees < -0.5f; }
};

// Page `number` (from 1) of the kit in `pen`; the same page for the same number, pen and seed,
// however many pages are made. Every third page of a pen other than the black ball-point, from
// the second, is tilted by half a degree to two.
// How a page is fed to the scanner: as the kit's pages were (some visibly crooked), or as a
// feeder holds it (shift, scale 0.96 to 1 and tilt up to 0.6 degrees).
enum class Feeding { Kit, Feeder };

// The tick and choice fields of `ticksOf`, when given, are marked too, after the characters are written.
KitPage makeKitPage(int number, const FormLayout& layout, const RowArray& blank, const HandwritingSources& sources,
                    unsigned seed = kKitSeed, Pen pen = Pen::BlackBallPoint, Feeding feeding = Feeding::Kit,
                    const FormTemplate* ticksOf = nullptr, Content content = Content::People);

// The same page, the same writing, scanned again through a feeder that stretches it by `stretchX`
// and `stretchY` (one of them 1.025, say) on top of how it was fed: new noise, the same place
// and tilt.
KitPage stretchedScan(const KitPage& page, const FormLayout& layout, float stretchX, float stretchY);

// A blank form fed to the scanner as a feeder holds a page, for learning the form from: the
// `number`th such scan of it.
struct ScannedBlank {
    train::ScanSettings scan;
    RowArray image{1, 1};
};
ScannedBlank scanBlankForm(int number, const RowArray& blank, unsigned seed = kKitSeed);

// The truth file of a page: the characters of every box of every field ("" for an empty box),
// the signature, the mark drawn in each tick box, how the page was scanned and where the mark corner landed.
nlohmann::ordered_json truthOf(const KitPage& page);

// The truth file's text: the JSON with one line a field.
std::string truthText(const nlohmann::ordered_json& truth);

}  // namespace quillon::formkit
