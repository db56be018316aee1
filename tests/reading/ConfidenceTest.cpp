// A character's confidence as the probability that it is right: what the calibration makes of a
// model's reading, what it leaves alone, and a field's confidence as the probability of its text.
#include <gtest/gtest.h>

#include "ShippedKit.h"
#include "reading/ConfidenceStage.h"

namespace quillon {
namespace {

TEST(Confidence, OtherRecognisersThatAgreeRaiseItAndOnesThatDisagreeLowerIt) {
    const ReadingEvidence alone{0.9f, 0.05f, std::nullopt, std::nullopt};
    ReadingEvidence agreeing = alone;
    agreeing.wavelet = agreeing.sibling = ReadingEvidence::Opinion{true, 0.9f};
    ReadingEvidence waveletDisagrees = agreeing, siblingDisagrees = agreeing;
    waveletDisagrees.wavelet->agrees = false;
    siblingDisagrees.sibling->agrees = false;
    EXPECT_GT(calibratedConfidence(agreeing), calibratedConfidence(waveletDisagrees));
    EXPECT_GT(calibratedConfidence(agreeing), calibratedConfidence(siblingDisagrees));
    EXPECT_LT(calibratedConfidence(ReadingEvidence{0.6f, 0.3f, std::nullopt, std::nullopt}), calibratedConfidence(alone))
        << "a less sure model, a smaller lead: less likely right";
    for (const float p : {0.0f, 0.5f, 1.0f}) {
        const float calibrated = calibratedConfidence(ReadingEvidence{p, 0.0f, std::nullopt, std::nullopt});
        EXPECT_GT(calibrated, 0.0f) << p;
        EXPECT_LT(calibrated, 1.0f) << p << ": no reading is certain";
    }
}

// Only a model's readings are calibrated: the wavelet networks' stay as the classic reading gives
// them. The field is right only when every written character is, and never with one not read.
TEST(Confidence, OnlyAModelsReadingIsCalibratedAndAFieldIsRightWhenAllItsCharactersAre) {
    FormNetworks networks;
    networks.addField("Pin", FieldKind::Numerals, Script::English, test::kKit, RecognizerChoice::Convolutional);
    networks.addField("Name", FieldKind::Letters, Script::English, test::kKit, RecognizerChoice::Wavelet);
    ASSERT_TRUE(networks.find("Pin")->model);
    EXPECT_TRUE(networks.find("Pin")->secondOpinion) << "the kit's data directory holds the wavelet network beside the model";
    ASSERT_EQ(networks.find("Pin")->siblings.size(), 1u) << "and the alphanumeric model";
    const auto box = [](const char* field, const char* character, float confidence) {
        BoxReading read;
        read.field = field;
        read.status = BoxStatus::Written;
        if (*character) read.reading = CharacterReading{character, confidence, "7", 0.05f, "", "", 0.0f};
        return read;
    };
    PageReading reading;
    reading.boxes = {box("Pin", "5", 0.9f), box("Pin", "1", 0.99f), box("Name", "A", 0.5f)};
    calibrateConfidence(reading, networks);
    EXPECT_FLOAT_EQ(reading.boxes[0].reading->confidence, calibratedConfidence({0.9f, 0.05f, std::nullopt, std::nullopt}))
        << "without its image, the model's reading alone";
    EXPECT_FLOAT_EQ(reading.boxes[2].reading->confidence, 0.5f) << "the wavelet network's own";
    EXPECT_FLOAT_EQ(reading.fieldConfidence("Pin"), reading.boxes[0].reading->confidence * reading.boxes[1].reading->confidence);

    reading.boxes.push_back(box("Pin", "", 0.0f));  // written, not read
    EXPECT_FLOAT_EQ(reading.fieldConfidence("Pin"), 0.0f);
    EXPECT_FLOAT_EQ(reading.fieldConfidence("Address"), 0.0f) << "nothing written";
}

}  // namespace
}  // namespace quillon
