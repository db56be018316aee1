#pragma once

#include <deque>
#include <sstream>
#include <string>
#include <vector>

#include "gui/QtPlatform.h"

namespace quillon::test {

// The platform on screen, but message boxes are recorded instead of waiting for a click, the
// file dialog answers from a queue, and diagnostics are kept for the test to read.
class RecordingQtPlatform : public QtPlatform {
public:
    void messageBox(const std::string& text) override { messages.push_back(text); }
    std::optional<std::string> openFileDialog(const std::vector<FileFilter>&) override {
        if (fileChoices.empty()) return std::nullopt;
        std::string choice = fileChoices.front();
        fileChoices.pop_front();
        return choice;
    }
    std::ostream& diagnostics() override { return diagnosticText; }

    std::vector<std::string> messages;
    std::deque<std::string> fileChoices;
    std::ostringstream diagnosticText;
};

}  // namespace quillon::test
