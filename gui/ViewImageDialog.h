#pragma once

#include <QDialog>
#include <QImage>

#include "image/RowArray.h"
#include "platform/BrowserWindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quillon {

// The picture frame: a sunken white rectangle showing the last picture drawn into it.
class PictureFrame : public QWidget {
public:
    explicit PictureFrame(QWidget* parent);
    void setPicture(const RowArray& picture);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// The extracted field browser's window: template 134's controls at their places, wired to the
// browser's handlers. Closing it only hides it.
class ViewImageDialog : public QDialog, public BrowserWindow {
public:
    ViewImageDialog(BrowserCommands& browser, QWidget* owner);

    void show() override { QDialog::show(); }
    void setTitle(const std::string& title) override;
    void insertFieldEntry(int position, const std::string& name) override;
    void selectFieldEntry(int position) override;
    int selectedFieldEntry() const override;
    std::string fieldEntryText(int position) const override;
    std::string indexText() const override;
    void setIndexText(const std::string& text) override;
    int pictureWidth() const override;
    int pictureHeight() const override;
    void drawPicture(const RowArray& picture) override;

    QComboBox* fieldList() const { return fieldList_; }
    QLineEdit* indexBox() const { return indexBox_; }
    QPushButton* button(int id) const;
    PictureFrame* pictureFrame() const { return picture_; }

private:
    BrowserCommands& browser_;
    QComboBox* fieldList_ = nullptr;
    QLineEdit* indexBox_ = nullptr;
    PictureFrame* picture_ = nullptr;
    QPushButton *view_ = nullptr, *next_ = nullptr, *previous_ = nullptr, *recognize_ = nullptr;
};

}  // namespace quillon
