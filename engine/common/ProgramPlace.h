#pragma once

#include <filesystem>

namespace quillon {

// The folder of the running program: where an installed program finds its helper and, in
// ../share/quillon, the shipped recognisers and sample forms.
std::filesystem::path runningProgramDir();

// The shipped recognisers and sample forms (form-0420, form-0733, networks, models): beside an
// installed program under ../share/quillon, else in the source tree the program was built from.
std::filesystem::path shippedDataDir();

}  // namespace quillon
