#include "RecognizeCommand.h"

#include <ostream>

#include "ExitStatus.h"
#include "image/Tiff.h"
#include "recognition/Recognition.h"

namespace quillon::cli {

int runRecognize(const std::vector<std::string>& images, Script script, FieldKind kind,
                 const std::filesystem::path& networks, std::ostream& out, std::ostream& errors) {
    std::string problem;
    std::optional<Network> network = loadNetwork(networks, script, kind, problem);
    if (!network) {
        errors << "quillon recognize: no network " << networkName(script, kind) << " in " << networks.string() << "\n";
        return kUsageError;
    }
    const CharacterRecognizer recognizer(std::move(*network));
    Tiff reader;
    int status = kAllRead;
    for (const std::string& image : images) {
        reader.SetInputName(image);
        if (!reader.Read()) {
            errors << "quillon recognize: " << image << ": " << reader.lastProblem() << "\n";
            status = kSomePageFailed;
            continue;
        }
        const SharedRows rows = reader.GetRows();
        Notices notices;
        const std::optional<Classification> result = recognizer.recognize(rows->rows(), rows->width(), rows->height(), notices);
        for (const Notice& notice : notices) errors << notice.diagnostic << "message: " << notice.message << "\n";
        if (!result) {
            errors << "quillon recognize: " << image << ": no character found\n";
            status = kSomePageFailed;
            continue;
        }
        out << image << "\t" << classLabel(kind, result->index) << "\n";
    }
    return afterFlushing(out, errors, "recognize", status);
}

}  // namespace quillon::cli
