#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace quillon::test {

// Runs a shell command with its output thrown away (the tools that make fixtures talk); its status.
inline int runQuietly(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()); }

// What `command` writes to standard output (its errors dropped).
inline std::string outputOf(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>/dev/null").c_str(), "r"), ::pclose);
    std::string text;
    std::array<char, 4096> buffer{};
    for (std::size_t n; pipe && (n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) text.append(buffer.data(), n);
    return text;
}

}  // namespace quillon::test
