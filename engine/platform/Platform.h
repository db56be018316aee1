#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "common/Notice.h"
#include "image/RowArray.h"

namespace quillon {

class BrowserCommands;
class BrowserWindow;

struct ScreenSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// A picture drawn straight onto the form view's window, outside its regular painting: it stays
// until the next repaint. Either a rectangle filled with one gray, or an image.
// One entry of a file-open dialog's list of filters: "Tiff Image (*.tif)" matching "*.tif".
struct FileFilter {
    std::string name;
    std::string pattern;  // patterns apart by spaces
};

struct WindowPaint {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Pixel fill = 255;  // used when there is no image
    SharedRows image;
};

// What the form reader needs from the windowing system. The engine talks to the operator only
// through this interface, so every command of the window can run headless under test (the
// headless platform records what it would have shown).
class Platform {
public:
    virtual ~Platform() = default;

    // A modal notice with an OK button; returns when the operator has dismissed it.
    virtual void messageBox(const std::string& text) = 0;
    // The primary screen in pixels.
    virtual ScreenSize screenSize() const = 0;
    virtual void paintOnWindow(const WindowPaint& paint) = 0;
    // Where diagnostic lines for the developer go (standard output in the form reader).
    virtual std::ostream& diagnostics() = 0;

    // The system's file-open dialog with its filter entries, the first one chosen; the chosen
    // path, or nothing when the operator cancels.
    virtual std::optional<std::string> openFileDialog(const std::vector<FileFilter>& filters) = 0;
    // Which page of its file the view shows, in the status bar ("Page 1 of 3"); empty clears it.
    virtual void showPageStatus(const std::string& text) = 0;
    // The modeless "Reading Image" notice, shown while a page is read.
    virtual void showReadingNotice(bool shown) = 0;
    // The form view's picture has changed: its window is to be repainted (the background erased).
    virtual void invalidateView() = 0;
    // A window for an extracted field browser, its buttons and list wired to `browser`; nothing
    // where there is no window system.
    virtual std::unique_ptr<BrowserWindow> createBrowserWindow(BrowserCommands& browser) = 0;
};

// Shows notices in order: each one's diagnostic line, then its message box.
inline void showNotices(Platform& platform, const Notices& notices) {
    for (const Notice& notice : notices) {
        if (!notice.diagnostic.empty()) platform.diagnostics() << notice.diagnostic;
        platform.messageBox(notice.message);
    }
}

// Shows message boxes in order.
inline void showMessages(Platform& platform, const std::vector<std::string>& messages) {
    for (const std::string& message : messages) platform.messageBox(message);
}

}  // namespace quillon
