#pragma once

#include <optional>
#include <string>

namespace quillon {

// A file name that is not UTF-8 cannot stand in JSON as it is; records then carry it also as
// `fileBytes`: every byte outside A-Z a-z 0-9 - . _ ~ / as %XX, so the name can be recovered
// exactly (as a URL path is decoded). Nothing for a name that is UTF-8.
std::optional<std::string> percentEncodedUnlessUtf8(const std::string& name);

}  // namespace quillon
