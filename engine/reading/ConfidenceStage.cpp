#include "reading/ConfidenceStage.h"

namespace quillon {

std::optional<ReadingEvidence> readingEvidence(const BoxReading& box, const FormNetworks::Field& field) {
    if (box.status != BoxStatus::Written || !box.reading || !field.model) return std::nullopt;
    ReadingEvidence evidence{box.reading->confidence, box.reading->runnerUpConfidence, std::nullopt};
    if (field.secondOpinion && box.picture) {
        Notices notices;  // the model's reading has told of a thin image already
        if (const std::optional<Classification> second =
                field.secondOpinion->recognize(box.picture->rows(), box.picture->width(), box.picture->height(), notices))
            evidence.second = ReadingEvidence::SecondOpinion{classLabel(field.kind, second->index) == box.reading->character, second->confidence};
    }
    return evidence;
}

void calibrateConfidence(PageReading& reading, const FormNetworks& networks, const Calibration& calibration) {
    for (BoxReading& box : reading.boxes) {
        const FormNetworks::Field* field = networks.find(box.field);
        if (!field) continue;
        if (const std::optional<ReadingEvidence> evidence = readingEvidence(box, *field))
            box.reading->confidence = calibratedConfidence(*evidence, calibration);
    }
}

}  // namespace quillon
