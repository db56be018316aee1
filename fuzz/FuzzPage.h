#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "image/RowArray.h"

namespace quillon {

// A small page drawn from a fuzzer's bytes: it starts as a small form (a registration mark of
// 400 x 250 at column 10, row 10, so positions are scaled, three boxes and a signature line) and
// the bytes choose its size and paint rectangles over it.
SharedRows drawFuzzPage(const std::uint8_t* data, std::size_t size);

// Writes a definition file of a fuzzed data directory, replacing what it held.
void writeFuzzFile(const std::filesystem::path& path, std::string_view contents);

// A folder of this process's own for a check's files, "quillon-fuzz-KIND-PID" in the temporary
// folder, made if it is not there.
std::filesystem::path fuzzFolder(std::string_view kind);

// A batch's results, `lines`, as batch.jsonl in the check's folder, with no reviewed copy beside
// it yet; the results file.
std::filesystem::path freshResults(std::string_view kind, std::string_view lines);

}  // namespace quillon
