#pragma once

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HeadlessBrowserWindow.h"
#include "platform/Platform.h"

namespace quillon {

// Records every message box and window paint in order instead of showing them, so a test can
// assert exactly what an operator would have seen, and a batch run can report it. The file dialog
// answers from a queue of replies a test sets (cancelled when it is empty).
class HeadlessPlatform : public Platform {
public:
    static constexpr ScreenSize kScreen{1920, 1080};

    void messageBox(const std::string& text) override { messages_.push_back(text); }
    ScreenSize screenSize() const override { return kScreen; }
    void paintOnWindow(const WindowPaint& paint) override { paints_.push_back(paint); }
    std::ostream& diagnostics() override { return diagnostics_; }
    std::optional<std::string> openFileDialog(const std::vector<FileFilter>& filters) override {
        std::string entries;
        for (const FileFilter& filter : filters) entries += (entries.empty() ? "" : "||") + filter.name + "|" + filter.pattern;
        fileDialogs_.push_back(entries);
        if (fileReplies_.empty()) return std::nullopt;
        std::optional<std::string> reply = fileReplies_.front();
        fileReplies_.pop_front();
        return reply;
    }
    void showReadingNotice(bool shown) override { readingNotices_.push_back(shown); }
    void showPageStatus(const std::string& text) override { pageStatus_ = text; }
    void invalidateView() override { ++invalidations_; }
    std::unique_ptr<BrowserWindow> createBrowserWindow(BrowserCommands&) override {
        auto window = std::make_unique<HeadlessBrowserWindow>();
        browserWindows_.push_back(window.get());
        return window;
    }

    // The next file dialog answers `path`, or is cancelled when it is nothing.
    void queueFileChoice(std::optional<std::string> path) { fileReplies_.push_back(std::move(path)); }
    const std::vector<std::string>& fileDialogs() const { return fileDialogs_; }
    const std::vector<bool>& readingNotices() const { return readingNotices_; }
    const std::string& pageStatus() const { return pageStatus_; }
    int invalidations() const { return invalidations_; }
    // The browser windows made so far, oldest first; they belong to their browsers.
    const std::vector<HeadlessBrowserWindow*>& browserWindows() const { return browserWindows_; }

    const std::vector<std::string>& messages() const { return messages_; }
    const std::vector<WindowPaint>& paints() const { return paints_; }
    std::string diagnosticText() const { return diagnostics_.str(); }
    void clear() {
        messages_.clear();
        paints_.clear();
        diagnostics_.str({});
    }

private:
    std::vector<std::string> messages_;
    std::vector<WindowPaint> paints_;
    std::ostringstream diagnostics_;
    std::deque<std::optional<std::string>> fileReplies_;
    std::vector<std::string> fileDialogs_;
    std::vector<bool> readingNotices_;
    std::string pageStatus_;
    int invalidations_ = 0;
    std::vector<HeadlessBrowserWindow*> browserWindows_;
};

}  // namespace quillon
