// PDF pages are drawn through Poppler's own classes rather than its C++ wrapper: only they take
// a callback that can give a page up part-way, which a page of forms drawing forms needs, and
// only they draw straight into gray.
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

#include "common/StopRequest.h"
#include "image/PageLimits.h"
#include "scan/PageSources.h"

namespace quillon {

namespace {

// The reference page's resolution: a PDF page is drawn at it, so that its boxes need no resampling.
constexpr double kRenderDotsPerInch = 300.0;
constexpr double kPointsPerInch = 72.0;

std::atomic<std::chrono::milliseconds::rep> g_longestDrawing{std::chrono::milliseconds(kLongestPageDrawing).count()};

// Poppler reports through one function for the whole process: it lands in the messages of
// whichever page this thread is reading, and never on the terminal.
thread_local std::vector<std::string>* t_popplerMessages = nullptr;

void collectPopplerMessage(ErrorCategory, Goffset, const char* message) {
    constexpr std::size_t kMessagesKept = 20;
    if (t_popplerMessages && t_popplerMessages->size() < kMessagesKept) t_popplerMessages->emplace_back(message);
}

// Poppler's settings, made once for the process and kept for its life.
void preparePoppler() { static const GlobalParamsIniter settings(collectPopplerMessage); }

class MessagesOfThisThread {
public:
    explicit MessagesOfThisThread(std::vector<std::string>& messages) {
        preparePoppler();
        t_popplerMessages = &messages;
    }
    ~MessagesOfThisThread() { t_popplerMessages = nullptr; }
    MessagesOfThisThread(const MessagesOfThisThread&) = delete;
    MessagesOfThisThread& operator=(const MessagesOfThisThread&) = delete;
};

std::string withMessages(std::string what, const std::vector<std::string>& messages) {
    return messages.empty() ? what : what + " (" + messages.back() + ")";
}

// Asked by Poppler between drawing operations: whether to give the page up.
struct DrawingLimit {
    std::chrono::steady_clock::time_point deadline;
    bool timedOut = false;
    int stopSignal = 0;
};

bool shouldGiveUp(void* data) {
    auto* limit = static_cast<DrawingLimit*>(data);
    limit->stopSignal = stopRequested();
    limit->timedOut = std::chrono::steady_clock::now() > limit->deadline;
    return limit->stopSignal != 0 || limit->timedOut;
}

class PdfSource : public PageSource {
public:
    explicit PdfSource(std::unique_ptr<PDFDoc> document) : document_(std::move(document)) {}
    PageFormat format() const override { return PageFormat::Pdf; }
    int pageCount() const override { return document_->getNumPages(); }

protected:
    std::optional<ScannedPage> decodePage(int index, std::string& problem) override {
        std::vector<std::string> messages;
        const MessagesOfThisThread collecting(messages);
        const int number = index + 1;
        const std::string which = "its page " + std::to_string(number);
        if (!document_->getPage(number)) {
            problem = withMessages(which + " cannot be found", messages);
            return std::nullopt;
        }
        // The size is known before anything is drawn; a turned page swaps its sides.
        const double scale = kRenderDotsPerInch / kPointsPerInch;
        double width = std::ceil(std::abs(document_->getPageCropWidth(number)) * scale);
        double height = std::ceil(std::abs(document_->getPageCropHeight(number)) * scale);
        if (document_->getPageRotate(number) % 180 != 0) std::swap(width, height);
        if (!(width >= 1 && height >= 1)) {
            problem = which + " has no size";
            return std::nullopt;
        }
        if (const auto tooLarge = pageSizeProblem(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
            problem = *tooLarge;
            return std::nullopt;
        }
        SplashColor paper{};
        paper[0] = 0xFF;
        SplashOutputDev drawing(splashModeMono8, 1, false, paper);
        drawing.setFontAntialias(true);
        drawing.setVectorAntialias(true);
        drawing.startDoc(document_.get());
        const std::chrono::milliseconds longest(g_longestDrawing.load());
        DrawingLimit limit{std::chrono::steady_clock::now() + longest};
        document_->displayPage(&drawing, number, kRenderDotsPerInch, kRenderDotsPerInch, 0, false, true, false, shouldGiveUp, &limit);
        if (limit.stopSignal != 0) {
            problem = "drawing " + which + " was stopped by a signal";
            return std::nullopt;
        }
        if (limit.timedOut) {
            problem = which + " was still being drawn after " + std::to_string(longest.count() / 1000.0).substr(0, 4) +
                      " s and was given up (a page of forms that draw each other many times over?)";
            return std::nullopt;
        }
        const SplashBitmap* image = drawing.getBitmap();
        if (!image || image->getMode() != splashModeMono8 || image->getWidth() <= 0 || image->getHeight() <= 0) {
            problem = withMessages(which + " cannot be drawn", messages);
            return std::nullopt;
        }
        ScannedPage scanned{std::make_shared<RowArray>(image->getHeight(), image->getWidth()), {kRenderDotsPerInch, kRenderDotsPerInch}, {}, {}};
        for (std::int32_t y = 0; y < image->getHeight(); ++y)
            std::memcpy((*scanned.rows)[y], image->getDataPtr() + std::ptrdiff_t{y} * image->getRowSize(),
                        static_cast<std::size_t>(image->getWidth()));
        scanned.warnings = std::move(messages);
        return scanned;
    }

private:
    std::unique_ptr<PDFDoc> document_;
};

// Whether the file's last kilobyte holds the end-of-file marker every whole PDF ends with.
bool endsAsAPdfEnds(const std::string& file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, 1024);
    std::string end(static_cast<std::size_t>(std::max<std::streamoff>(tail, 0)), '\0');
    in.seekg(size - tail);
    in.read(end.data(), tail);
    return in && end.find("%%EOF") != std::string::npos;
}

}  // namespace

void setLongestPageDrawing(std::chrono::milliseconds limit) { g_longestDrawing = limit.count(); }

std::unique_ptr<PageSource> openPdf(const std::string& file, std::string& problem) {
    if (!isRegularFile(file, problem)) return nullptr;
    std::vector<std::string> messages;
    const MessagesOfThisThread collecting(messages);
    auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(file));
    if (!document->isOk()) {
        problem = document->getErrorCode() == errEncrypted ? "it is protected by a password"
                                                            : withMessages("it is not a PDF that can be read", messages);
        return nullptr;
    }
    if (document->getNumPages() <= 0) {
        problem = endsAsAPdfEnds(file) ? withMessages("it has no pages", messages)
                                       : withMessages("it is cut short: it lacks the end a PDF has, and no page of it can be found", messages);
        return nullptr;
    }
    return std::make_unique<PdfSource>(std::move(document));
}

}  // namespace quillon
