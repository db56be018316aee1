#include "InspectCommand.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "extraction/RegistrationMark.h"
#include "extraction/Threshold.h"
#include "ExitStatus.h"
#include "FileNames.h"
#include "image/Tiff.h"

namespace quillon::cli {

int runInspect(const std::vector<std::string>& pages, std::ostream& out, std::ostream& errors) {
    Tiff reader;  // its notices are summed up in its lastProblem()
    int status = kAllRead;
    for (const std::string& page : pages) {
        reader.SetInputName(page);
        if (!reader.Read()) {
            errors << "quillon inspect: " << page << ": " << reader.lastProblem() << "\n";
            status = kSomePageFailed;
            continue;
        }
        const TiffInfo info = reader.GetInfo();
        const SharedRows rows = reader.GetRows();
        const std::int32_t threshold = selectThreshold(rows->rows(), rows->width(), rows->height());
        const std::int32_t pageThreshold = adjustPageThreshold(threshold);
        const RegistrationMark mark =
            locateMark({rows->rows(), rows->height(), rows->width(), pageThreshold}, RegistrationMark{});
        nlohmann::json record = {
            {"file", page},
            {"width", info.imageWidth},
            {"height", info.imageLength},
            {"bitsPerSample", info.bitsPerSample},
            {"byteOrder", info.byteOrder == 1 ? "little" : "big"},
            {"threshold", threshold},
            {"pageThreshold", pageThreshold},
            {"mark",
             {{"x", mark.x}, {"y", mark.y}, {"armH", mark.armH}, {"armV", mark.armV},
              {"armEndX", mark.armEndX}, {"armEndY", mark.armEndY}}},
        };
        if (const std::optional<std::string> bytes = percentEncodedUnlessUtf8(page)) record["fileBytes"] = *bytes;
        out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    }
    return afterFlushing(out, errors, "inspect", status);
}

}  // namespace quillon::cli
