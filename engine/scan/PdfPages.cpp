// A PDF is opened here, through Poppler's own classes, for its pages and their sizes; each page is
// drawn by the page drawer, quillon-pdf-page, in a child process. Poppler cannot be stopped
// part-way through a page (its abort callback is never reached by drawings that draw each other),
// and a page of such drawings would take days: a child can be ended at a time limit or at a stop
// signal, and whatever it leaves behind goes with it.
#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <goo/GooString.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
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

// Where the page drawer is: beside the running program, as an installed program has it, else
// where the build made it.
std::string pageDrawerProgram() {
    std::error_code error;
    const std::filesystem::path beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "quillon-pdf-page";
    if (!error && std::filesystem::is_regular_file(beside, error)) return beside.string();
    return QUILLON_PDF_PAGE_DRAWER;
}

// The page drawer, started with its output on a pipe, and ended, whatever it is doing, when the
// object goes.
class PageDrawer {
public:
    PageDrawer(const std::string& file, int page) {
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        const std::string program = pageDrawerProgram(), pageText = std::to_string(page), dpiText = std::to_string(kRenderDotsPerInch);
        std::vector<char*> arguments{const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                                     const_cast<char*>(pageText.c_str()), const_cast<char*>(dpiText.c_str()), nullptr};
        if (::posix_spawn(&child_, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0) child_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(output[1]);
        if (child_ < 0) ::close(output[0]);
        else output_ = output[0];
    }
    ~PageDrawer() {
        if (output_ >= 0) ::close(output_);
        if (child_ > 0) {
            ::kill(child_, SIGKILL);
            while (::waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }
    PageDrawer(const PageDrawer&) = delete;
    PageDrawer& operator=(const PageDrawer&) = delete;

    bool started() const { return output_ >= 0; }

    enum class Read { Some, End, TimedOut, Stopped };
    // Up to `size` bytes of the drawer's output into `into`, waiting no later than `deadline` and
    // no longer than a stop request.
    Read read(char* into, std::size_t size, std::size_t& got, std::chrono::steady_clock::time_point deadline) {
        constexpr int kStopCheckMilliseconds = 100;
        got = 0;
        for (;;) {
            if (stopRequested() != 0) return Read::Stopped;
            if (std::chrono::steady_clock::now() > deadline) return Read::TimedOut;
            pollfd ready{output_, POLLIN, 0};
            const int events = ::poll(&ready, 1, kStopCheckMilliseconds);
            if (events < 0 && errno != EINTR) return Read::End;
            if (events <= 0) continue;
            const ssize_t count = ::read(output_, into, size);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return Read::End;
            got = static_cast<std::size_t>(count);
            return Read::Some;
        }
    }

private:
    pid_t child_ = -1;
    int output_ = -1;
};

// The drawer's answer: its head line, Poppler's messages, then the pixels.
struct DrawnPage {
    std::optional<ScannedPage> page;
    std::string problem;
};

DrawnPage drawInAChild(const std::string& file, int number, std::uint64_t width, std::uint64_t height) {
    const std::string which = "its page " + std::to_string(number);
    const std::chrono::milliseconds longest(g_longestDrawing.load());
    const auto deadline = std::chrono::steady_clock::now() + longest;
    PageDrawer drawer(file, number);
    if (!drawer.started()) return {std::nullopt, which + " cannot be drawn: the page drawer quillon-pdf-page cannot be started"};
    // The head: lines up to the last message, a few kilobytes at most.
    constexpr std::size_t kLongestHead = 64 * 1024;
    std::string head;
    std::vector<std::string> lines;
    std::size_t messagesLeft = 0;
    bool counted = false;
    std::array<char, 65536> chunk{};
    std::string rest;  // bytes past the head
    const auto failure = [&](PageDrawer::Read why) -> DrawnPage {
        if (why == PageDrawer::Read::Stopped) return {std::nullopt, "drawing " + which + " was stopped by a signal"};
        if (why == PageDrawer::Read::TimedOut)
            return {std::nullopt, which + " was still being drawn after " + std::to_string(longest.count() / 1000.0).substr(0, 4) +
                                      " s and was given up (a page of drawings that draw each other many times over?)"};
        return {std::nullopt, withMessages(which + " cannot be drawn", std::vector<std::string>(lines.begin() + std::min<std::size_t>(lines.size(), 2), lines.end()))};
    };
    while (!counted || messagesLeft > 0) {
        const std::size_t newline = head.find('\n');
        if (newline != std::string::npos) {
            lines.push_back(head.substr(0, newline));
            head.erase(0, newline + 1);
            if (lines.size() == 2) {
                counted = std::sscanf(lines[1].c_str(), "messages %zu", &messagesLeft) == 1;
                if (!counted) return failure(PageDrawer::Read::End);
            } else if (lines.size() > 2) {
                --messagesLeft;
            }
            continue;
        }
        if (head.size() > kLongestHead) return failure(PageDrawer::Read::End);
        std::size_t got = 0;
        if (const auto read = drawer.read(chunk.data(), chunk.size(), got, deadline); read != PageDrawer::Read::Some) return failure(read);
        head.append(chunk.data(), got);
    }
    std::vector<std::string> messages(lines.begin() + 2, lines.end());
    unsigned long long drawnWidth = 0, drawnHeight = 0;
    if (std::sscanf(lines[0].c_str(), "ok %llu %llu", &drawnWidth, &drawnHeight) != 2)
        return {std::nullopt, withMessages(which + " cannot be drawn", messages)};
    // The drawer rounds the page as Poppler does: within a pixel of the size worked out here.
    const auto near = [](unsigned long long drawn, std::uint64_t expected) { return drawn + 1 >= expected && drawn <= expected + 1; };
    if (!near(drawnWidth, width) || !near(drawnHeight, height) || drawnWidth == 0 || drawnHeight == 0)
        return {std::nullopt, which + " was drawn at " + std::to_string(drawnWidth) + " x " + std::to_string(drawnHeight) +
                                  " pixels, not the " + std::to_string(width) + " x " + std::to_string(height) + " its size gives"};
    ScannedPage scanned{std::make_shared<RowArray>(static_cast<std::int32_t>(drawnHeight), static_cast<std::int32_t>(drawnWidth)),
                        {kRenderDotsPerInch, kRenderDotsPerInch}, std::move(messages), {}};
    const std::size_t rowBytes = static_cast<std::size_t>(drawnWidth);
    std::size_t filled = 0;  // bytes of the pixels so far
    const std::size_t total = rowBytes * static_cast<std::size_t>(drawnHeight);
    const auto take = [&](const char* bytes, std::size_t count) {
        while (count > 0 && filled < total) {
            const std::size_t y = filled / rowBytes, x = filled % rowBytes;
            const std::size_t n = std::min(count, rowBytes - x);
            std::memcpy((*scanned.rows)[static_cast<std::int32_t>(y)] + x, bytes, n);
            filled += n;
            bytes += n;
            count -= n;
        }
    };
    take(head.data(), head.size());
    while (filled < total) {
        std::size_t got = 0;
        if (const auto read = drawer.read(chunk.data(), chunk.size(), got, deadline); read != PageDrawer::Read::Some)
            return read == PageDrawer::Read::End ? DrawnPage{std::nullopt, which + " was drawn only in part"} : failure(read);
        take(chunk.data(), got);
    }
    return {std::move(scanned), {}};
}

class PdfSource : public PageSource {
public:
    PdfSource(std::string file, std::unique_ptr<PDFDoc> document) : file_(std::move(file)), document_(std::move(document)) {}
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
        DrawnPage drawn = drawInAChild(file_, number, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
        if (!drawn.page) problem = std::move(drawn.problem);
        return std::move(drawn.page);
    }

private:
    std::string file_;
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
    return std::make_unique<PdfSource>(file, std::move(document));
}

}  // namespace quillon
