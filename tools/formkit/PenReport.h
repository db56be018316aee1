#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

#include "KitReading.h"

namespace quillon::formkit {

// A form read pen by pen, as the template and learning reports read it.
struct PenReport {
    std::string name;
    const FormLayout* layout;
    const RowArray* blank;  // the form as printed
    const KitReader* reader;
    // Each page scanned again through a feeder that stretches it 2.5 % one way (across on odd
    // pages, down on even ones), and read both ways.
    bool alsoStretched = false;
};

// Fills `pages` pages a pen of the form in the black ball-point and every kit pen, feeds them to
// the scanner as a feeder holds a page, reads each with the adaptive extraction from a file in
// `workDir`, and prints a line a pen and one for all on `out`; with `verbose`, every empty box
// saved and every written box missed by name. The tally over all pens (unstretched).
BoxTally readEveryPen(const PenReport& form, const HandwritingSources& sources, int pages, unsigned seed,
                      const std::filesystem::path& workDir, bool verbose, std::ostream& out);

// `form` read in every pen, then form 0420 alike in the same run, both with the convolutional
// models of `data`/models and the handwriting of `data`.
void readBesideTheKit(const PenReport& form, const std::filesystem::path& data, int pages, unsigned seed,
                      const std::filesystem::path& workDir, bool verbose, std::ostream& out);

}  // namespace quillon::formkit
