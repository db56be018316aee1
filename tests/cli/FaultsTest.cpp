// quillon read on an operator's bad day: each fault with the exit status, the record's error kind
// and what is left on disk. Nothing is lost without an error, nothing is written outside its
// folder, and no private folder outlives the run.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "ExtractCommand.h"
#include "QuietCommand.h"
#include "ReadCommand.h"
#include "ShippedKit.h"
#include "TempDir.h"
#include "TiffFileBuilder.h"
#include "common/FileLock.h"
#include "image/PageLimits.h"
#include "scan/PageSource.h"

namespace quillon::cli {
namespace {

namespace fs = std::filesystem;
using test::kitPage;
using test::kKit;

using test::jsonRecords;

// Every file below `folder`, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

// A batch in a sandbox: a data directory of its own, a folder for pages, a keep folder, an
// outside folder nothing may touch, and TMPDIR pointed at a folder that must end empty.
class Batch {
public:
    Batch() {
        test::copyDataFiles(kKit, data.path());
        setenv("TMPDIR", tmp.path().c_str(), 1);
        std::ofstream(outside.file("precious.txt")) << "keep me";
        options.dataDir = data.path();
        options.jobs = 2;
    }
    ~Batch() {
        unsetenv("TMPDIR");
        setLongestPageDrawing(kLongestPageDrawing);
    }

    std::string page(const std::string& name, int kitNumber) const {
        const fs::path path = pages.path() / name;
        fs::create_directories(path.parent_path());
        fs::copy_file(kitPage(kitNumber), path, fs::copy_options::overwrite_existing);
        return path.string();
    }
    int run(const std::vector<std::string>& list) {
        out.str({});
        errors.str({});
        return runRead(list, options, out, errors);
    }

