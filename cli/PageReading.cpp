/*
 * Reads one page by driving a view without a display through load, optional deskew, mark search
 * and extraction. Extraction leaves field images on disk and a list of cuts in the view; each
 * network's field then picks its own cuts from that list, reads the images back and classifies
 * them. View, platform and counts are local to the call, while the networks come from the caller.
 */
#include "PageReading.h"

#include "image/Tiff.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon::cli {

std::string FieldReading::text() const {
    std::string text;
    for (const CharacterReading& c : characters) text += c.character;
    return text;
}

namespace {

// Recognises the field images the run saved for `field`, in the order they were saved.
void recognizeField(const CQuillonView& view, const FormNetworks::Field& field, float minConfidence,
                    FieldReading& reading, HeadlessPlatform& platform) {
    Tiff reader(platform);
    for (const FieldCut& cut : view.fieldCuts()) {
        // Line regions are not recognised, and a cut without an image path adds no character, so
        // the text can be shorter than the field has boxes.
        if (cut.lineRegion || cut.field != field.name || !cut.image) continue;
        reader.SetInputName(*cut.image);
        std::optional<Classification> result;
        if (reader.Read()) {
            const SharedRows rows = reader.GetRows();
            result = field.recognizer->recognize(rows->rows(), rows->width(), rows->height(), platform);
        }
        CharacterReading character;
        if (result) {
            character.character = classLabel(field.kind, result->index);
            character.confidence = result->confidence;
        } else {
            character.character = "?";  // the messages say why
        }
        // The second test matters when minConfidence is 0: a failed read keeps confidence 0, and 0
        // < 0 is false, yet its "?" must still be flagged.
        character.lowConfidence = character.confidence < minConfidence || !result;
        reading.characters.push_back(character);
    }
}

}  // namespace

PageReading readFormPage(const std::string& page, const ReadSettings& settings, const FormNetworks& networks,
                         const std::filesystem::path& imageDir) {
    PageReading reading;
    reading.file = page;
    HeadlessPlatform platform;
    CQuillonView view(platform, settings.dataDir);
    view.m_fieldImageDir = imageDir;
    std::vector<std::int32_t> counts;
    view.m_fieldImageCounts = &counts;

    if (!view.loadPage(page)) {
        reading.messages = platform.messages();
        reading.error = view.m_tiff.lastProblem();
        return reading;
    }
    if (settings.deskew) view.OnDeskew();
    // The mark the boxes are mapped with; a line region later in the run may change the threshold
    // and with it what a later search finds.
    view.locateMark();
    reading.markX = view.m_markX, reading.markY = view.m_markY, reading.armH = view.m_armH, reading.armV = view.m_armV;
    view.OnExtractData();
    reading.formType = view.m_formType;
    // Having no cuts is an error only if a message explains it; otherwise the fields are returned
    // without characters.
    if (view.fieldCuts().empty() && !platform.messages().empty()) {
        reading.messages = platform.messages();
        reading.error = "Extract Data read nothing from this page: " + reading.messages.front();
        return reading;
    }

    for (const FormNetworks::Field& field : networks.fields()) {
        FieldReading fieldReading;
        fieldReading.name = field.name;
        if (!field.recognizer) {
            // The first such problem is kept as the page's error, but the loop goes on, and the
            // field is still listed, without characters.
            if (!reading.error) reading.error = "The field " + field.name + " cannot be recognised: " + field.problem;
        } else {
            recognizeField(view, field, settings.minConfidence, fieldReading, platform);
        }
        reading.fields.push_back(std::move(fieldReading));
    }
    reading.messages = platform.messages();
    return reading;
}

}  // namespace quillon::cli
