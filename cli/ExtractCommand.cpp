#include "ExtractCommand.h"

#include <ostream>

#include "ConsolePlatform.h"
#include "view/QuillonView.h"

namespace quillon::cli {

int runExtract(const std::string& page, const std::filesystem::path& dataDir, std::ostream& out,
               std::ostream& errors) {
    ConsolePlatform platform(errors);
    CQuillonView view(platform, dataDir);
    if (!view.loadPage(page)) {
        errors << "quillon extract: " << page << ": " << view.m_tiff.lastProblem() << "\n";
        return 1;
    }
    view.OnExtractData();
    for (const std::string& image : view.savedFieldImages()) out << image << "\n";
    return 0;
}

}  // namespace quillon::cli
