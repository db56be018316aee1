#pragma once

#include <nlohmann/json.hpp>

#include "FilledForm.h"
#include "ScanTiff.h"
#include "ScanSimulation.h"

namespace quillon::formkit {

constexpr unsigned kKitSeed = 20261215;
constexpr int kKitPages = 32;
constexpr int kCommittedPages = 5;

// One filled page of the kit as scanned, with what was written on it.
struct KitPage {
    int number = 0;
    std::string fileName;  // filled-01.tif, ...
    train::ScanSettings scan;
    TiffLayoutChoice storage;
    RowArray image{1, 1};
    std::vector<FieldTruth> fields;
    std::string signature;
    float markX = 0, markY = 0;  // where the printed mark corner landed on the scan

    // Tilted pages are for the deskew command: extraction does not straighten a page.
    bool tilted() const { return scan.tiltDegrees > 0.5f || scan.tiltDegrees < -0.5f; }
};

// Page `number` (from 1) of the kit; the same page for the same number and seed, however many
// pages are made.
KitPage makeKitPage(int number, const FormLayout& layout, const RowArray& blank, const HandwritingSources& sources,
                    unsigned seed = kKitSeed);

// The truth file of a page: the characters of every box of every field ("" for an empty box),
// the signature, how the page was scanned and where the mark corner landed.
nlohmann::ordered_json truthOf(const KitPage& page);

// The truth file's text: the JSON with one line a field.
std::string truthText(const nlohmann::ordered_json& truth);

}  // namespace quillon::formkit
