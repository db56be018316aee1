#pragma once

#include <string>

namespace quillon {

// What the form reader needs from the windowing system. The engine talks to the operator only
// through this interface, so every command can run headless under test or in the batch tool.
class Platform {
public:
    virtual ~Platform() = default;

    // A modal notice with an OK button; returns when the operator has dismissed it.
    virtual void messageBox(const std::string& text) = 0;
};

}  // namespace quillon
