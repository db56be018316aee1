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
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/ProgramPlace.h"
#include "common/StopRequest.h"
#include "image/PageLimits.h"
#include "scan/FormatSources.h"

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
    const std::filesystem::path beside = runningProgramDir() / "quillon-pdf-page";
    if (std::filesystem::is_regular_file(beside, error)) return beside.string();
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
        if (child_ < 0)
            ::close(output[0]);
        else
            output_ = output[0];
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

std::string givenUp(PageDrawer::Read why, const std::string& which, std::chrono::milliseconds longest) {
    if (why == PageDrawer::Read::Stopped) return "drawing " + which + " was stopped by a signal";
    return which + " was still being drawn after " + std::to_string(longest.count() / 1000.0).substr(0, 4) +
           " s and was given up (a page of drawings that draw each other many times over?)";
}

// The drawer's head: its answer line and Poppler's messages, read from `drawer` into `lines`;
// what follows them stays in `rest`. Read::End when the head is malformed or cut short.
PageDrawer::Read readHead(PageDrawer& drawer, std::chrono::steady_clock::time_point deadline, std::vector<std::string>& lines,
                          std::string& rest) {
    constexpr std::size_t kLongestHead = 64 * 1024;  // twenty messages are a few kilobytes
    std::array<char, 4096> chunk{};
    std::size_t messages = 0;
    for (;;) {
        for (std::size_t newline; (newline = rest.find('\n')) != std::string::npos;) {
            lines.push_back(rest.substr(0, newline));
            rest.erase(0, newline + 1);
            if (lines.size() == 2 && std::sscanf(lines[1].c_str(), "messages %zu", &messages) != 1) return PageDrawer::Read::End;
            if (lines.size() >= 2 && lines.size() == 2 + messages) return PageDrawer::Read::Some;
        }
        if (rest.size() > kLongestHead) return PageDrawer::Read::End;
        std::size_t got = 0;
        if (const auto read = drawer.read(chunk.data(), chunk.size(), got, deadline); read != PageDrawer::Read::Some) return read;
        rest.append(chunk.data(), got);
    }
}

// Draws page `number` of `file` in a child process, which should come out `width` x `height`.
std::optional<ScannedPage> drawInAChild(const std::string& file, int number, std::uint64_t width, std::uint64_t height,
                                        std::string& problem) {
    const std::string which = "its page " + std::to_string(number);
    const std::chrono::milliseconds longest(g_longestDrawing.load());
    const auto deadline = std::chrono::steady_clock::now() + longest;
    PageDrawer drawer(file, number);
    if (!drawer.started()) {
        problem = which + " cannot be drawn: the page drawer quillon-pdf-page cannot be started";
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string rest;
    const PageDrawer::Read head = readHead(drawer, deadline, lines, rest);
    if (head == PageDrawer::Read::Stopped || head == PageDrawer::Read::TimedOut) {
        problem = givenUp(head, which, longest);
        return std::nullopt;
    }
    std::vector<std::string> messages(lines.begin() + std::min<std::ptrdiff_t>(2, std::ssize(lines)), lines.end());
    unsigned long long across = 0, down = 0;
    if (head != PageDrawer::Read::Some || std::sscanf(lines[0].c_str(), "ok %llu %llu", &across, &down) != 2) {
        problem = withMessages(which + " cannot be drawn", messages);
        return std::nullopt;
    }
    // The drawer rounds the page as Poppler does: within a pixel of the size worked out here.
    const auto near = [](unsigned long long drawn, std::uint64_t expected) { return drawn + 1 >= expected && drawn <= expected + 1; };
    if (across == 0 || down == 0 || !near(across, width) || !near(down, height)) {
        problem = which + " was drawn at " + std::to_string(across) + " x " + std::to_string(down) + " pixels, not the " +
                  std::to_string(width) + " x " + std::to_string(height) + " its size gives";
        return std::nullopt;
    }
    ScannedPage page;
    page.rows = std::make_shared<RowArray>(static_cast<std::int32_t>(down), static_cast<std::int32_t>(across));
    page.resolution = {kRenderDotsPerInch, kRenderDotsPerInch};
    page.warnings = std::move(messages);
    // The pixels, row after row, straight into the page.
    const std::size_t total = across * down;
    std::size_t filled = 0;
    const auto take = [&](const char* bytes, std::size_t count) {
        while (count > 0 && filled < total) {
            const std::size_t x = filled % across, n = std::min<std::size_t>(count, across - x);
            std::memcpy((*page.rows)[static_cast<std::int32_t>(filled / across)] + x, bytes, n);
            filled += n;
            bytes += n;
            count -= n;
        }
    };
    take(rest.data(), rest.size());
    std::array<char, 65536> chunk{};
    while (filled < total) {
        std::size_t got = 0;
        if (const auto read = drawer.read(chunk.data(), chunk.size(), got, deadline); read != PageDrawer::Read::Some) {
            problem = read == PageDrawer::Read::End ? which + " was drawn only in part" : givenUp(read, which, longest);
            return std::nullopt;
        }
        take(chunk.data(), got);
    }
    return page;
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
        return drawInAChild(file_, number, static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), problem);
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
        problem = endsAsAPdfEnds(file)
                      ? withMessages("it has no pages", messages)
                      : withMessages("it is cut short: it lacks the end a PDF has, and no page of it can be found", messages);
        return nullptr;
    }
    return std::make_unique<PdfSource>(file, std::move(document));
}

}  // namespace quillon
