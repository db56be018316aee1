#include "ReadCommand.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <ostream>
#include <thread>

#include "ExitStatus.h"
#include "PrivateFolder.h"
#include "RecordWriters.h"
#include "view/PageReader.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// Where a page's field images go when they are kept: a folder named after the page, numbered
// when two pages share a name.
std::vector<fs::path> keptImageFolders(const std::vector<std::string>& pages, const fs::path& root) {
    std::map<std::string, int> uses;
    for (const std::string& page : pages) ++uses[fs::path(page).stem().string()];
    std::vector<fs::path> folders;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string stem = fs::path(pages[i]).stem().string();
        folders.push_back(root / (uses[stem] > 1 ? stem + "-" + std::to_string(i + 1) : stem));
    }
    return folders;
}

class ProgressBar {
public:
    ProgressBar(std::ostream& out, std::size_t total, bool enabled)
        : out_(out), total_(total), enabled_(enabled), start_(std::chrono::steady_clock::now()) {}

    void update(std::size_t done) {
        if (!enabled_) return;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0.0;
        constexpr int kWidth = 30;
        const auto filled = static_cast<int>(kWidth * done / std::max<std::size_t>(total_, 1));
        char line[160];
        std::snprintf(line, sizeof line, "\r[%-*s] %zu/%zu pages  %.1f pages/s  %d:%02d left ", kWidth,
                      std::string(static_cast<std::size_t>(filled), '#').c_str(), done, total_, rate,
                      static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        out_ << line << std::flush;
        if (done == total_) out_ << "\n";
    }

private:
    std::ostream& out_;
    std::size_t total_;
    bool enabled_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

int runRead(const std::vector<std::string>& pages, const ReadCommandOptions& options, std::ostream& out, std::ostream& errors) {
    const auto start = std::chrono::steady_clock::now();
    const FormNetworks networks = FormNetworks::load(options.dataDir);
    if (const std::vector<Problem> problems = dataDirectoryProblems(options.dataDir, networks); !problems.empty()) {
        for (const Problem& problem : problems) errors << "quillon read: " << problem.message << "\n";
        return kUsageError;
    }
    std::vector<std::string> fieldNames;
    for (const FormNetworks::Field& field : networks.fields()) fieldNames.push_back(field.name);
    const RecordSettings recordSettings{options.minConfidence};

    std::optional<PrivateFolder> scratch;
    std::vector<fs::path> imageFolders;
    if (options.keepImages) {
        imageFolders = keptImageFolders(pages, *options.keepImages);
    } else {
        scratch.emplace("quillon-read-");
        for (std::size_t i = 0; i < pages.size(); ++i) imageFolders.push_back(scratch->path() / std::to_string(i));
    }

    std::vector<std::optional<PageReading>> results(pages.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next++) < pages.size();) {
            std::error_code error;
            fs::create_directories(imageFolders[i], error);
            ReadOptions pageOptions;
            pageOptions.dataDir = options.dataDir;
            pageOptions.fieldImageDir = imageFolders[i];
            pageOptions.deskew = options.deskew;
            pageOptions.networks = &networks;
            PageReading reading = readPage(pages[i], pageOptions);
            if (!options.keepImages) fs::remove_all(imageFolders[i], error);
            for (BoxReading& box : reading.boxes) box.picture.reset();  // recognised: no need to hold the pixels
            const std::lock_guard lock(mutex);
            results[i] = std::move(reading);
            ready.notify_all();
        }
    };
    const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(pages.size())));
    std::vector<std::jthread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);

    // Records are written in the order the pages were given, as soon as each is ready.
    ProgressBar progress(errors, pages.size(), options.progress);
    if (options.csv) writeCsvHeader(fieldNames, out);
    int status = kAllRead;
    std::size_t failed = 0, characters = 0, uncertain = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::unique_lock lock(mutex);
        ready.wait(lock, [&] { return results[i].has_value(); });
        const PageReading page = std::move(*results[i]);
        results[i].reset();
        lock.unlock();
        if (options.csv)
            writeCsvRow(page, fieldNames, out);
        else
            writeJsonLine(page, recordSettings, out);
        characters += static_cast<std::size_t>(recognisedCharacters(page));
        uncertain += static_cast<std::size_t>(uncertainCharacters(page, recordSettings));
        if (const Problem* error = page.error()) {
            status = kSomePageFailed;
            ++failed;
            errors << (options.progress ? "\n" : "") << "quillon read: " << page.file << ": " << error->message << "\n";
        }
        progress.update(i + 1);
    }
    out.flush();
    if (!options.quiet) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char summary[200];
        std::snprintf(summary, sizeof summary,
                      "quillon read: %zu pages read, %zu failed; %zu characters, %zu uncertain; %.1f s\n",
                      pages.size() - failed, failed, characters, uncertain, seconds);
        errors << summary;
    }
    return status;
}

}  // namespace quillon::cli
