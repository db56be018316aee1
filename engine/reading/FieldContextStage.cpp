/*
 * Rereads each field as a whole, letting its pattern, word list and neighbouring boxes settle
 * characters. For every usable field it collects the boxes, may ask the letter and numeral models
 * about doubtful ones, and passes all of it to the context chooser. Boxes are changed in place
 * through pointers, and the vectors handed along are matched to them by index.
 */
#include "reading/FieldContextStage.h"

#include "recognition/ConvolutionInput.h"
#include "recognition/ConvolutionalModel.h"
#include "recognition/Recognition.h"

namespace quillon {

namespace {

// The alphanumeric model below this confidence is checked by the letter and numeral models.
constexpr float kConsultBelow = 0.5f;

// The letter and numeral models on the boxes the alphanumeric model is less than sure of, as one
// batch each. A model that fails leaves the boxes to the alphanumeric model alone.
std::vector<ConsultedBox> consult(const std::vector<BoxReading*>& boxes, const FormNetworks& networks, Script script) {
    // One slot per box, left empty for boxes that are not asked about, so callers can index it
    // like boxes.
    std::vector<ConsultedBox> consulted(boxes.size());
    std::vector<ConvolutionInput> inputs;
    std::vector<std::size_t> asked;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const BoxReading& box = *boxes[i];
        // A confidence of exactly 0.5 is not consulted.
        if (!box.reading || !box.picture || box.reading->confidence >= kConsultBelow) continue;
        Notices notices;  // the alphanumeric model's reading has reported them
        if (auto input = convolutionInput(box.picture->rows(), box.picture->width(), box.picture->height(), notices)) {
            inputs.push_back(std::move(*input));
            // Maps batch positions back to boxes: if only boxes 1 and 4 are doubtful, asked is {1,
            // 4} and result 1 belongs to box 4.
            asked.push_back(i);
        }
    }
    if (inputs.empty()) return consulted;
    for (const FieldKind kind : {FieldKind::Letters, FieldKind::Numerals}) {
        const ConvolutionalModel* model = networks.model(script, kind);
        if (!model) continue;
        std::vector<std::optional<Classification>> results;
        try {
            results = model->classify(inputs);
        } catch (const ModelFailure&) {
            continue;
        }
        for (std::size_t k = 0; k < asked.size() && k < results.size(); ++k)
            if (results[k])
                (kind == FieldKind::Letters ? consulted[asked[k]].letters : consulted[asked[k]].digits) = results[k]->probabilities;
    }
    return consulted;
}

}  // namespace

// rows must have an entry for every box, while consulted may be empty when no other models were
// asked.
void readFieldInContext(const std::vector<BoxReading*>& boxes, const std::vector<int>& rows, const FieldContext& context,
                        const std::vector<ConsultedBox>& consulted) {
    std::vector<ContextBox> seen;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const BoxReading& box = *boxes[i];
        const bool written = box.status == BoxStatus::Written;
        // Unread boxes still take a place, with no probabilities, so that choices keep the
        // numbering of boxes.
        seen.push_back({rows[i], written, written && box.reading ? box.probabilities : std::vector<float>{}, {}, {}});
        if (i < consulted.size() && written && box.reading) {
            seen.back().letters = consulted[i].letters;
            seen.back().digits = consulted[i].digits;
        }
    }
    const std::vector<ContextChoice> choices = chooseFieldText(seen, context);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (choices[i].context == ContextKind::None) continue;
        CharacterReading& character = *boxes[i]->reading;
        // The model's own character and confidence must be saved before the lines below replace
        // them. Boxes whose choice has no context keep their reading untouched.
        character.recognized = character.character;
        character.recognizedConfidence = character.confidence;
        character.character = classLabel(context.kind, choices[i].index);
        character.confidence = choices[i].confidence;
        character.context = contextName(choices[i].context);
    }
}

void readFieldsInContext(PageReading& reading, const FormNetworks& networks, const FieldRules& rules) {
    for (const std::string& name : reading.boxFields()) {
        const FormNetworks::Field* field = networks.find(name);
        if (!field || !field->usable()) continue;
        // These pointers stay valid because nothing here adds or removes page boxes.
        std::vector<BoxReading*> boxes;
        for (BoxReading& box : reading.boxes)
            if (box.field == name) boxes.push_back(&box);
        FieldContext context;
        context.kind = field->kind;
        // The lambda holds a pointer to the rule, so the context must not outlive rules. Without a
        // compiled rule matchesPattern stays unset.
        if (const FieldRule* rule = rules.find(name); rule && rule->compiled)
            context.matchesPattern = [rule](const std::string& text) { return rule->matchesPattern(text); };
        context.words = rules.wordList(name);
        context.holdsCodes = rules.holdsCodes(name);
        // Only a field read by an alphanumeric model is consulted on; letter and numeral fields
        // already have a narrower model.
        const bool consulting = field->kind == FieldKind::Alphanumeric && field->model;
        readFieldInContext(boxes, reading.fieldRows(name), context,
                           consulting ? consult(boxes, networks, field->script) : std::vector<ConsultedBox>{});
    }
}

}  // namespace quillon
