/*
 * Writes a network's description and weights as text files. Each output unit has one line: 1024
 * zero weights, then its bias, so the image has no influence on the answer.
 */
#include "NetworkFixture.h"

#include <sstream>

#include "TiffFileBuilder.h"

namespace quillon::test {

void writeBiasNetwork(const test::TempDir& dir, Script script, FieldKind kind, int outputs, const std::vector<float>& bias,
                      bool bothBlocks) {
    const std::string description = "1 " + std::to_string(outputs) + " 1024 0.1 0.9 0 0 1.0\n1024 " + std::to_string(outputs) + "\n";
    std::ostringstream weights;
    for (int block = 0; block < (bothBlocks ? 2 : 1); ++block) {
        for (int j = 0; j < outputs; ++j) {
            for (int k = 0; k < 1024; ++k) weights << "0 ";
            // Outputs beyond the end of `bias` get 0.25, as does the whole second block: bias
            // {0.1, 0.9} with three outputs gives 0.1, 0.9, 0.25, then three times 0.25.
            weights << (block == 0 && j < static_cast<int>(bias.size()) ? bias[static_cast<std::size_t>(j)] : 0.25f) << "\n";
        }
    }
    const auto asBytes = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    writeFileBytes(networkDescriptionPath(dir.path(), script, kind).string(), asBytes(description));
    writeFileBytes(networkWeightsPath(dir.path(), script, kind).string(), asBytes(weights.str()));
}

}  // namespace quillon::test
