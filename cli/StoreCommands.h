#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace quillon::cli {

// Adds the records of a results file to the batch store at `store` (an SQLite file, made if it is
// not there, or a postgresql:// URL), after the pages it holds; the exit status (2 when the store
// or the results cannot be used: nothing is added then).
int runImport(const std::filesystem::path& results, const std::string& store, std::ostream& out, std::ostream& errors);

// Prints how far the batch in the store has come: its pages, those not read, those with fields
// still to review and those being reviewed now, those reviewed, and who reviewed how many.
int runStatus(const std::string& store, std::ostream& out, std::ostream& errors);

}  // namespace quillon::cli
