#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quillon {

// What must hold for any bytes handed to the reader: if it accepts them, its image has the size it
// reports, and writing that image with our writer and reading it back gives the same pixels.
// Returns an empty text when all holds, otherwise what broke.
std::string checkTiffRoundTrip(std::span<const std::uint8_t> bytes);

}  // namespace quillon
