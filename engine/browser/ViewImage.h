#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "image/Tiff.h"
#include "platform/BrowserWindow.h"
#include "platform/Platform.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon {

// The extracted field browser: the operator picks a field, steps through the images Extract Data
// saved for it, and has the image shown recognised. Its window comes from the platform.
class ViewImage : public BrowserCommands {
public:
    static constexpr int kMaxFields = 10;
    static constexpr int kIndexBox = 1006, kViewImageButton = 1007, kNextImageButton = 1008, kPreviousImageButton = 1009,
                         kRecognizeButton = 1010, kPictureFrame = 1011, kFieldList = 1012;

    explicit ViewImage(Platform& platform);

    // Makes and shows the window and runs its initialisation; false if the platform has none.
    bool Create();
    void SetFieldList(const std::vector<std::string>& names, int count);

    // Moves the index between the box and m_nIndex: from the box when `save`, else into it.
    // False when the box holds no integer (the operator has been told).
    bool UpdateData(bool save);

    void OnViewImage() override;
    void OnNextImage() override;
    void OnPreviousImage() override;
    void OnRecognize() override;
    void OnSelchangeFieldList() override;

    BrowserWindow* window() const { return m_window.get(); }
    // Recognize reads the image shown with the field's wavelet network (as ever) or with its
    // convolutional model from the same folder, and then shows the model's confidence too.
    void useRecognizer(RecognizerChoice recognizer) { m_recognizer = recognizer; }
    // A form of its own says what each field holds; form 0420's Pin holds numerals and every other
    // field is read as letters.
    struct FieldContent {
        FieldKind kind;
        Script script;
    };
    void useFieldContents(std::map<std::string, FieldContent> contents) { m_fieldContents = std::move(contents); }
    bool imageShown() const { return m_rows != nullptr; }

    Tiff m_tiff;
    std::int32_t m_nImageCount = 0;
    std::int32_t m_nFieldCount = 0;
    std::array<std::int32_t, kMaxFields> m_nImagesPerField{};
    std::int32_t m_nCurrent = 0;
    std::string m_strField;
    std::string m_strFieldPath;
    std::string m_strDir;
    SharedRows m_rows;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::int32_t m_nIndex = 0;

private:
    RecognizerChoice m_recognizer = RecognizerChoice::Wavelet;
    std::map<std::string, FieldContent> m_fieldContents;

    void OnInitDialog();
    void recognizeConvolutional(FieldContent content);
    bool ShowFieldImage(std::int32_t k);
    void DrawFieldImage();
    bool indexValid(std::int32_t k) const { return k >= 0 && k < m_nImageCount; }

    Platform& m_platform;
    std::unique_ptr<BrowserWindow> m_window;
};

}  // namespace quillon
