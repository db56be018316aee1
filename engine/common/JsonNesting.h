#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// A results record nests six levels deep; JSON libraries copy and free nested values
// recursively, so a line nested thousands deep would overflow the stack. Lines are measured
// before they are parsed and refused past this.
constexpr std::size_t kDeepestJsonRecord = 64;
// A page's record is a few kilobytes; a line of more than this is no record, and parsing it
// would take several times its size.
constexpr std::size_t kLongestJsonRecord = 16u << 20;

// How deep the arrays and objects of a JSON text nest (0 for a bare value), counting brackets
// outside strings only; malformed text is measured all the same and left to the parser.
std::size_t jsonNestingDepth(std::string_view text);

// Why a results line cannot be a record, before it is parsed; empty when it may be.
std::string jsonRecordLimitProblem(std::string_view line);

}  // namespace quillon
