#include "KitReading.h"

#include <algorithm>
#include <stdexcept>

#include "view/PageReader.h"

namespace quillon::formkit {

KitReader::KitReader(const FormLayout& layout, const std::filesystem::path& networksDir) : layout_(layout) {
    for (const BoxField& field : layout.boxFields)
        if (!networks_.addField(field.name, field.kind, field.script, networksDir).recognizer)
            throw std::runtime_error("cannot read the network " + networkName(field.script, field.kind) + " in " +
                                     networksDir.string());
}

ScoredPage KitReader::read(const std::filesystem::path& pageFile, const std::vector<FieldTruth>& truth,
                           const std::filesystem::path& workDir) const {
    writeDefinitionFiles(layout_, workDir);
    ReadOptions options;
    options.dataDir = workDir;
    options.networks = &networks_;
    const PageReading reading = readPage(pageFile.string(), options);
    ScoredPage scored;
    scored.mark = reading.mark.value_or(RegistrationMark{});
    for (const Problem& problem : reading.problems) scored.messages.push_back(problem.message);

    for (const BoxField& field : layout_.boxFields) {
        FieldReading result;
        result.name = field.name;
        for (const FieldTruth& written : truth)
            if (written.name == field.name)
                for (const std::string& c : written.characters) result.truth += c;
        for (const BoxReading& box : reading.boxes)
            if (box.field == field.name && box.status == BoxStatus::Written)
                result.read += box.reading ? box.reading->character : "?";
        scoreField(result);
        scored.fields.push_back(result);
    }
    return scored;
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
