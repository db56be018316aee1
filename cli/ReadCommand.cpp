#include "ReadCommand.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <thread>

#include "DataDirHint.h"
#include "ExitStatus.h"
#include "StopSignals.h"
#include "common/FileLock.h"
#include "common/TextLists.h"
#include "reading/PageReader.h"
#include "records/CsvRecord.h"
#include "records/PageRecord.h"
#include "records/WorkbookRecord.h"
#include "store/BatchStore.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// One page of one file of the batch.
struct PageOfBatch {
    std::size_t file = 0;  // its place among the files given
    int index = 0;         // from 0
    int pages = 1;         // of its file
};

// Every page of the batch in order, each file's pages counted as it is opened; a file that cannot
// be opened counts one page, whose record says why. Only the file's directory or cross-reference
// is read here, no page.
std::vector<PageOfBatch> pagesOfBatch(const std::vector<std::string>& files) {
    std::vector<PageOfBatch> pages;
    for (std::size_t file = 0; file < files.size(); ++file) {
        std::string ignored;  // said again when the page is read
        const std::unique_ptr<PageSource> source = openPageSource(files[file], ignored);
        const int count = source ? std::max(source->pageCount(), 1) : 1;
        for (int index = 0; index < count; ++index) pages.push_back({file, index, count});
    }
    return pages;
}

// Where a page's field images go when they are kept: a folder of its own, named by its file's
// place in the batch and name (and the page, in a file of several), so that no two pages of a
// batch ever share one.
std::vector<fs::path> keptImageFolders(const std::vector<std::string>& files, const std::vector<PageOfBatch>& pages, const fs::path& root) {
    const std::size_t digits = std::to_string(files.size()).size();
    std::vector<fs::path> folders;
    for (const PageOfBatch& page : pages) {
        std::string stem = fs::path(files[page.file]).stem().string();
        if (stem.empty() || stem == "." || stem == "..") stem = "page";
        std::string place = std::to_string(page.file + 1);
        place.insert(0, digits - place.size(), '0');
        folders.push_back(root / (place + "-" + stem + (page.pages > 1 ? "-p" + std::to_string(page.index + 1) : "")));
    }
    return folders;
}

// The page's file, opened once for as many of its pages as one worker reads in a row.
class OpenFile {
public:
    PageSource* source(const std::string& file, std::size_t place, std::string& problem) {
        if (!source_ || place_ != place) {
            source_ = openPageSource(file, problem_);
            place_ = place;
        }
        problem = problem_;
        return source_.get();
    }

private:
    std::unique_ptr<PageSource> source_;
    std::size_t place_ = 0;
    std::string problem_;
};

// Makes a page's folder, or takes one an earlier run left; a link or a file in its place is
// refused, so no image is written outside the folder asked for. Empty when ready, else why not.
std::string prepareImageFolder(const fs::path& folder) {
    std::error_code error;
    if (fs::create_directory(folder, error)) return {};
    const fs::file_status status = fs::symlink_status(folder, error);
    if (fs::is_directory(status)) return {};
    if (fs::is_symlink(status)) return "the image folder " + folder.string() + " is a link; it is not followed";
    if (fs::exists(status)) return "the image folder " + folder.string() + " is taken by something that is not a folder";
    return "the image folder " + folder.string() + " cannot be made: " + error.message();
}

std::vector<fs::path> dataDirsOf(const ReadCommandOptions& options) {
    std::vector<fs::path> dirs{options.dataDir};
    dirs.insert(dirs.end(), options.otherDataDirs.begin(), options.otherDataDirs.end());
    return dirs;
}

