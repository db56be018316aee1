// A blank form's scan drawn from the bytes (frames of boxes, solid squares and lines on white
// paper): learning it refuses it with a reason, or gives a template that form make takes.
#include <algorithm>

#include "FuzzChecks.h"
#include "form/FormLearning.h"
#include "form/FormTemplate.h"

namespace quillon {

std::string checkFormLearn(std::span<const std::uint8_t> bytes) {
    // The first two bytes choose the page's size, up to a little past A4 at 300 dpi, so that the
    // refusal of a page too large is reached too; every five after draw a shape.
    const auto byteAt = [&](std::size_t i) -> std::int32_t { return i < bytes.size() ? bytes[i] : 0; };
    const std::int32_t width = 200 + byteAt(0) * 11, height = 200 + byteAt(1) * 15;
    RowArray page(height, width);
    std::fill(page.data(), page.data() + static_cast<std::size_t>(width) * height, Pixel{255});
    const auto fill = [&](std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
        for (std::int32_t r = std::max(y, 0); r < std::min(y + h, height); ++r)
            for (std::int32_t c = std::max(x, 0); c < std::min(x + w, width); ++c) page[r][c] = 0;
    };
    for (std::size_t i = 2; i + 5 <= bytes.size() && i < 2 + 5 * 400; i += 5) {
        const std::int32_t x = byteAt(i) * width / 256, y = byteAt(i + 1) * height / 256;
        const std::int32_t w = 10 + byteAt(i + 2), h = 10 + byteAt(i + 3), kind = byteAt(i + 4) % 4;
        if (kind == 0) {  // a box's frame, its line 2 to 5 pixels
            const std::int32_t line = 2 + byteAt(i + 4) / 64;
            fill(x, y, w, line), fill(x, y + h - line, w, line), fill(x, y, line, h), fill(x + w - line, y, line, h);
        } else if (kind == 1) {
            fill(x, y, w, h);  // a solid square or bar
        } else if (kind == 2) {
            fill(x, y, w * 4, 2);  // a printed rule
        } else {                   // a row of boxes sharing their sides
            for (std::int32_t k = 0; k < 1 + byteAt(i + 4) % 12; ++k)
                fill(x + k * w, y, 3, h), fill(x + k * w, y, w, 3), fill(x + k * w, y + h - 3, w, 3);
        }
    }
    std::string problem;
    const std::optional<FormTemplate> learnt = learnTemplate(page, problem);
    if (!learnt) return problem.empty() ? "a scan refused without a reason" : std::string();
    std::vector<std::string> problems;
    const TemplatePage scanned{learnt->page, learnt->markAt, learnt->markArms};
    if (!readTemplate(templateJson(*learnt), problems, &scanned)) return "a learnt template form make refuses: " + problems.front();
    for (const TemplateField& field : learnt->fields)
        for (const Rect& box : templateBoxes(field))
            if (box.corner.x < 0 || box.corner.y < 0 || box.corner.x + box.size.width > width || box.corner.y + box.size.height > height)
                return "a learnt box off the page: field " + field.name;
    return {};
}

}  // namespace quillon
