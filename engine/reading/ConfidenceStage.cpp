/*
 * Gathers, for each box read by a model, that model's confidence and the opinions of other
 * networks, then turns this evidence into a calibrated confidence. Wavelet networks are asked box
 * by box, whereas sibling models are asked once per model after the inputs of all fields have been
 * collected. Evidence stays parallel to the page's boxes throughout, which is how results find
 * their way back.
 */
#include "reading/ConfidenceStage.h"

#include <map>

#include "context/FieldContext.h"
#include "recognition/ConvolutionInput.h"

namespace quillon {

namespace {

// The sibling that checks a box's character: beside an alphanumeric model, the letter or the
// numeral model by what the character is; else the alphanumeric model.
const std::pair<FieldKind, const ConvolutionalModel*>* siblingFor(const FormNetworks::Field& field, const std::string& character) {
    // Classed by the character read, so in an alphanumeric field "7" goes to the numeral model and
    // "K" to the letter model.
    const bool digit = character.size() == 1 && classOfCharacter(FieldKind::Numerals, character[0]) >= 0;
    const FieldKind wanted = field.kind != FieldKind::Alphanumeric ? FieldKind::Alphanumeric
                             : digit                               ? FieldKind::Numerals
                                                                   : FieldKind::Letters;
    for (const auto& sibling : field.siblings)
        if (sibling.first == wanted) return &sibling;
    return nullptr;
}

// What the sibling of `kind` reads among the characters of `fieldKind`: an alphanumeric model's
// probabilities kept to the field's letters or digits and made to sum to 1.
ReadingEvidence::Opinion siblingOpinion(const std::vector<float>& p, FieldKind kind, FieldKind fieldKind, const std::string& character) {
    int from = 0, to = static_cast<int>(p.size());
    // Classes 0 to 9 are the digits and the rest letters, so a numeral field lowers the end to 10
    // and any other field raises the start to 10. The other kinds of sibling use their whole
    // range.
    if (kind == FieldKind::Alphanumeric) (fieldKind == FieldKind::Numerals ? to : from) = 10;
    int best = from;
    double sum = 0;
    for (int c = from; c < to; ++c) {
        sum += p[static_cast<std::size_t>(c)];
        if (p[static_cast<std::size_t>(c)] > p[static_cast<std::size_t>(best)]) best = c;
    }
    // Dividing by the kept sum makes up for the excluded classes: a best letter at 0.3 where all
    // letters total 0.4 gives 0.75. A zero sum gives confidence 0 instead of a division by zero.
    const float confidence = sum > 0 ? static_cast<float>(p[static_cast<std::size_t>(best)] / sum) : 0.0f;
    return {classLabel(kind, best) == character, confidence};
}

}  // namespace

std::vector<std::optional<ReadingEvidence>> readingEvidence(const PageReading& reading, const FormNetworks& networks) {
    std::vector<std::optional<ReadingEvidence>> evidence(reading.boxes.size());
    struct Batch {
        FieldKind kind;
        std::vector<ConvolutionInput> inputs;
        std::vector<std::size_t> boxes;
    };
    // Keyed by model, so fields that share a sibling share a batch. Within a batch, inputs and
    // boxes grow together: result k belongs to box boxes[k].
    std::map<const ConvolutionalModel*, Batch> batches;
    for (std::size_t i = 0; i < reading.boxes.size(); ++i) {
        const BoxReading& box = reading.boxes[i];
        const FormNetworks::Field* field = networks.find(box.field);
        if (!field || !field->model || box.status != BoxStatus::Written || !box.reading) continue;
        // The base evidence stands even if the box has no picture or the other networks give no
        // answer; their opinions then stay empty.
        evidence[i] = ReadingEvidence{box.reading->confidence, box.reading->runnerUpConfidence, std::nullopt, std::nullopt};
        if (!box.picture) continue;
        Notices notices;  // the model's reading has told of a thin image already
        if (field->secondOpinion)
            if (const std::optional<Classification> second =
                    field->secondOpinion->recognize(box.picture->rows(), box.picture->width(), box.picture->height(), notices))
                evidence[i]->wavelet =
                    ReadingEvidence::Opinion{classLabel(field->kind, second->index) == box.reading->character, second->confidence};
        if (const auto* sibling = siblingFor(*field, box.reading->character))
            if (std::optional<ConvolutionInput> input =
                    convolutionInput(box.picture->rows(), box.picture->width(), box.picture->height(), notices)) {
                // try_emplace creates the batch at the model's first box and leaves an existing
                // one alone at later boxes.
                Batch& batch = batches.try_emplace(sibling->second, Batch{sibling->first, {}, {}}).first->second;
                batch.inputs.push_back(*input);
                batch.boxes.push_back(i);
            }
    }
    for (const auto& [model, batch] : batches) {
        std::vector<std::optional<Classification>> results;
        try {
            results = model->classify(batch.inputs);
        } catch (const ModelFailure&) {
            // Only this batch loses its sibling opinions; the other models are still asked.
            continue;  // the model's confidence stands alone
        }
        for (std::size_t k = 0; k < batch.boxes.size() && k < results.size(); ++k) {
            if (!results[k]) continue;
            const BoxReading& box = reading.boxes[batch.boxes[k]];
            // Both dereferences hold because a box enters a batch only after its field was found
            // and its evidence set. The field's kind is looked up per box, as one batch can mix
            // fields.
            evidence[batch.boxes[k]]->sibling =
                siblingOpinion(results[k]->probabilities, batch.kind, networks.find(box.field)->kind, box.reading->character);
        }
    }
    return evidence;
}

// Overwrites the confidence that the evidence is drawn from, so a second call would calibrate an
// already calibrated value.
void calibrateConfidence(PageReading& reading, const FormNetworks& networks, const Calibration& calibration) {
    const std::vector<std::optional<ReadingEvidence>> evidence = readingEvidence(reading, networks);
    for (std::size_t i = 0; i < reading.boxes.size(); ++i)
        if (evidence[i]) reading.boxes[i].reading->confidence = calibratedConfidence(*evidence[i], calibration);
}

}  // namespace quillon