// The keep folder's lock, with the process that holds it written in it; nothing, with `problem`
// naming the run that holds it, when another run keeps its images there.
std::optional<FileLock> lockKeepFolder(const fs::path& keep, std::string& problem) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(keep), error);
    std::string why;
    std::optional<FileLock> lock = FileLock::tryTake(folder, why);
    const fs::path lockFile = FileLock::lockFileOf(folder);
    if (!lock && why.starts_with("another")) {
        std::string holder;
        std::ifstream(lockFile) >> holder;
        problem = "the folder " + folder.string() + " keeps the images of another quillon read" +
                  (holder.empty() ? "" : " (process " + printableText(holder) + ")") + " until it ends: " + why +
                  "; keep this batch's images in a folder of its own";
        return std::nullopt;
    }
    if (!lock) {
        problem = "the images cannot be kept in " + folder.string() + ": " + why;
        return std::nullopt;
    }
    std::ofstream(lockFile, std::ios::trunc) << ::getpid() << "\n";
    return lock;
}

// Each folder given more than once, by any spelling of it.
std::vector<std::string> foldersNamedTwice(const std::vector<fs::path>& dirs) {
    std::vector<std::string> problems;
    std::vector<bool> said(dirs.size(), false);
    for (std::size_t i = 0; i < dirs.size(); ++i) {
        if (said[i]) continue;
        std::vector<std::string> spellings{dirs[i].string()};
        for (std::size_t j = i + 1; j < dirs.size(); ++j) {
            std::error_code error;
            if (!said[j] && fs::equivalent(dirs[i], dirs[j], error)) {
                said[j] = true;
                if (std::find(spellings.begin(), spellings.end(), dirs[j].string()) == spellings.end())
                    spellings.push_back(dirs[j].string());
            }
        }
        const auto times = static_cast<std::size_t>(std::count(said.begin() + static_cast<std::ptrdiff_t>(i), said.end(), true));
        if (times > 0)
            problems.push_back("--data names the folder " + joined(spellings, " and ") + " " + std::to_string(times + 1) +
                               " times: give each form once");
    }
    return problems;
}

// Forms a batch could not tell apart: two of one code, which a page's code could not choose
// between; a field that is a box field of one and a tick or choice field of another, whose CSV
// column and exported value would mix the two.
std::vector<std::string> formsThatCannotBeToldApart(const std::vector<FormDefinition>& forms) {
    std::vector<std::string> problems;
    std::vector<bool> said(forms.size(), false);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        std::vector<std::string> dirs{forms[i].dataDir().string()};
        for (std::size_t j = i + 1; j < forms.size(); ++j)
            if (!said[j] && forms[j].code() == forms[i].code()) said[j] = true, dirs.push_back(forms[j].dataDir().string());
        if (!said[i] && dirs.size() > 1)
            problems.push_back(joined(dirs, " and ") + (dirs.size() == 2 ? " are both form " : " are all form ") + forms[i].code() +
                               ": a page's code could not tell them apart");
    }
    for (const FormDefinition& boxes : forms)
        for (const FormDefinition& ticks : forms)
            for (const TickField& tick : ticks.tickFields()) {
                const std::vector<std::string> names = boxes.boxFieldNames();
                if (std::find(names.begin(), names.end(), tick.name) != names.end())
                    problems.push_back("the field " + tick.name + " is a box field of form " + boxes.code() +
                                       " and a tick or choice field of form " + ticks.code() +
                                       ": the CSV and export would mix the two; rename one");
            }
    return problems;
}

// Reads one page; whatever goes wrong is the page's problem, never the batch's.
PageReading readOnePage(OpenFile& opened, const std::string& file, const PageOfBatch& place, const ReadOptions& options,
                        const std::string& folderProblem) {
    PageReading failed;
    failed.file = file;
    failed.page = place.index + 1;
    failed.extraction = options.extraction;
    if (!folderProblem.empty()) {
        failed.problems.push_back({ProblemKind::FieldImage, folderProblem, {}});
        return failed;
    }
    try {
        std::string problem;
        if (PageSource* source = opened.source(file, place.file, problem)) return readPage(*source, place.index, file, options);
        failed.problems.push_back({ProblemKind::UnreadablePage, problem, {}});
    } catch (const std::bad_alloc&) {
        failed.problems.push_back({ProblemKind::OutOfMemory, "there was not enough memory to read this page", {}});
    } catch (const std::exception& e) {
        failed.problems.push_back({ProblemKind::UnreadablePage, e.what(), {}});
    }
    return failed;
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
                      std::string(static_cast<std::size_t>(filled), '#').c_str(), done, total_, rate, static_cast<int>(left) / 60,
                      static_cast<int>(left) % 60);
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

