#pragma once

#include <string>
#include <vector>

#include "common/Notice.h"

namespace quillon::test {

// Collects the notices steps return, read back as the message boxes and the diagnostic text a
// window would have shown for them.
struct NoticeLog : Notices {
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const Notice& notice : *this) texts.push_back(notice.message);
        return texts;
    }
    std::string diagnosticText() const {
        std::string text;
        for (const Notice& notice : *this) text += notice.diagnostic;
        return text;
    }
};

}  // namespace quillon::test
