// Scanned pages of each kind: decoding a 300 dpi A4 kit page through our page source against the
// library alone decoding the same file, and a 50-page LZW TIFF read by quillon read.
#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

#include <cstdio>  // jpeglib.h needs FILE first: a block of its own, kept above

#include <jpeglib.h>
#include <poppler-document.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include "ReadCommand.h"
#include "scan/PageSource.h"

namespace quillon::bench {
namespace {

namespace fs = std::filesystem;
const fs::path kKit = fs::path(QUILLON_SHIPPED_DATA_DIR) / "form-0420";
// Used both to build the batch file and to work out pages/s, so the rate follows the file's real
// length.
constexpr int kPagesInBatchFile = 50;

// The kit page in each kind, made once per run in the temporary folder by the tools the tests use.
std::string pageFile(const std::string& kind) {
    // Only files made successfully are remembered: a failed command returns an empty path, and the
    // next call for that kind runs it again.
    static std::map<std::string, std::string> made;
    if (const auto found = made.find(kind); found != made.end()) return found->second;
    const fs::path folder = fs::temp_directory_path() / "quillon-bench-scanned";
    fs::create_directories(folder);
    const std::string in = (kKit / "pages" / "filled-01.tif").string();
    std::string fiftyPages;
    // tiffcp appends its inputs to the output in turn, so naming the same page fifty times gives a
    // fifty-page file.
    for (int i = 0; i < kPagesInBatchFile; ++i) fiftyPages += " IN";
    const std::map<std::string, std::pair<std::string, std::string>> commands = {
        {"lzw", {".tif", "tiffcp -c lzw IN OUT"}},
        {"png", {".png", "convert IN OUT"}},
        {"jpeg", {".jpg", "convert IN -quality 90 OUT"}},
        {"pdf", {".pdf", "img2pdf IN -o OUT"}},
        {"lzw-50", {".tif", "tiffcp -c lzw" + fiftyPages + " OUT"}},
    };
    // An unknown kind throws std::out_of_range here, before any command runs.
    const auto& [extension, pattern] = commands.at(kind);
    const std::string out = (folder / (kind + extension)).string();
    std::string command = pattern;
    // Each search starts again from the front of the command, so the substituted paths must not
    // themselves contain the upper-case placeholders. For "pdf" the result is img2pdf, the quoted
    // kit page, -o, and the quoted path ending in pdf.pdf.
    for (auto at = command.find("IN"); at != std::string::npos; at = command.find("IN")) command.replace(at, 2, "'" + in + "'");
    for (auto at = command.find("OUT"); at != std::string::npos; at = command.find("OUT")) command.replace(at, 3, "'" + out + "'");
    if (std::system((command + " > /dev/null 2>&1").c_str()) != 0) return {};
    return made[kind] = out;
}

// The benchmark argument indexes this list, and the decoders in BM_DecodeLibraryAlone must keep
// the same order.
const char* const kKinds[] = {"lzw", "png", "jpeg", "pdf"};

// Through our page source: opened, decoded and turned gray.
void BM_DecodeScannedPage(benchmark::State& state) {
    const std::string file = pageFile(kKinds[state.range(0)]);
    state.SetLabel(kKinds[state.range(0)]);
    for (auto _ : state) {
        std::string problem;
        const auto source = openPageSource(file, problem);
        const auto page = source ? source->readPage(0, problem) : std::nullopt;
        if (!page)
            state.SkipWithError(problem.c_str());
        else
            benchmark::DoNotOptimize(page->rows->data());
    }
}

std::unique_ptr<std::uint8_t[]> libtiffAlone(const std::string& file) {
    TIFF* tif = TIFFOpen(file.c_str(), "r");
    const tmsize_t strip = TIFFStripSize(tif);
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    // Room for every strip at full size; the last may decode to fewer bytes. A plain new[] leaves
    // the bytes unset, so no clearing is timed.
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[static_cast<std::size_t>(strip) * strips]);
    for (tstrip_t s = 0; s < strips; ++s) TIFFReadEncodedStrip(tif, s, pixels.get() + static_cast<std::size_t>(strip) * s, -1);
    TIFFClose(tif);
    return pixels;
}

std::unique_ptr<std::uint8_t[]> libpngAlone(const std::string& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_file(&image, file.c_str());
    // The format must be chosen between the two calls: the first fills in width and height, and
    // PNG_IMAGE_SIZE needs those and the format. The second converts to that format and also frees
    // the reader's state.
    image.format = PNG_FORMAT_GRAY;
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[PNG_IMAGE_SIZE(image)]);
    png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr);
    return pixels;
}

