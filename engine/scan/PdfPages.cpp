#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <cmath>
#include <cstring>
#include <mutex>

#include "image/PageLimits.h"
#include "scan/PageSources.h"

namespace quillon {

namespace {

// The reference page's resolution: a PDF page is drawn at it, so that its boxes need no resampling.
constexpr double kRenderDotsPerInch = 300.0;
constexpr double kPointsPerInch = 72.0;

// Poppler reports through one function for the whole process: it lands in the messages of
// whichever page this thread is reading, and never on the terminal.
thread_local std::vector<std::string>* t_popplerMessages = nullptr;

void collectPopplerMessage(const std::string& message, void*) {
    constexpr std::size_t kMessagesKept = 20;
    if (t_popplerMessages && t_popplerMessages->size() < kMessagesKept) t_popplerMessages->push_back(message);
}

class MessagesOfThisThread {
public:
    explicit MessagesOfThisThread(std::vector<std::string>& messages) {
        static std::once_flag once;
        std::call_once(once, [] { poppler::set_debug_error_function(collectPopplerMessage, nullptr); });
        t_popplerMessages = &messages;
    }
    ~MessagesOfThisThread() { t_popplerMessages = nullptr; }
    MessagesOfThisThread(const MessagesOfThisThread&) = delete;
    MessagesOfThisThread& operator=(const MessagesOfThisThread&) = delete;
};

std::string withMessages(std::string what, const std::vector<std::string>& messages) {
    return messages.empty() ? what : what + " (" + messages.back() + ")";
}

class PdfSource : public PageSource {
public:
    explicit PdfSource(std::unique_ptr<poppler::document> document) : document_(std::move(document)) {}
    PageFormat format() const override { return PageFormat::Pdf; }
    int pageCount() const override { return document_->pages(); }

protected:
    std::optional<ScannedPage> decodePage(int index, std::string& problem) override {
        std::vector<std::string> messages;
        const MessagesOfThisThread collecting(messages);
        const std::unique_ptr<poppler::page> page(document_->create_page(index));
        if (!page) {
            problem = withMessages("its page " + std::to_string(index + 1) + " cannot be found", messages);
            return std::nullopt;
        }
        // The size is known before anything is drawn; a turned page swaps its sides.
        const poppler::rectf box = page->page_rect(poppler::crop_box);
        const double scale = kRenderDotsPerInch / kPointsPerInch;
        const double width = std::ceil(std::abs(box.width()) * scale), height = std::ceil(std::abs(box.height()) * scale);
        if (!(width >= 1 && height >= 1)) {
            problem = "its page " + std::to_string(index + 1) + " has no size";
            return std::nullopt;
        }
        if (const auto tooLarge = pageSizeProblem(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
            problem = *tooLarge;
            return std::nullopt;
        }
        poppler::page_renderer renderer;
        renderer.set_image_format(poppler::image::format_gray8);
        renderer.set_paper_color(0xFFFFFFFF);
        renderer.set_render_hint(poppler::page_renderer::antialiasing);
        renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
        const poppler::image image = renderer.render_page(page.get(), kRenderDotsPerInch, kRenderDotsPerInch);
        if (!image.is_valid() || image.format() != poppler::image::format_gray8 || image.width() <= 0 || image.height() <= 0) {
            problem = withMessages("its page " + std::to_string(index + 1) + " cannot be drawn", messages);
            return std::nullopt;
        }
        ScannedPage scanned{std::make_shared<RowArray>(image.height(), image.width()), {kRenderDotsPerInch, kRenderDotsPerInch}, {}, {}};
        for (std::int32_t y = 0; y < image.height(); ++y)
            std::memcpy((*scanned.rows)[y], image.const_data() + std::ptrdiff_t{y} * image.bytes_per_row(),
                        static_cast<std::size_t>(image.width()));
        scanned.warnings = std::move(messages);
        return scanned;
    }

private:
    std::unique_ptr<poppler::document> document_;
};

}  // namespace

std::unique_ptr<PageSource> openPdf(const std::string& file, std::string& problem) {
    if (!isRegularFile(file, problem)) return nullptr;
    std::vector<std::string> messages;
    const MessagesOfThisThread collecting(messages);
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(file));
    if (!document) {
        problem = withMessages("it is not a PDF that can be read", messages);
        return nullptr;
    }
    if (document->is_locked()) {
        problem = "it is protected by a password";
        return nullptr;
    }
    if (document->pages() <= 0) {
        problem = "it has no pages";
        return nullptr;
    }
    return std::make_unique<PdfSource>(std::move(document));
}

}  // namespace quillon
