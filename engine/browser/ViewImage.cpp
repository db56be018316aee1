/*
 * Runs the field browser: it reacts to the window's buttons, loads the chosen field image and has
 * it recognised. Create comes first, since the other steps use m_window; SetFieldList and
 * OnSelchangeFieldList then set the file prefix and image count the image buttons rely on.
 * m_nIndex mirrors the index box and m_nCurrent is the image last asked for. ShowFieldImage fills
 * m_rows and the sizes, which drawing and recognition both read.
 */
#include "browser/ViewImage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "recognition/ConvolutionalModel.h"
#include "recognition/Recognition.h"

namespace quillon {

namespace {

constexpr const char* kIndexNotValid = "Index is not valid";

// The index box as the dialog data exchange reads an integer: optional blanks around an optional
// sign and decimal digits that fit 32 bits.
std::optional<std::int32_t> parseIndex(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    // Text of blanks alone has to leave here, before npos is used as an offset.
    if (first == std::string::npos) return std::nullopt;
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    // from_chars takes a minus sign but not a plus, so the plus is stepped over.
    if (*begin == '+') ++begin;
    std::int32_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Both tests are needed: "3000000000" fails as out of range, while "12a" converts to 12 but
    // stops before the end.
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

}  // namespace

ViewImage::ViewImage(Platform& platform) : m_platform(platform) {}

bool ViewImage::Create() {
    // The window is given this object as the receiver of its commands, so its buttons end up in
    // the On... methods below.
    m_window = m_platform.createBrowserWindow(*this);
    if (!m_window) return false;
    OnInitDialog();
    return true;
}

void ViewImage::OnInitDialog() {
    UpdateData(false);
    m_window->show();
    m_nIndex = 0;
    UpdateData(false);
    // Reads back the 0 just written, so box, m_nIndex and m_nCurrent start out equal.
    UpdateData(true);
    m_nCurrent = m_nIndex;
    m_window->setTitle("Extracted Images and their Recognition");
}

// Needs the window made, and m_strDir and m_nImagesPerField filled in, because the first field is
// selected and its count and path are taken from them here.
void ViewImage::SetFieldList(const std::vector<std::string>& names, int count) {
    // Keeps the loop inside names: a count of 5 with 3 names inserts 3, and a negative count
    // inserts none.
    count = std::clamp(count, 0, static_cast<int>(names.size()));
    for (int i = 0; i < count; ++i) m_window->insertFieldEntry(i, names[i]);
    m_nCurrent = 0;
    if (count == 0) {
        // Nothing to select: every image button answers that no index is valid.
        m_strField.clear();
        m_nImageCount = 0;
        m_strFieldPath.clear();
        return;
    }
    m_window->selectFieldEntry(0);
    m_strField = m_window->fieldEntryText(0);
    m_nImageCount = m_nImagesPerField[0];
    m_strFieldPath = (std::filesystem::path(m_strDir) / m_strField).string();
}

bool ViewImage::UpdateData(bool save) {
    if (!save) {
        m_window->setIndexText(std::to_string(m_nIndex));
        return true;
    }
    // On text that is not an integer m_nIndex keeps its earlier value.
    const auto index = parseIndex(m_window->indexText());
    if (!index) {
        m_platform.messageBox("Please enter an integer.");
        return false;
    }
    m_nIndex = *index;
    return true;
}

bool ViewImage::ShowFieldImage(std::int32_t k) {
    // With the prefix "dir/Pin" and k = 2 this reads "dir/Pin_2.tif".
    m_tiff.SetInputName(m_strFieldPath + "_" + std::to_string(k) + ".tif");
    if (!m_tiff.Read()) {
        showMessages(m_platform, m_tiff.lastMessages());  // the frame keeps its picture
        return false;
    }
    // Reached only after a good read, so a failed one leaves the sizes and m_rows of the image
    // shown before, and they still match each other.
    m_nHeight = static_cast<std::int32_t>(m_tiff.GetInfo().imageLength);
    m_nWidth = static_cast<std::int32_t>(m_tiff.GetInfo().imageWidth);
    m_rows = m_tiff.GetRows();
    DrawFieldImage();
    return true;
}

void ViewImage::DrawFieldImage() {
    const std::int32_t frameWidth = m_window->pictureWidth(), frameHeight = m_window->pictureHeight();
    if (frameWidth <= 0 || frameHeight <= 0) return;
    RowArray picture(frameHeight, frameWidth);
    // Fills the whole picture first, so the parts of the frame the image does not cover are 255
    // instead of unset.
    std::fill_n(picture.data(), static_cast<std::size_t>(frameWidth) * static_cast<std::size_t>(frameHeight), Pixel{255});
    // Centres the image; an offset is negative when the image is larger than the frame. For a
    // frame 100 wide, an image of 40 gives x0 = 30 and one of 140 gives x0 = -20.
    const std::int32_t x0 = (frameWidth - m_nWidth) / 2, y0 = (frameHeight - m_nHeight) / 2;
    // Starting at -x0 and -y0 cuts an oversized image evenly: with x0 = -20, columns 20 to 119
    // land on 0 to 99. Both bounds are needed to stay inside the image and the frame.
    for (std::int32_t y = std::max(0, -y0); y < m_nHeight && y0 + y < frameHeight; ++y)
        for (std::int32_t x = std::max(0, -x0); x < m_nWidth && x0 + x < frameWidth; ++x) picture[y0 + y][x0 + x] = (*m_rows)[y][x];
    m_window->drawPicture(picture);
}

void ViewImage::OnViewImage() {
    UpdateData(true);
    m_nCurrent = m_nIndex;
    if (!indexValid(m_nCurrent)) {
        m_platform.messageBox(kIndexNotValid);
        return;
    }
    ShowFieldImage(m_nCurrent);
}

void ViewImage::OnNextImage() {
    if (m_nCurrent >= m_nImageCount - 1) {
        m_platform.messageBox(kIndexNotValid);
        return;
    }
    // The step is taken from the box, not from m_nCurrent: with 3 images and 1 in the box, Next
    // shows image 2.
    UpdateData(true);
    // A value typed into the box steps from there; a step off the field's images is refused.
    if (!indexValid(m_nIndex + 1)) {
        m_platform.messageBox(kIndexNotValid);
        return;
    }
    m_nCurrent = m_nIndex + 1;
    m_nIndex = m_nCurrent;
    // Writes the new index into the box before loading, so the next step starts from it even if
    // the file cannot be read.
    UpdateData(false);
    ShowFieldImage(m_nCurrent);
}

void ViewImage::OnPreviousImage() {
    if (m_nCurrent <= 0) {
        m_platform.messageBox(kIndexNotValid);
        return;
    }
    UpdateData(true);
    // An index of 0 in the box would step to -1, so it is refused and m_nCurrent stays as it was.
    if (!indexValid(m_nIndex - 1)) {
        m_platform.messageBox(kIndexNotValid);
        return;
    }
    m_nCurrent = m_nIndex - 1;
    m_nIndex = m_nCurrent;
    UpdateData(false);
    ShowFieldImage(m_nCurrent);
}

void ViewImage::OnSelchangeFieldList() {
    const int selected = m_window->selectedFieldEntry();
    // A negative entry means no selection; the upper bound keeps the lookup inside
    // m_nImagesPerField, which has kMaxFields places even if m_nFieldCount is larger.
    if (selected < 0 || selected >= std::min(m_nFieldCount, kMaxFields)) return;
    m_strField = m_window->fieldEntryText(selected);
    m_nImageCount = m_nImagesPerField[selected];
    m_strFieldPath = (std::filesystem::path(m_strDir) / m_strField).string();
    // The new field starts again at image 0, but nothing is loaded: the frame keeps its picture
    // until an image button is pressed.
    m_nIndex = 0;
    m_nCurrent = 0;
    UpdateData(false);
}

void ViewImage::OnRecognize() {
    const int selected = m_window->selectedFieldEntry();
    if (selected < 0) {
        m_platform.messageBox("No field is selected: choose a field in the list, then press Recognize");
        return;
    }
    // Guards the use of m_rows below, which is null until a first image has been read.
    if (!imageShown()) {
        m_platform.messageBox("No field image is shown yet: press View Image, then Recognize");
        return;
    }
    m_strField = m_window->fieldEntryText(selected);
    // An entry set through useFieldContents wins over the built-in rule; find is used so that a
    // lookup adds no entry.
    const auto own = m_fieldContents.find(m_strField);
    const FieldContent content = own != m_fieldContents.end()
                                     ? own->second
                                     : FieldContent{m_strField == "Pin" ? FieldKind::Numerals : FieldKind::Letters, Script::English};
    if (m_recognizer == RecognizerChoice::Convolutional) {
        recognizeConvolutional(content);
        return;
    }
    Notices notices;
    const auto result = recognizeCharacter(m_rows->rows(), m_nWidth, m_nHeight, m_strDir, content.script, content.kind, notices);
    // Shown before the result is tested, so that notices appear whether or not a character was
    // recognised.
    showNotices(m_platform, notices);
    if (!result) return;  // the notices said why
    m_platform.messageBox(content.kind == FieldKind::Numerals ? "Recognized numeral is :" + std::to_string(result->index)
                                                              : "Recognized character is :" + classLabel(content.kind, result->index));
}

// Loads the model from m_strDir on each call, turns the shown image into its input and reports the
// class with its confidence. Each step that fails tells the operator and returns.
void ViewImage::recognizeConvolutional(FieldContent content) {
    const FieldKind kind = content.kind;
    std::string problem;
    const auto model = ConvolutionalModel::load(std::filesystem::path(m_strDir) / ConvolutionalModel::fileName(content.script, kind),
                                                classCount(kind), problem);
    if (!model) {
        m_platform.messageBox(problem);
        return;
    }
    Notices notices;
    const std::optional<ConvolutionInput> input = convolutionInput(m_rows->rows(), m_nWidth, m_nHeight, notices);
    showNotices(m_platform, notices);
    if (!input) return;  // the notice said why
    std::optional<Classification> answer;
    try {
        // classify takes a batch; this one holds a single image, so the first answer is the one
        // for it.
        answer = model->classify({*input}).front();
    } catch (const ModelFailure& e) {
        m_platform.messageBox(e.what());
        return;
    }
    // An answer in the batch can be empty, which is a different case from the exception above and
    // has to be ruled out before the dereference.
    if (!answer) {
        m_platform.messageBox("The model gave no answer for this image");
        return;
    }
    const Classification& result = *answer;
    char confidence[32];
    // Two decimals, such as " (confidence 0.97)", take 18 characters and fit the buffer; snprintf
    // would cut anything longer.
    std::snprintf(confidence, sizeof confidence, " (confidence %.2f)", static_cast<double>(result.confidence));
    m_platform.messageBox((kind == FieldKind::Numerals ? "Recognized numeral is :" : "Recognized character is :") +
                          classLabel(kind, result.index) + confidence);
}

}  // namespace quillon
