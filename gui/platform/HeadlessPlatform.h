#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace quillon {

// Records every message box in order instead of showing it, so a test can assert exactly what an
// operator would have seen and a batch run can report it.
class HeadlessPlatform : public Platform {
public:
    void messageBox(const std::string& text) override { messages_.push_back(text); }

    const std::vector<std::string>& messages() const { return messages_; }
    void clearMessages() { messages_.clear(); }

private:
    std::vector<std::string> messages_;
};

}  // namespace quillon
