/*
 * Shows one extracted picture in a small fixed-size dialog with a field list, an index box and
 * four buttons. The dialog decides nothing itself: clicks and list choices go to the
 * BrowserCommands it was given, which can read the index and the field back and set the title,
 * entries and picture through the methods here. That object is held by reference and must outlive
 * the dialog.
 */
#include "gui/ViewImageDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "browser/ViewImage.h"
#include "gui/DialogUnits.h"
#include "gui/GrayImage.h"

namespace quillon {

PictureFrame::PictureFrame(QWidget* parent) : QWidget(parent) {}

void PictureFrame::setPicture(const RowArray& picture) {
    // A copy: the frame keeps showing it however often the window is repainted.
    picture_ = grayImage(picture);
    // Only asks for a repaint; the drawing happens later in paintEvent(), from the stored copy.
    update();
}

void PictureFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The picture starts two pixels in, which leaves room for the border. Before the first
    // setPicture() the image is null and only the white ground and the border appear.
    painter.drawImage(2, 2, picture_);
    // A sunken border: dark above and left, light below and right.
    painter.setPen(Qt::darkGray);
    // The border is drawn last, so it stays visible over a picture that is too large for the
    // frame.
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.setPen(Qt::lightGray);
    painter.drawLine(1, height() - 1, width() - 1, height() - 1);
    painter.drawLine(width() - 1, 1, width() - 1, height() - 1);
}

ViewImageDialog::ViewImageDialog(BrowserCommands& browser, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint), browser_(browser) {
    setModal(false);
    setWindowTitle("Extracted Information");
    // The font must be set before the units are made, since they are computed from it and every
    // size and position below is given in them.
    setFont(templateFont("Times New Roman", 12));
    const DialogUnits units(font());
    setFixedSize(units.x(160), units.y(85));

    auto place = [&](QWidget* control, int x, int y, int w, int h) { control->setGeometry(units.toPixels(x, y, w, h)); };
    auto* indexLabel = new QLabel("Index:", this);
    place(indexLabel, 90, 11, 20, 9);
    indexBox_ = new QLineEdit(this);
    place(indexBox_, 113, 9, 40, 12);
    view_ = new QPushButton("View Image", this);
    place(view_, 12, 39, 37, 14);
    next_ = new QPushButton("Next Image", this);
    place(next_, 116, 65, 37, 14);
    previous_ = new QPushButton("Previous Image", this);
    place(previous_, 4, 63, 46, 14);
    recognize_ = new QPushButton("Recognize", this);
    place(recognize_, 118, 37, 33, 14);
    picture_ = new PictureFrame(this);
    place(picture_, 53, 26, 61, 52);
    fieldList_ = new QComboBox(this);
    // The operator may type into the list, but NoInsert keeps typed text from becoming an entry,
    // so the positions the browser counts on do not shift.
    fieldList_->setEditable(true);
    fieldList_->setInsertPolicy(QComboBox::NoInsert);
    place(fieldList_, 26, 11, 47, 12);
    auto* imageLabel = new QLabel("Image:", this);
    place(imageLabel, 4, 13, 21, 8);
    for (QPushButton* button : {view_, next_, previous_, recognize_}) {
        // A QDialog would otherwise make one of these buttons its default, and Enter in the index
        // box would press it.
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(indexBox_, view_);
    setTabOrder(view_, next_);
    setTabOrder(next_, previous_);
    setTabOrder(previous_, recognize_);
    setTabOrder(recognize_, fieldList_);

    connect(view_, &QPushButton::clicked, this, [this] { browser_.OnViewImage(); });
    connect(next_, &QPushButton::clicked, this, [this] { browser_.OnNextImage(); });
    connect(previous_, &QPushButton::clicked, this, [this] { browser_.OnPreviousImage(); });
    connect(recognize_, &QPushButton::clicked, this, [this] { browser_.OnRecognize(); });
    // Only the operator's choices: selecting an entry from code does not count as a change.
    connect(fieldList_, &QComboBox::activated, this, [this] { browser_.OnSelchangeFieldList(); });
}

// Finds a button by the id the browser code uses; an id that is none of the four gives null, which
// the caller must expect.
QPushButton* ViewImageDialog::button(int id) const {
    switch (id) {
        case ViewImage::kViewImageButton:
            return view_;
        case ViewImage::kNextImageButton:
            return next_;
        case ViewImage::kPreviousImageButton:
            return previous_;
        case ViewImage::kRecognizeButton:
            return recognize_;
        default:
            return nullptr;
    }
}

void ViewImageDialog::setTitle(const std::string& title) { setWindowTitle(QString::fromStdString(title)); }

void ViewImageDialog::insertFieldEntry(int position, const std::string& name) {
    fieldList_->insertItem(position, QString::fromStdString(name));
}

void ViewImageDialog::selectFieldEntry(int position) { fieldList_->setCurrentIndex(position); }

int ViewImageDialog::selectedFieldEntry() const {
    // Typed text that is no entry of the list selects nothing.
    const int current = fieldList_->currentIndex();
    // Typing changes the text but may leave the index on the old entry. With "Name" selected and
    // "Nam" typed, the texts differ and the result is -1.
    if (current < 0 || fieldList_->itemText(current) != fieldList_->currentText()) return -1;
    return current;
}

// A position outside the list, such as the -1 of selectedFieldEntry(), gives an empty string.
std::string ViewImageDialog::fieldEntryText(int position) const { return fieldList_->itemText(position).toStdString(); }

std::string ViewImageDialog::indexText() const { return indexBox_->text().toStdString(); }

void ViewImageDialog::setIndexText(const std::string& text) { indexBox_->setText(QString::fromStdString(text)); }

// Two pixels on each side belong to the border, matching the offset in paintEvent(): a frame 104
// wide has room for a picture of 100. The height below follows the same rule.
int ViewImageDialog::pictureWidth() const { return picture_->width() - 4; }

int ViewImageDialog::pictureHeight() const { return picture_->height() - 4; }

void ViewImageDialog::drawPicture(const RowArray& picture) { picture_->setPicture(picture); }

}  // namespace quillon