std::unique_ptr<std::uint8_t[]> libjpegAlone(const std::string& file) {
    FILE* in = std::fopen(file.c_str(), "rb");
    jpeg_decompress_struct jpeg{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the decompressor is created, since creating it can
    // already report errors.
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&jpeg);
    jpeg_stdio_src(&jpeg, in);
    jpeg_read_header(&jpeg, TRUE);
    // Reading the header sets a default output colour space, so gray has to be chosen after it and
    // before decompression starts. It also makes a pixel one byte, which the buffer size below
    // counts on.
    jpeg.out_color_space = JCS_GRAYSCALE;
    jpeg_start_decompress(&jpeg);
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[std::size_t{jpeg.output_width} * jpeg.output_height]);
    while (jpeg.output_scanline < jpeg.output_height) {
        // jpeg_read_scanlines advances output_scanline, so each pass points at the next row and
        // the loop ends after the last.
        JSAMPROW row = pixels.get() + std::size_t{jpeg.output_scanline} * jpeg.output_width;
        jpeg_read_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_decompress(&jpeg);
    jpeg_destroy_decompress(&jpeg);
    std::fclose(in);
    return pixels;
}

std::unique_ptr<std::uint8_t[]> popplerAlone(const std::string& file) {
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file));
    std::unique_ptr<poppler::page> page(document->create_page(0));
    poppler::page_renderer renderer;
    renderer.set_image_format(poppler::image::format_gray8);
    // 300 dpi on both axes matches the scan inside the PDF, so the page is rendered at about its
    // own pixel size.
    const poppler::image image = renderer.render_page(page.get(), 300, 300);
    // Poppler's own image is its result; a byte of it is kept so that nothing is optimised away.
    std::unique_ptr<std::uint8_t[]> pixels(new std::uint8_t[1]);
    pixels[0] = static_cast<std::uint8_t>(image.const_data()[0]);
    return pixels;
}

// The library alone, in its plainest way to 8-bit gray, on the same file.
void BM_DecodeLibraryAlone(benchmark::State& state) {
    const std::string file = pageFile(kKinds[state.range(0)]);
    state.SetLabel(kKinds[state.range(0)]);
    using Decoder = std::unique_ptr<std::uint8_t[]> (*)(const std::string&);
    // In the order of kKinds, so one argument picks both the file and its decoder.
    const Decoder decoders[] = {libtiffAlone, libpngAlone, libjpegAlone, popplerAlone};
    // The temporary buffer lives until the end of the statement, so its allocation and release are
    // part of each timed round.
    for (auto _ : state) benchmark::DoNotOptimize(decoders[state.range(0)](file).get());
}

BENCHMARK(BM_DecodeScannedPage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeLibraryAlone)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

// A document feeder's 50 pages in one LZW file, read whole by quillon read.
void BM_ReadMultiPageTiff(benchmark::State& state) {
    // Built before timing starts; every iteration then reads the same file.
    const std::vector<std::string> files = {pageFile("lzw-50")};
    cli::ReadCommandOptions options;
    options.dataDir = kKit;
    options.jobs = static_cast<unsigned>(state.range(0));
    options.quiet = true;
    for (auto _ : state) {
        std::ostringstream out, errors;
        if (cli::runRead(files, options, out, errors) != 0) state.SkipWithError(errors.str().c_str());
    }
    // Pages over all iterations divided by elapsed time: 4 iterations in 10 seconds are 200 pages,
    // or 20 pages/s.
    state.counters["pages/s"] = benchmark::Counter(double(kPagesInBatchFile) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadMultiPageTiff)->ArgName("jobs")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
}  // namespace quillon::bench
