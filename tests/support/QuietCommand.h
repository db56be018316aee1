#pragma once

#include <cstdlib>
#include <string>

namespace quillon::test {

// Runs a shell command with its output thrown away (the tools that make fixtures talk); its status.
inline int runQuietly(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

}  // namespace quillon::test
