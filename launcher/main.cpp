// vestibule: shows the disclaimer, runs the form reader in the working directory and waits for
// it, then deletes the Address, Name and Pin field images it left there.
#include <filesystem>
#include <iostream>

#include "Launcher.h"

namespace fs = std::filesystem;
using namespace quillon::launcher;

namespace {

fs::path launcherDir(const char* argv0) {
    std::error_code error;
    if (fs::path self = fs::read_symlink("/proc/self/exe", error); !error) return self.parent_path();
    return fs::absolute(argv0, error).parent_path();
}

}  // namespace

int main(int, char** argv) {
    std::cout << kDisclaimer << std::flush;
    if (!operatorContinues(std::cin)) return 0;
    std::cout << "Please wait..." << std::flush;

    std::error_code error;
    const fs::path workDir = fs::current_path(error);
    if (error) {
        std::cerr << "Cannot read the working directory: " << error.message() << "\n";
        return 1;
    }
    if (const auto formReader = findFormReader(workDir, launcherDir(argv[0])))
        runAndWait(*formReader, std::cerr);
    else
        std::cerr << "Cannot find the form reader " << formReaderFileName() << " in " << workDir.string() << " or beside vestibule\n";

    for (const FieldImagePattern& pattern : kDeletedFieldImages) deleteFieldImages(workDir, pattern, std::cerr);
    return 0;
}
