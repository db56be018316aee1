// The libFuzzer entry of every target: FUZZ_CHECK names the check it runs (FuzzChecks.h).
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

#include "FuzzChecks.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

// The type of the named check picks the overload, which leaves the other one unused in each
// target.
[[maybe_unused]] std::string runCheck(std::string (*check)(Bytes), Bytes bytes) { return check(bytes); }

[[maybe_unused]] std::string runCheck(std::string (*check)(std::string_view), Bytes bytes) {
    // The length is passed explicitly, so zero bytes inside the input reach the check.
    return check(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

// Aborting is what makes libFuzzer record the input as a finding; a normal return counts as a
// pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = runCheck(&quillon::FUZZ_CHECK, Bytes(data, size));
    if (!broken.empty()) {
        std::fprintf(stderr, "check broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
