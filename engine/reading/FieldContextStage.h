#pragma once

#include "context/FieldContext.h"
#include "form/FieldRules.h"
#include "form/FormNetworks.h"
#include "reading/PageReading.h"

namespace quillon {

// What the letter and numeral models make of a box of an alphanumeric field; empty when not asked.
struct ConsultedBox {
    std::vector<float> letters, digits;
};

// One field's boxes, in order, each in its row of the field, read as a whole in `context`, with
// what other models made of them (by box; none at all when empty).
void readFieldInContext(const std::vector<BoxReading*>& boxes, const std::vector<int>& rows, const FieldContext& context,
                        const std::vector<ConsultedBox>& consulted = {});

// Each box field's text chosen as a whole from its boxes' class probabilities, with its kind, the
// pattern of its rule and its word list (see chooseFieldText). A character that context changes
// keeps the recogniser's own first choice beside it, and says what chose it. In an alphanumeric
// field read with a model, the letter and numeral models (where the form reads a field with them)
// are consulted on each box the alphanumeric model is unsure of.
void readFieldsInContext(PageReading& reading, const FormNetworks& networks, const FieldRules& rules);

}  // namespace quillon
