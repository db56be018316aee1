#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quillon {

// Records every message box and window paint in order instead of showing them, so a test can
// assert exactly what an operator would have seen, and a batch run can report it.
class HeadlessPlatform : public Platform {
public:
    static constexpr ScreenSize kScreen{1920, 1080};

    void messageBox(const std::string& text) override { messages_.push_back(text); }
    ScreenSize screenSize() const override { return kScreen; }
    void paintOnWindow(const WindowPaint& paint) override { paints_.push_back(paint); }
    std::ostream& diagnostics() override { return diagnostics_; }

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
};

}  // namespace quillon
