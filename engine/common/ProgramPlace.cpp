/*
 * Finds the program's own folder through the /proc/self/exe link, and from it the data folder,
 * installed or in the source tree.
 */
#include "common/ProgramPlace.h"

namespace quillon {

std::filesystem::path runningProgramDir() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
}

std::filesystem::path shippedDataDir() {
    std::error_code error;
    const std::filesystem::path dir = runningProgramDir();
    if (!dir.empty()) {
        // A program in /opt/bin looks in /opt/share/quillon.
        const std::filesystem::path installed = dir.parent_path() / "share" / "quillon";
        if (std::filesystem::is_directory(installed / "form-0420", error)) return installed;
    }
    return QUILLON_SOURCE_DATA_DIR;
}

}  // namespace quillon
