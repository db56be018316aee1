#pragma once

#include <iostream>
#include <ostream>

#include "browser/BrowserWindow.h"
#include "platform/Platform.h"

namespace quillon::cli {

// Message boxes become "message: TEXT" lines on standard error; nothing is painted, no dialog is
// shown, and diagnostics go to standard error so that standard output carries only results.
class ConsolePlatform : public Platform {
public:
    explicit ConsolePlatform(std::ostream& errors) : errors_(errors) {}

    void messageBox(const std::string& text) override { errors_ << "message: " << text << "\n"; }
    ScreenSize screenSize() const override { return {1920, 1080}; }
    void paintOnWindow(const WindowPaint&) override {}
    std::ostream& diagnostics() override { return errors_; }
    std::optional<std::string> openFileDialog(const std::string&, const std::string&) override { return std::nullopt; }
    void showReadingNotice(bool) override {}
    void invalidateView() override {}
    std::unique_ptr<BrowserWindow> createBrowserWindow(ViewImage&) override { return nullptr; }

private:
    std::ostream& errors_;
};

}  // namespace quillon::cli
