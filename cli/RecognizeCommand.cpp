/*
 * Reads all images into one page of boxes, recognises them together, then prints a line for each
 * box that got a reading. The network is loaded first, so an unusable one ends the run before an
 * image is opened. Later failures only change the exit status, and the remaining images still go
 * through.
 */
#include "RecognizeCommand.h"

#include <ostream>

#include "ExitStatus.h"
#include "image/Tiff.h"
#include "reading/ConfidenceStage.h"
#include "reading/FieldContextStage.h"
#include "reading/PageReader.h"
#include "recognition/Recognition.h"
#include "records/RecordedBox.h"

namespace quillon::cli {

int runRecognize(const std::vector<std::string>& images, Script script, FieldKind kind, const std::filesystem::path& networks,
                 RecognizerChoice recognizer, bool context, std::ostream& out, std::ostream& errors) {
    FormNetworks reader;
    const FormNetworks::Field& field = reader.addField("images", kind, script, networks, recognizer);
    if (!field.usable()) {
        errors << "quillon recognize: "
               << (field.convolutional ? field.problem : "no network " + networkName(script, kind) + " in " + networks.string()) << "\n";
        return kUsageError;
    }
    // Every image as the one field of a page: a model reads them as one batch.
    PageReading page;
    // Only ever moves from kAllRead to kSomePageFailed, so one failure is remembered whatever
    // follows it.
    int status = kAllRead;
    Tiff tiff;
    for (const std::string& image : images) {
        tiff.SetInputName(image);
        if (!tiff.Read()) {
            errors << "quillon recognize: " << image << ": " << tiff.lastProblem() << "\n";
            status = kSomePageFailed;
            continue;
        }
        // The reference holds only until the next emplace_back may move the boxes, so it stays
        // inside this pass.
        BoxReading& box = page.boxes.emplace_back();
        box.field = "images";
        box.status = BoxStatus::Written;
        box.image = image;
        box.picture = tiff.GetRows();
    }
    recognizeBoxes(page, reader);
    if (context) {
        // The pointers lead into page.boxes, which must not grow from here on.
        std::vector<BoxReading*> boxes;
        for (BoxReading& box : page.boxes) boxes.push_back(&box);
        FieldContext field;
        field.kind = kind;
        readFieldInContext(boxes, std::vector<int>(boxes.size(), 0), field);
    }
    calibrateConfidence(page, reader);  // as quillon read records them
    for (const Problem& problem : page.problems) errors << problem.diagnostic << "message: " << problem.message << "\n";
    for (const BoxReading& box : page.boxes) {
        if (!box.reading) {
            errors << "quillon recognize: " << box.image << ": no character found\n";
            status = kSomePageFailed;
            continue;
        }
        const CharacterReading& reading = *box.reading;
        // Without a runner-up its column is empty and its confidence 0, so a line keeps five
        // columns.
        out << box.image << "\t" << reading.character << "\t" << recordRounded(reading.confidence) << "\t" << reading.runnerUp << "\t"
            << (reading.runnerUp.empty() ? 0.0 : recordRounded(reading.runnerUpConfidence)) << "\n";
    }
    return afterFlushing(out, errors, "recognize", status);
}

}  // namespace quillon::cli
