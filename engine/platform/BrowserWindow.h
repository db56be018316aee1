#pragma once

#include <string>
#include <vector>

#include "image/RowArray.h"

namespace quillon {

// What the browser's window asks of the browser's logic: its buttons and its field list.
class BrowserCommands {
public:
    virtual ~BrowserCommands() = default;
    virtual void OnViewImage() = 0;
    virtual void OnNextImage() = 0;
    virtual void OnPreviousImage() = 0;
    virtual void OnRecognize() = 0;
    virtual void OnSelchangeFieldList() = 0;
};

// The controls of the extracted field browser's window, as its logic sees them: a field list, an
// index box and a picture frame. The Qt dialog and the headless stand-in implement it.
class BrowserWindow {
public:
    virtual ~BrowserWindow() = default;

    virtual void show() = 0;
    virtual void setTitle(const std::string& title) = 0;

    // The field list: entries in the order given; -1 when no entry is selected.
    virtual void insertFieldEntry(int position, const std::string& name) = 0;
    virtual void selectFieldEntry(int position) = 0;
    virtual int selectedFieldEntry() const = 0;
    virtual std::string fieldEntryText(int position) const = 0;

    // The index box's text, as typed or as last shown.
    virtual std::string indexText() const = 0;
    virtual void setIndexText(const std::string& text) = 0;

    // The picture frame: its inner size, and the picture drawn into it (frame-sized).
    virtual int pictureWidth() const = 0;
    virtual int pictureHeight() const = 0;
    virtual void drawPicture(const RowArray& picture) = 0;
};

}  // namespace quillon