int runRead(const std::vector<std::string>& files, const ReadCommandOptions& options, std::ostream& out, std::ostream& errors) {
    const auto start = std::chrono::steady_clock::now();
    if (const std::string hint = missingFormHint(options.dataDir, options.dataDirNamed); !hint.empty()) {
        errors << "quillon read: " << hint << "\n";
        return kUsageError;
    }
    // Two runs keeping their images in one folder would name each other's images in their records:
    // the folder is this run's alone while it lasts.
    std::optional<FileLock> keepFolderLock;
    if (options.keepImages) {
        std::string problem;
        keepFolderLock = lockKeepFolder(*options.keepImages, problem);
        if (!keepFolderLock) {
            errors << "quillon read: " << problem << "\n";
            return kUsageError;
        }
    }
    // The store is opened before a page is read, so that a store that cannot be used costs no reading.
    std::optional<BatchStore> store;
    if (!options.store.empty()) {
        std::string problem;
        store = BatchStore::open(options.store, problem);
        if (!store) {
            errors << "quillon read: " << problem << "\n";
            return kUsageError;
        }
    }
    // The records not yet in the store; they go in whole, in their order, once enough are read and
    // at the end. Those the store does not take wait for the next try.
    std::string storedRecords, storeProblem;
    std::size_t recordsWaiting = 0;
    const auto putIntoStore = [&] {
        if (!store || recordsWaiting == 0) return;
        std::string problem;
        if (store->importRecords(storedRecords, "the records read", problem)) {
            storedRecords.clear();
            recordsWaiting = 0;
            storeProblem.clear();
        } else {
            storeProblem = problem;
        }
    };
    // A folder named twice is said once, before any form's networks are loaded.
    if (const std::vector<std::string> twice = foldersNamedTwice(dataDirsOf(options)); !twice.empty()) {
        for (const std::string& problem : twice) errors << "quillon read: " << problem << "\n";
        return kUsageError;
    }
    // Each form is read once, checked whole, and shared by every worker.
    std::vector<FormDefinition> forms;
    for (const fs::path& dir : dataDirsOf(options)) forms.push_back(FormDefinition::load(dir, {options.recognizer, {}, true}));
    std::vector<std::string> problems;
    for (const FormDefinition& form : forms)
        for (const std::string& problem : definitionProblems(form)) problems.push_back(problem);
    for (const std::string& problem : formsThatCannotBeToldApart(forms)) problems.push_back(problem);
    if (!problems.empty()) {
        for (const std::string& problem : problems) errors << "quillon read: " << problem << "\n";
        return kUsageError;
    }
    // The box fields of every form, the first's first, then their tick and choice fields: the CSV's columns.
    CsvColumns columns;
    columns.rowSeparator = options.rowSeparator;
    const auto addColumn = [](std::vector<std::string>& names, const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const FormDefinition& form : forms)
        for (const std::string& name : form.boxFieldNames()) addColumn(columns.boxFields, name);
    for (const FormDefinition& form : forms)
        for (const TickField& field : form.tickFields()) addColumn(columns.tickFields, field.name);
    std::vector<const FormDefinition*> otherForms;
    for (std::size_t i = 1; i < forms.size(); ++i) otherForms.push_back(&forms[i]);
    // A page's record judges its fields by the rules of the form it was read with.
    // The form a page was read as: the one the type list accepted for it (the one its code names, or
    // the one it registered as among several); forms.size() when it was read as none.
    const auto formReadAs = [&](const PageReading& page) {
        const auto code = page.formType ? page.formType : page.pageCode;
        return static_cast<std::size_t>(
            std::find_if(forms.begin(), forms.end(), [&](const FormDefinition& f) { return code == f.code(); }) - forms.begin());
    };
    const auto recordSettingsOf = [&](const PageReading& page) {
        const std::size_t read = formReadAs(page);
        const FormDefinition& form = read < forms.size() ? forms[read] : forms.front();
        return RecordSettings{options.minConfidence, options.keepImages.has_value(), &form.rules()};
    };

    // Field images are saved only when kept; else they stay in memory while their page is read.
    const std::vector<PageOfBatch> pages = pagesOfBatch(files);
    std::vector<fs::path> imageFolders;
    if (options.keepImages) imageFolders = keptImageFolders(files, pages, *options.keepImages);

    const StopSignals stopSignals;
    std::vector<std::optional<PageReading>> results(pages.size());
    std::mutex mutex;
    std::condition_variable ready;
    std::size_t next = 0;   // the first page no worker has begun, under the mutex
    std::size_t taken = 0;  // the pages whose records the writer has taken, under the mutex
    const unsigned jobs = std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(pages.size())));
    // Workers run at most this many pages ahead of the records written, so that pages quicker to
    // read than to write (thousands failing at once) never pile up in memory.
    const std::size_t mostAhead = 8 * std::size_t{jobs} + 8;
    const auto work = [&] {
        OpenFile opened;
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                while (stopRequested() == 0 && next < pages.size() && next >= taken + mostAhead)
                    ready.wait_for(lock, std::chrono::milliseconds(100));
                if (stopRequested() != 0 || next >= pages.size()) return;  // a stop leaves the rest unread
                i = next++;
            }
            ReadOptions pageOptions;
            pageOptions.form = &forms.front();
            pageOptions.otherForms = otherForms;
            pageOptions.deskew = options.deskew;
            pageOptions.extraction = options.extraction;
            pageOptions.recognize = true;
            pageOptions.context = options.context;
            pageOptions.calibrate = options.calibrate;
            std::string folderProblem;
            if (options.keepImages) {
                folderProblem = prepareImageFolder(imageFolders[i]);
                pageOptions.fieldImageDir = imageFolders[i];
                pageOptions.replaceEarlierImages = true;  // a folder an earlier run left
            }
            PageReading reading = readOnePage(opened, files[pages[i].file], pages[i], pageOptions, folderProblem);
            for (BoxReading& box : reading.boxes) {  // recognised: no need to hold the pixels
                box.picture.reset();
                box.cleanup.reset();
            }
            const std::lock_guard lock(mutex);
            results[i] = std::move(reading);
            ready.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned j = 0; j < jobs; ++j) workers.emplace_back(work);

    // Records are written in the order the pages were given, as soon as each is ready, each as
    // one whole line. A stop writes the pages already begun and leaves the others out.
    // A workbook is written whole at the end: a sheet a form, the pages not read on one of their own.
    std::vector<Sheet> sheets;
    const auto sheetFields = [&](std::size_t form) {
        std::vector<std::string> ticks;
        for (const TickField& field : forms[form].tickFields()) ticks.push_back(field.name);
        return std::pair{forms[form].boxFieldNames(), ticks};
    };
    if (options.format == OutputFormat::Xlsx) {
        for (std::size_t f = 0; f < forms.size(); ++f) {
            const auto [boxFields, ticks] = sheetFields(f);
            sheets.push_back({"Form " + forms[f].code(), workbookHeader(boxFields, ticks), {}});
        }
        sheets.push_back({"Pages not read", workbookHeader({}, {}), {}});
    }
    const auto addToWorkbook = [&](const PageReading& page, const RecordSettings& settings) {
        const std::size_t index = page.error() ? forms.size() : formReadAs(page);
        const auto [boxFields, ticks] =
            index < forms.size() ? sheetFields(index) : std::pair<std::vector<std::string>, std::vector<std::string>>{};
        sheets[index].rows.push_back(workbookRow(page, settings, boxFields, ticks));
    };
    ProgressBar progress(errors, pages.size(), options.progress);
    if (options.format == OutputFormat::Csv) writeCsvHeader(columns, out);
    int status = kAllRead;
    std::size_t written = 0, failed = 0, characters = 0, uncertain = 0, breakingRules = 0, tickFields = 0, uncertainTicks = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        std::unique_lock lock(mutex);
        const auto settled = [&] { return results[i].has_value() || (stopRequested() != 0 && i >= next); };
        while (!settled()) ready.wait_for(lock, std::chrono::milliseconds(100));
        if (!results[i]) break;  // stopped before this page was begun
        const PageReading page = std::move(*results[i]);
        results[i].reset();
        taken = i + 1;
        lock.unlock();
        ready.notify_all();
        const RecordSettings settings = recordSettingsOf(page);
        if (options.format == OutputFormat::Csv)
            writeCsvRow(page, settings, columns, out);
        else if (options.format == OutputFormat::Xlsx)
            addToWorkbook(page, settings);
        else
            writeJsonLine(page, settings, out);
        if (store) {
            std::ostringstream record;
            writeJsonLine(page, settings, record);
            storedRecords += record.str();
            if (++recordsWaiting >= std::max<std::size_t>(options.pagesAStoreTransaction, 1)) putIntoStore();
        }
        ++written;
        characters += static_cast<std::size_t>(recognisedCharacters(page));
        uncertain += static_cast<std::size_t>(uncertainCharacters(page, settings));
        breakingRules += static_cast<std::size_t>(fieldsBreakingRules(page, settings));
        tickFields += page.tickFields.size();
        for (const TickFieldReading& field : page.tickFields) uncertainTicks += field.uncertain() ? 1 : 0;
        // A page that was not read, or whose field was not (its record says which, and why), fails.
        std::vector<std::string> whyFailed;
        if (const Problem* error = page.error())
            whyFailed.push_back(error->message);
        else
            for (const auto& [field, why] : page.fieldErrors) whyFailed.push_back(why);
        if (!whyFailed.empty()) {
            status = kSomePageFailed;
            ++failed;
        }
        for (const std::string& why : whyFailed)
            errors << (options.progress ? "\n" : "") << "quillon read: " << printableText(page.file)
                   << (pages[i].pages > 1 ? " (page " + std::to_string(page.page) + ")" : "") << ": " << printableText(why) << "\n";
        progress.update(i + 1);
    }
    for (std::jthread& worker : workers) worker.join();  // the pages in flight end before the summary
    putIntoStore();
    if (!storeProblem.empty()) {
        errors << "quillon read: the last " << recordsWaiting << " records did not go into the store: " << storeProblem << "\n";
        status = kSomePageFailed;
    }
    if (options.format == OutputFormat::Xlsx) {
        if (sheets.back().rows.empty()) sheets.pop_back();  // no page failed
        if (const std::string problem = writeWorkbook(sheets, out); !problem.empty()) {
            errors << "quillon read: " << problem << "\n";
            status = kSomePageFailed;
        }
    }
    const int stopSignal = stopRequested();
    if (!options.quiet || stopSignal != 0) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The marks' count only where the forms have them: a batch of character boxes reads as before.
        char marks[96] = "";
        if (tickFields > 0) std::snprintf(marks, sizeof marks, "; %zu of %zu tick and choice fields uncertain", uncertainTicks, tickFields);
        char summary[416];
        std::snprintf(summary, sizeof summary,
                      "quillon read: %zu pages read, %zu failed, %zu not begun; %zu characters, %zu uncertain (confidence below "
                      "%g); %zu fields breaking their rule%s; %.1f s%s\n",
                      written - failed, failed, pages.size() - written, characters, uncertain, static_cast<double>(options.minConfidence),
                      breakingRules, marks, seconds, stopSignal != 0 ? "; stopped by a signal" : "");
        errors << summary;
    }
    return afterFlushing(out, errors, "read", stopSignal != 0 ? kStoppedBySignal + stopSignal : status);
}

}  // namespace quillon::cli