    test::TempDir data, pages, keep, outside, tmp;
    ReadCommandOptions options;
    std::ostringstream out, errors;
};

struct PageFault {
    const char* name;
    // Sets the fault up and returns the pages to read.
    std::function<std::vector<std::string>(Batch&)> cause;
    int status;
    std::vector<std::string> errorKinds;  // of each record, "" for a page read
    const char* says = "";                // in the first record's error message
};

class PageFaultTest : public ::testing::TestWithParam<PageFault> {};

TEST_P(PageFaultTest, NothingLostNothingOutsideTheRightStatus) {
    Batch batch;
    const std::vector<std::string> pages = GetParam().cause(batch);
    EXPECT_EQ(batch.run(pages), GetParam().status) << batch.errors.str();
    const auto parsed = jsonRecords(batch.out.str());
    ASSERT_EQ(parsed.size(), GetParam().errorKinds.size()) << batch.out.str();
    for (std::size_t i = 0; i < parsed.size(); ++i)
        EXPECT_EQ(parsed[i].contains("error") ? parsed[i]["error"]["kind"].get<std::string>() : "", GetParam().errorKinds[i])
            << "record " << i << ": " << parsed[i].value("error", nlohmann::json{}).dump();
    if (*GetParam().says) {
        EXPECT_NE(parsed.at(0)["error"]["message"].get<std::string>().find(GetParam().says), std::string::npos)
            << parsed[0]["error"].dump();
    }
    EXPECT_EQ(filesBelow(batch.outside.path()), std::set<std::string>{"precious.txt"});
    std::ifstream precious(batch.outside.file("precious.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "keep me");
    EXPECT_TRUE(fs::is_empty(batch.tmp.path())) << "no private folder outlives the run";
}

using test::runQuietly;

// A kit page as a progressive JPEG whose first scan comes `repeats` times more at the end: each is
// a pass over the page for libjpeg.
std::string progressiveJpegOfManyScans(Batch& b, int repeats) {
    const std::string path = b.pages.file("scans.jpg");
    EXPECT_EQ(runQuietly("convert '" + kitPage(1).string() + "' -interlace JPEG -quality 40 '" + path + "'"), 0);
    std::vector<std::uint8_t> bytes = test::readFileBytes(path);
    // The first scan, the page's DC values, runs from its marker to the next marker (a 0xFF not
    // followed by a stuffed 0 or a restart number); its tables stay in force to the end.
    std::size_t first = 0;
    while (first + 1 < bytes.size() && !(bytes[first] == 0xFF && bytes[first + 1] == 0xDA)) ++first;
    std::size_t next = first + 2;
    while (next + 1 < bytes.size() && !(bytes[next] == 0xFF && bytes[next + 1] != 0 && (bytes[next + 1] < 0xD0 || bytes[next + 1] > 0xD7)))
        ++next;
    const std::size_t end = bytes.size() - 2;  // the end-of-image marker
    const std::vector<std::uint8_t> scan(bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                         bytes.begin() + static_cast<std::ptrdiff_t>(next));
    for (int i = 0; i < repeats; ++i) bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(end), scan.begin(), scan.end());
    test::writeFileBytes(path, bytes);
    return path;
}

// A PDF page whose form draws another form 16 times, that one the next, `depth` levels down: a
// couple of kilobytes that would take Poppler days to draw.
std::string formsDrawingForms(Batch& b, int depth) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /XObject << /F 5 0 R >> >> "
                                     "/Contents 4 0 R >>"};
    const auto stream = [](const std::string& dictionary, const std::string& content) {
        return "<< " + dictionary + " /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    objects.push_back(stream("", "/F Do"));
    const std::string form = "/Type /XObject /Subtype /Form /BBox [0 0 595 842]";
    std::string sixteen;
    for (int i = 0; i < 16; ++i) sixteen += "/F Do ";
    for (int level = depth; level > 0; --level)  // object 5 + (depth - level) draws the next one 16 times
        objects.push_back(stream(form + " /Resources << /XObject << /F " + std::to_string(objects.size() + 2) + " 0 R >> >>", sixteen));
    objects.push_back(stream(form, "0 0 10 10 re f"));
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer << /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    const std::string path = b.pages.file("forms.pdf");
    std::ofstream(path, std::ios::binary) << pdf;
    return path;
}

// A white page whose file states 150 dpi: the two resolutions go after the directory, which
// makeGrayPage puts last, so the file is laid out once to learn where.
std::vector<std::uint8_t> pageStating150Dpi(std::int32_t width, std::int32_t height) {
    constexpr std::uint16_t kRational = 5, kXResolution = 282, kYResolution = 283;
    test::GrayPageSpec spec{.width = width,
                            .height = height,
                            .pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 255)};
    spec.changes = {{kXResolution, {kRational, 1, 0}}, {kYResolution, {kRational, 1, 0}}};
    const auto end = static_cast<std::uint32_t>(test::makeGrayPage(spec).size());
    spec.changes = {{kXResolution, {kRational, 1, end}}, {kYResolution, {kRational, 1, end + 8}}};
    std::vector<std::uint8_t> bytes = test::makeGrayPage(spec);
    for (int i = 0; i < 2; ++i)
        for (const std::uint32_t word : {150u, 1u})
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
    return bytes;
}

std::vector<std::string> threeScansOfOneName(Batch& b) {
    b.options.keepImages = b.keep.path();
    return {b.page("A/scan-2.tif", 1), b.page("A/scan.tif", 2), b.page("B/scan.tif", 3)};
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PageFaultTest,
    ::testing::Values(PageFault{"pages_of_one_name_keep_their_own_folders", threeScansOfOneName, 0, {"", "", ""}},
                      PageFault{"a_keep_folder_planted_as_a_link_is_not_followed",
                                [](Batch& b) {
                                    b.options.keepImages = b.keep.path();
                                    fs::create_directory_symlink(b.outside.path(), b.keep.path() / "1-scan");
                                    return std::vector<std::string>{b.page("scan.tif", 1)};
                                },
                                1,
                                {"field-image"}},
                      PageFault{"a_field_image_that_cannot_be_written_fails_its_page",
                                [](Batch& b) {
                                    b.options.keepImages = b.keep.path();
                                    fs::create_directories(b.keep.path() / "1-scan" / "Pin_0.tif");  // a folder in the way
                                    return std::vector<std::string>{b.page("scan.tif", 1), b.page("other.tif", 2)};
                                },
                                1,
                                {"field-image", ""}},
                      PageFault{"a_page_far_wider_than_any_page_is_refused_before_memory_is_taken",
                                [](Batch& b) {
                                    // 4 KB on disk, a claim of 40001 x 20000 pixels in a sparse file.
                                    const std::string path = b.pages.file("sparse.tif");
                                    test::writeFileBytes(path, test::makeGrayPage({.width = 40001, .height = 2}));
                                    fs::resize_file(path, 40001ull * 20000 + 4096);
                                    return std::vector<std::string>{path, b.page("good.tif", 1)};
                                },
                                1,
                                {"unreadable-page", ""}},
                      PageFault{"a_line_region_larger_than_any_page_is_cut_no_larger_than_the_page",
                                [](Batch& b) {
                                    std::ofstream(b.data.path() / "Regions_0420.txt", std::ios::trunc) << "line 10 10 0 0 32767 32767\n";
                                    return std::vector<std::string>{b.page("scan.tif", 1)};
                                },
                                0,
                                {""}},
                      PageFault{"a_fifo_is_refused_without_waiting_on_it",
                                [](Batch& b) {
                                    const std::string fifo = b.pages.file("fifo.tif");
                                    ::mkfifo(fifo.c_str(), 0600);
                                    return std::vector<std::string>{fifo};
                                },
                                1,
                                {"unreadable-page"}},
                      PageFault{"a_black_page_is_no_form",
                                [](Batch& b) {
                                    const std::string path = b.pages.file("black.tif");
                                    test::writeFileBytes(
                                        path, test::makeGrayPage(
                                                  {.width = 2480, .height = 3508, .pixels = std::vector<std::uint8_t>(2480 * 3508, 0)}));
                                    return std::vector<std::string>{path};
                                },
                                1,
                                {"no-mark"}},
                      PageFault{"a_noise_page_is_no_form",
                                [](Batch& b) {
                                    std::vector<std::uint8_t> noise(2480 * 3508);
                                    std::uint32_t state = 12345;
                                    for (std::uint8_t& pixel : noise)
                                        pixel = static_cast<std::uint8_t>((state = state * 1103515245 + 12345) >> 24);
                                    const std::string path = b.pages.file("noise.tif");
                                    test::writeFileBytes(path, test::makeGrayPage({.width = 2480, .height = 3508, .pixels = noise}));
                                    return std::vector<std::string>{path};
                                },
                                1,
                                {"no-mark"}},
                      PageFault{"a_progressive_jpeg_of_endless_scans_is_refused_at_its_hundredth",
                                [](Batch& b) {
                                    return std::vector<std::string>{progressiveJpegOfManyScans(b, 150), b.page("good.tif", 1)};
                                },
                                1,
                                {"unreadable-page", ""},
                                "more than 100 scans"},
                      PageFault{"a_jpeg_cut_short_is_a_failed_page_not_one_with_empty_fields",
                                [](Batch& b) {
                                    const std::string path = b.pages.file("cut.jpg");
                                    EXPECT_EQ(runQuietly("convert '" + kitPage(1).string() + "' '" + path + "'"), 0);
                                    fs::resize_file(path, fs::file_size(path) * 3 / 10);
                                    return std::vector<std::string>{path};
                                },
                                1,
                                {"unreadable-page"},
                                "Premature end of JPEG file"},
                      PageFault{"a_pdf_of_forms_drawing_forms_is_given_up_at_the_time_limit",
                                [](Batch& b) {
                                    setLongestPageDrawing(std::chrono::seconds(1));
                                    return std::vector<std::string>{formsDrawingForms(b, 7), b.page("good.tif", 1)};
                                },
                                1,
                                {"unreadable-page", ""},
                                "was still being drawn after 1.00 s"},
                      PageFault{"a_small_page_stating_a_low_resolution_is_refused_before_it_is_enlarged",
                                [](Batch& b) {
                                    // 20001 pixels at 150 dpi would become 40002 at 300: wider than any page.
                                    const std::string path = b.pages.file("wide.tif");
                                    test::writeFileBytes(path, pageStating150Dpi(20001, 2));
                                    return std::vector<std::string>{path};
                                },
                                1,
                                {"unreadable-page"},
                                "40002 x 4 pixels are more than a page has"},
                      PageFault{"a_rule_that_would_backtrack_for_ever_is_matched_in_linear_time",
                                [](Batch& b) {
                                    std::ofstream(b.data.path() / "FieldRules.txt") << "Address 1 ([\\s\\S]|[\\s\\S]|[\\s\\S])*Q\n"
                                                                                       "Name 1 ([\\s\\S]+[\\s\\S]+)+Q\n";
                                    return std::vector<std::string>{b.page("scan.tif", 1)};
                                },
                                0,
                                {""}},
                      PageFault{"a_rule_nested_twenty_thousand_deep_is_taken_without_overflowing_the_stack",
                                [](Batch& b) {
                                    std::ofstream(b.data.path() / "FieldRules.txt")
                                        << "Pin 6 " << std::string(20'000, '(') << std::string(20'000, ')') << "\n";
                                    return std::vector<std::string>{b.page("scan.tif", 1)};
                                },
                                0,
                                {""}},
                      PageFault{"a_rule_of_a_hundred_thousand_characters_is_taken",
                                [](Batch& b) {
                                    std::ofstream(b.data.path() / "FieldRules.txt") << "Name 1 " << std::string(100'000, 'A') << "\n";
                                    return std::vector<std::string>{b.page("scan.tif", 1)};
                                },
                                0,
                                {""}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether this process has a child whose name (as the system shortens it) is `name`.
bool hasChildNamed(const std::string& name) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, command, state;
        long parent = 0;
        if (stat >> pid >> command >> state >> parent && parent == ::getpid() && command == "(" + name + ")") return true;
    }
    return false;
}

TEST(Faults, AStopSignalEndsAPageBeingDrawn) {
    Batch batch;
    batch.options.quiet = true;
    // No model is tried in a forked child while the thread below runs: a fork copies no thread.
    batch.options.recognizer = RecognizerChoice::Wavelet;
    const std::string pdf = formsDrawingForms(batch, 7);
    // The stop comes once the page is being drawn, when the read's handler is in place to take it.
    std::jthread stopper([] {
        for (int tries = 0; tries < 600 && !hasChildNamed("quillon-pdf-pag"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::raise(SIGTERM);
    });
    EXPECT_EQ(batch.run({pdf}), 128 + SIGTERM);
    const auto parsed = jsonRecords(batch.out.str());
    ASSERT_EQ(parsed.size(), 1u) << "the page begun has its record";
    EXPECT_NE(parsed[0]["error"]["message"].get<std::string>().find("was stopped by a signal"), std::string::npos) << parsed[0];
}

TEST(Faults, AFailedPageSaysHowItWasToBeExtracted) {
    Batch batch;
    batch.options.extraction = ExtractionMode::Adaptive;
    ASSERT_EQ(batch.run({batch.pages.file("missing.tif")}), 1);
    EXPECT_EQ(jsonRecords(batch.out.str()).at(0)["extraction"], "adaptive");
}

TEST(Faults, PagesOfOneNameKeepImagesOfTheirOwnPageOnly) {
    Batch batch;
    ASSERT_EQ(batch.run(threeScansOfOneName(batch)), 0) << batch.errors.str();
    const auto parsed = jsonRecords(batch.out.str());
    const std::vector<std::string> folders{"1-scan-2", "2-scan", "3-scan"};
    for (std::size_t i = 0; i < folders.size(); ++i) {
        // The field images in a page's folder are the ones its record names, and no others.
        std::set<std::string> named;
        for (const auto& [field, reading] : parsed[i]["fields"].items())
            for (const auto& box : reading["boxes"])
                if (box.contains("image")) named.insert(box["image"].get<std::string>());
        for (const auto& region : parsed[i]["lineRegions"]) named.insert(region["image"].get<std::string>());
        EXPECT_EQ(filesBelow(batch.keep.path() / folders[i]), named) << folders[i];
    }
}

// A model missing from the data directory, or one that is no valid model, is as much a set-up
// fault as a definition file: said once, before any page, however many fields and pages it would
// fail.
TEST(Faults, AModelFileMissingOrInvalidIsRefusedOnceBeforeAnyPage) {
    const fs::path findings = test::testDataDir() / "fuzz-findings" / "model-file";
    const struct {
        const char* kind;
        std::function<void(const fs::path&)> make;
        std::string says;
    } cases[] = {
        {"missing", [](const fs::path&) {}, " is missing (the model of Name)"},
        {"a link to nothing", [](const fs::path& model) { fs::create_symlink(model.parent_path() / "gone.onnx", model); },
         " is a link to nothing (the model of Name)"},
        {"text", [](const fs::path& model) { std::ofstream(model) << "not a model"; }, " is not an ONNX model"},
        {"weights shorter than their dimensions",
         [&](const fs::path& model) { fs::copy_file(findings / "initializer-overread.onnx", model); },
         " fails validation: it stores 144 bytes for the weights onnx::Conv_17"},
    };
    for (const auto& bad : cases) {
        SCOPED_TRACE(bad.kind);
        Batch batch;
        const fs::path model = batch.data.path() / "English_Abh.onnx";
        fs::remove(model);
        bad.make(model);
        batch.options.recognizer = RecognizerChoice::Convolutional;
        EXPECT_EQ(batch.run({kitPage(1).string(), kitPage(2).string()}), 2);
        EXPECT_EQ(batch.out.str(), "") << "no page is read";
        const std::string said = model.string() + bad.says;
        const std::string errors = batch.errors.str();
        EXPECT_NE(errors.find(said), std::string::npos) << errors;
        EXPECT_EQ(errors.find(said), errors.rfind(said)) << "said once";
    }
}

// One form named fifty times, some of them by another spelling: said once, as one line, before any
// of its networks is loaded.
TEST(Faults, AFolderNamedManyTimesIsSaidOnceBeforeAnyFormIsLoaded) {
    Batch batch;
    for (int i = 0; i < 48; ++i) batch.options.otherDataDirs.push_back(batch.data.path());
    batch.options.otherDataDirs.push_back(batch.data.path() / ".");
    EXPECT_EQ(batch.run({kitPage(1).string()}), 2);
    EXPECT_EQ(batch.out.str(), "");
    EXPECT_EQ(batch.errors.str(), "quillon read: --data names the folder " + batch.data.path().string() + " and " +
                                      (batch.data.path() / ".").string() + " 50 times: give each form once\n");
}

// Two batches keeping their images in one folder at once would each record the other's images: the
// second is refused, naming the process that keeps its images there, and writes nothing.
TEST(Faults, AKeepFolderInUseByAnotherRunIsRefused) {
    Batch batch;
    batch.options.keepImages = batch.keep.path();
    std::string problem;
    std::optional<FileLock> first = FileLock::tryTake(fs::canonical(batch.keep.path()), problem);
    ASSERT_TRUE(first) << problem;
    std::ofstream(FileLock::lockFileOf(fs::canonical(batch.keep.path()))) << "4242\n";
    EXPECT_EQ(batch.run({kitPage(1).string()}), 2);
    EXPECT_EQ(batch.out.str(), "");
    EXPECT_NE(batch.errors.str().find("keeps the images of another quillon read (process 4242)"), std::string::npos) << batch.errors.str();
    EXPECT_TRUE(fs::is_empty(batch.keep.path()));
    first.reset();
    EXPECT_EQ(batch.run({kitPage(1).string()}), 0) << batch.errors.str();
}

// A stream whose writes all fail, as standard output redirected to /dev/full.
class FullDevice : public std::streambuf {
protected:
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(Faults, RecordsThatCannotBeWrittenFailTheRun) {
    Batch batch;
    FullDevice full;
    std::ostream out(&full);
    EXPECT_EQ(runRead({kitPage(1).string()}, batch.options, out, batch.errors), 1);
    EXPECT_NE(batch.errors.str().find("could not all be written"), std::string::npos);
}

// Everything made in a folder while it is watched, even what is gone again before anyone looks.
class CreationWatch {
public:
    CreationWatch() : fd_(inotify_init1(IN_NONBLOCK)) {}
    ~CreationWatch() { close(fd_); }
    void watch(const fs::path& folder) { ASSERT_GE(inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO), 0); }
    std::vector<std::string> made() const {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = read(fd_, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                names.emplace_back(event->len ? event->name : "");
                at += sizeof(inotify_event) + event->len;
            }
        return names;
    }

private:
    int fd_;
};

// Without kept images a batch writes nothing but its records: no field image, not even for a
// moment in a temporary folder, so a missing or full temporary folder cannot stop it.
TEST(Faults, ABatchThatKeepsNoImagesCreatesNoFile) {
    Batch batch;
    CreationWatch watch;
    watch.watch(batch.tmp.path());
    watch.watch(batch.data.path());
    std::vector<std::string> list;
    for (int i = 0; i < 10; ++i) list.push_back(kitPage(i % 5 + 1).string());
    setenv("TMPDIR", (batch.tmp.path() / "gone").c_str(), 1);
    EXPECT_EQ(batch.run(list), 0) << batch.errors.str();
    EXPECT_EQ(jsonRecords(batch.out.str()).size(), 10u);
    EXPECT_EQ(watch.made(), std::vector<std::string>{});
}

// Raises SIGTERM the moment the first record is complete, as an operator's kill mid-batch.
class TerminatingStream : public std::stringbuf {
protected:
    int_type overflow(int_type c) override {
        if (c == '\n' && !raised_) {
            raised_ = true;
            std::raise(SIGTERM);
        }
        return std::stringbuf::overflow(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize i = 0; i < n; ++i) overflow(traits_type::to_int_type(s[i]));
        return n;
    }

private:
    bool raised_ = false;
};

TEST(Faults, ATerminatedBatchWritesWholeRecordsAndLeavesNoPrivateFolder) {
    Batch batch;
    batch.options.jobs = 1;
    batch.options.quiet = true;
    std::vector<std::string> pages(6, kitPage(1).string());
    TerminatingStream buffer;
    std::ostream out(&buffer);
    EXPECT_EQ(runRead(pages, batch.options, out, batch.errors), 128 + SIGTERM);
    const auto parsed = jsonRecords(buffer.str());  // every line parses: no half record
    EXPECT_GE(parsed.size(), 1u);
    EXPECT_LT(parsed.size(), pages.size()) << "the pages not begun are left out";
    EXPECT_TRUE(fs::is_empty(batch.tmp.path()));
    EXPECT_NE(batch.errors.str().find("stopped by a signal"), std::string::npos);
}

TEST(Faults, AFieldImageNameTakenByALinkReplacesTheLinkNotItsTarget) {
    Batch batch;
    fs::create_symlink(batch.outside.path() / "precious.txt", batch.data.path() / "Name_0.tif");
    ReadCommandOptions& options = batch.options;
    options.keepImages = batch.keep.path();
    fs::create_directory(batch.keep.path() / "1-filled-01");
    fs::create_symlink(batch.outside.path() / "precious.txt", batch.keep.path() / "1-filled-01" / "Name_0.tif");
    EXPECT_EQ(batch.run({kitPage(1).string()}), 0) << batch.errors.str();
    EXPECT_FALSE(fs::is_symlink(batch.keep.path() / "1-filled-01" / "Name_0.tif")) << "the link itself is replaced";
    std::ostringstream images, messages;
    EXPECT_EQ(runExtract(kitPage(1).string(), 1, batch.data.path(), ExtractionMode::Adaptive, images, messages), 0) << messages.str();
    EXPECT_FALSE(fs::is_symlink(batch.data.path() / "Name_0.tif"));
    std::ifstream precious(batch.outside.file("precious.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(precious), {}), "keep me");
}

TEST(Faults, AFileNameThatIsNotUtf8CanBeRecoveredFromItsRecord) {
    Batch batch;
    const std::string name = batch.page(std::string("scan-\xFF\xFE.tif"), 1);
    ASSERT_EQ(batch.run({name}), 0) << batch.errors.str();
    const auto parsed = jsonRecords(batch.out.str());
    ASSERT_TRUE(parsed[0].contains("fileBytes"));
    const std::string encoded = parsed[0]["fileBytes"];
    std::string exact;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '%') {
            exact += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            exact += encoded[i];
        }
    }
    EXPECT_EQ(exact, name);
}

}  // namespace
}  // namespace quillon::cli
