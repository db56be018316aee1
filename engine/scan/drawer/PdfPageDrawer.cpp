// quillon-pdf-page FILE PAGE DPI: draws one page of a PDF in 8-bit gray and writes it to standard
// output. The form reader runs it as a child process for every PDF page, so that a page that
// would take days to draw (drawings that draw each other thousands of times over) can be given up
// at a time limit or a stop signal by ending the child; Poppler has no way to be stopped part-way.
//
// Output: "ok WIDTH HEIGHT" or "fail", a line; "messages N" and N lines of Poppler's messages;
// then, after "ok", WIDTH * HEIGHT bytes of gray, row by row, 0 black.
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_messages;

void keepMessage(ErrorCategory, Goffset, const char* message) {
    constexpr std::size_t kMessagesKept = 20;
    if (g_messages.size() >= kMessagesKept) return;
    std::string line(message);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    g_messages.push_back(line);
}

bool writeAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
        if (written <= 0) return false;
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Ends without running the exit handlers: the answer is out, and nothing of Poppler's needs tidying.
[[noreturn]] void answer(const std::string& head, const SplashBitmap* image) {
    std::string text = head + "\nmessages " + std::to_string(g_messages.size()) + "\n";
    for (const std::string& message : g_messages) text += message + "\n";
    bool written = writeAll(text.data(), text.size());
    if (image)
        for (int y = 0; written && y < image->getHeight(); ++y)
            written = writeAll(image->getDataPtr() + static_cast<std::ptrdiff_t>(y) * image->getRowSize(),
                               static_cast<std::size_t>(image->getWidth()));
    ::_exit(written ? 0 : 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: quillon-pdf-page FILE PAGE DPI\n");
        return 2;
    }
    // A page that would take days to draw must not go on drawing when the reader is gone.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1) return 1;  // the reader ended before the line above
    const int page = std::atoi(argv[2]);
    const double dotsPerInch = std::atof(argv[3]);
    const GlobalParamsIniter settings(keepMessage);
    PDFDoc document(std::make_unique<GooString>(argv[1]));
    if (!document.isOk() || page < 1 || page > document.getNumPages() || !(dotsPerInch > 0)) answer("fail", nullptr);
    SplashColor paper{};
    paper[0] = 0xFF;
    SplashOutputDev drawing(splashModeMono8, 1, false, paper);
    drawing.setFontAntialias(true);
    drawing.setVectorAntialias(true);
    drawing.startDoc(&document);
    document.displayPage(&drawing, page, dotsPerInch, dotsPerInch, 0, false, true, false);
    const SplashBitmap* image = drawing.getBitmap();
    if (!image || image->getMode() != splashModeMono8 || image->getWidth() <= 0 || image->getHeight() <= 0) answer("fail", nullptr);
    answer("ok " + std::to_string(image->getWidth()) + " " + std::to_string(image->getHeight()), image);
}
