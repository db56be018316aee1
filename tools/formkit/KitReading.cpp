#include "KitReading.h"

#include <algorithm>
#include <stdexcept>

#include "image/Tiff.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon::formkit {

KitReader::KitReader(const FormLayout& layout, const std::filesystem::path& networksDir) : layout_(layout) {
    for (const BoxField& field : layout.boxFields) {
        HeadlessPlatform platform;
        auto network = loadNetwork(networksDir, field.script, field.kind, platform);
        if (!network) throw std::runtime_error("cannot read the network " + networkName(field.script, field.kind) + " in " + networksDir.string());
        recognizers_.emplace(field.name, CharacterRecognizer(std::move(*network)));
    }
}

PageReading KitReader::read(const std::filesystem::path& pageFile, const std::vector<FieldTruth>& truth,
                            const std::filesystem::path& workDir) const {
    writeDefinitionFiles(layout_, workDir);
    HeadlessPlatform platform;
    CQuillonView view(platform, workDir);
    PageReading reading;
    if (view.loadPage(pageFile.string())) view.OnExtractData();
    reading.markX = view.m_markX, reading.markY = view.m_markY, reading.armH = view.m_armH, reading.armV = view.m_armV;
    reading.messages = platform.messages();

    for (const BoxField& field : layout_.boxFields) {
        FieldReading result;
        result.name = field.name;
        for (const FieldTruth& written : truth)
            if (written.name == field.name)
                for (const std::string& c : written.characters) result.truth += c;
        const CharacterRecognizer& recognizer = recognizers_.at(field.name);
        for (const std::string& saved : view.savedFieldImages()) {
            if (std::filesystem::path(saved).filename().string().rfind(field.name + "_", 0) != 0) continue;
            HeadlessPlatform quiet;
            Tiff tiff(quiet);
            tiff.SetInputName(saved);
            std::optional<Classification> recognized;
            if (tiff.Read()) {
                const SharedRows image = tiff.GetRows();
                recognized = recognizer.recognize(image->rows(), image->width(), image->height(), quiet);
            }
            result.read += recognized ? classLabel(field.kind, recognized->index) : "?";
        }
        scoreField(result);
        reading.fields.push_back(result);
    }
    return reading;
}

void scoreField(FieldReading& field) {
    const std::string& a = field.truth;
    const std::string& b = field.read;
    field.written = static_cast<int>(a.size());
    field.saved = static_cast<int>(b.size());
    // Edit distance table, then one cheapest path back through it.
    std::vector<std::vector<int>> cost(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (std::size_t i = 0; i <= a.size(); ++i) cost[i][0] = static_cast<int>(i);
    for (std::size_t j = 0; j <= b.size(); ++j) cost[0][j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j)
            cost[i][j] = std::min({cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    field.readRight = field.missed = field.savedEmpty = 0;
    std::size_t i = a.size(), j = b.size();
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)) {
            if (a[i - 1] == b[j - 1]) ++field.readRight;
            --i, --j;
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            ++field.missed, --i;
        } else {
            ++field.savedEmpty, --j;
        }
    }
}

}  // namespace quillon::formkit
