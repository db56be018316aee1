#pragma once

#include <string>
#include <vector>

#include "extraction/TickMarks.h"

namespace quillon {

// One box of a tick or choice field as read.
struct TickBoxReading {
    std::string label;
    std::string value;  // a choice's option; empty for a tick
    Point reference;    // its corner on the reference page
    Size size;          // as placed on the straightened page
    TickReading mark;
    TickShape shape = TickShape::Square;
};

// A tick or choice field as read: its boxes' marks, and what they say.
struct TickFieldReading {
    std::string name;
    bool choice = false;
    bool selectMany = false;
    std::string separator = ";";
    std::vector<TickBoxReading> boxes;

    // A tick's answer: its box marked (a cancelled mark is no mark).
    bool ticked() const;
    // A choice's marked options' values, in the order printed.
    std::vector<std::string> chosen() const;
    // A person must look: a box neither clearly marked nor clearly empty, or not judged, or a
    // choice of one with two marks or more.
    bool uncertain() const;
    // The answer as one text: "true" or "false" for a tick; a choice's values joined by its separator.
    std::string text() const;
};

}  // namespace quillon
