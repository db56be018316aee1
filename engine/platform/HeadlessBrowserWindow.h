#pragma once

#include <string>
#include <vector>

#include "platform/BrowserWindow.h"

namespace quillon {

// The browser's controls without a window: a test types into the index box, picks list entries
// and looks at the picture drawn.
class HeadlessBrowserWindow : public BrowserWindow {
public:
    // The picture frame's inner size in pixels (61 x 52 dialog units in the dialog's font).
    static constexpr int kPictureWidth = 104, kPictureHeight = 102;

    void show() override { shown = true; }
    void setTitle(const std::string& text) override { title = text; }
    void insertFieldEntry(int position, const std::string& name) override { entries.insert(entries.begin() + position, name); }
    void selectFieldEntry(int position) override { selected = position; }
    int selectedFieldEntry() const override { return selected; }
    std::string fieldEntryText(int position) const override { return entries.at(static_cast<std::size_t>(position)); }
    std::string indexText() const override { return index; }
    void setIndexText(const std::string& text) override { index = text; }
    int pictureWidth() const override { return kPictureWidth; }
    int pictureHeight() const override { return kPictureHeight; }
    void drawPicture(const RowArray& drawn) override {
        picture = std::make_shared<RowArray>(copyOf(drawn));
        ++pictures;
    }

    bool shown = false;
    std::string title;
    std::vector<std::string> entries;
    int selected = -1;
    std::string index;
    SharedRows picture;
    int pictures = 0;
};

}  // namespace quillon
