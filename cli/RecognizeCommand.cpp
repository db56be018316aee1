#include "RecognizeCommand.h"

#include <ostream>

#include "ConsolePlatform.h"
#include "image/Tiff.h"
#include "recognition/Recognition.h"

namespace quillon::cli {

int runRecognize(const std::vector<std::string>& images, Script script, FieldKind kind,
                 const std::filesystem::path& networks, std::ostream& out, std::ostream& errors) {
    ConsolePlatform platform(errors);
    std::optional<Network> network = loadNetwork(networks, script, kind, platform);
    if (!network) {
        errors << "quillon recognize: no network " << networkName(script, kind) << " in " << networks.string() << "\n";
        return 1;
    }
    const CharacterRecognizer recognizer(std::move(*network));
    Tiff reader(platform);
    int status = 0;
    for (const std::string& image : images) {
        reader.SetInputName(image);
        if (!reader.Read()) {
            errors << "quillon recognize: " << image << ": " << reader.lastProblem() << "\n";
            status = 1;
            continue;
        }
        const SharedRows rows = reader.GetRows();
        const std::optional<Classification> result = recognizer.recognize(rows->rows(), rows->width(), rows->height(), platform);
        if (!result) {
            errors << "quillon recognize: " << image << ": no character found\n";
            status = 1;
            continue;
        }
        out << image << "\t" << classLabel(kind, result->index) << "\n";
    }
    return status;
}

}  // namespace quillon::cli
