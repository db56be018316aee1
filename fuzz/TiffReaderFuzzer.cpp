// libFuzzer entry: raw bytes into the TIFF reader, with the round trip through the writer.
#include <cstdio>
#include <cstdlib>

#include "TiffRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string broken = quillon::checkTiffRoundTrip({data, size});
    if (!broken.empty()) {
        std::fprintf(stderr, "round trip broken: %s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
