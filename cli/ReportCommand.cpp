/*
 * Builds a results file's report as one HTML string and writes it out at the end. A first pass
 * over pages and fields gathers the figures for the tables; a second writes a section for each
 * page, with field pictures cut from the page image where there is one. The pictures are PNG data
 * inside the HTML, overlaid with SVG rectangles whose class names must match those in the style
 * sheet.
 */
#include "ReportCommand.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "ExitStatus.h"
#include "common/TextLists.h"
#include "records/ResultsFile.h"
#include "scan/PngWriting.h"
#include "scan/Resampling.h"
#include "verification/ReviewPageImages.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// Pictures at half the page's 300 dpi: sharp enough to read a hand, small enough for a batch.
constexpr int kShrink = 2;

// Works byte by byte on the original text, so an ampersand it adds is not escaped again: a<b & c
// becomes a&lt;b &amp; c. Bytes of UTF-8 letters pass unchanged, which fits the charset the page
// declares.
std::string escaped(const std::string& text) {
    std::string html;
    for (char c : text) {
        switch (c) {
            case '&':
                html += "&amp;";
                break;
            case '<':
                html += "&lt;";
                break;
            case '>':
                html += "&gt;";
                break;
            case '"':
                html += "&quot;";
                break;
            default:
                html += c;
        }
    }
    return html;
}

// Packs three bytes into 24 bits and writes them as four digits of six bits. Missing bytes at the
// end count as zero and their digits become =. The single byte 77 gives the indexes 19 and 16, so
// TQ==.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t{bytes[i]} << 16) | (i + 1 < bytes.size() ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += digits[(n >> 18) & 63];
        text += digits[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? digits[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? digits[n & 63] : '=';
    }
    return text;
}

// The part of the page around a field, a `kShrink`th of its size each way.
RowArray shrunkArea(const RowArray& page, const PageArea& area) {
    // The caller embeds whatever comes back as a PNG, so even an empty area must yield a picture,
    // here of one pixel.
    if (area.width <= 0 || area.height <= 0) return resampled(RowArray(1, 1), 1, 1);  // a field none of whose boxes was found
    // Cutting first means only the field's surroundings are resampled, not the whole page. The
    // copy below checks no bounds, so the area must lie within the page.
    RowArray cut(area.height, area.width);
    for (std::int32_t y = 0; y < area.height; ++y) std::copy_n(page[area.y + y] + area.x, area.width, cut[y]);
    // Division rounds down, so 301 pixels become 150; the lower limit of 1 keeps a one-pixel side
    // from becoming 0.
    return resampled(cut, std::max(area.width / kShrink, 1), std::max(area.height / kShrink, 1));
}

// The names returned are the rect classes of kStyle; a new one needs a rule there too, or its
// outline stays invisible, since rect alone sets no stroke.
const char* statusClass(BoxValue value) {
    switch (value) {
        case BoxValue::Character:
            return "written";
        case BoxValue::Unreadable:
            return "unreadable";
        case BoxValue::Empty:
            return "empty";
        case BoxValue::Unjudged:
            return "unjudged";
    }
    // Reached only by a value outside the enumerators. With no default above, a compiler can warn
    // when an enumerator is added but not handled.
    return "unjudged";
}

// A field's picture: the page around it, each box outlined by what it holds, the uncertain ones
// in red.
std::string fieldPicture(const RowArray& page, const ReviewField& field, double level) {
    // In page pixels, and passed the page's size; the box positions below are taken relative to
    // its corner.
    const PageArea area = fieldSurroundings(field, page.width(), page.height());
    const RowArray small = shrunkArea(page, area);
    std::ostringstream html;
    // The svg gets the very size of the picture, and kStyle lays it over the image from the top
    // left, so one unit of a rectangle is one pixel of the shrunk picture.
    html << "<div class=\"picture\"><img alt=\"\" width=\"" << small.width() << "\" height=\"" << small.height()
         << "\" src=\"data:image/png;base64," << base64(grayPngBytes(small)) << "\"><svg width=\"" << small.width() << "\" height=\""
         << small.height() << "\">";
    for (const ReviewBox& box : field.boxes) {
        // A box without an extent has no outline to draw.
        if (box.width <= 0 || box.height <= 0) continue;
        // From page to picture: subtract the area's corner, then shrink. A box at x 140 in an area
        // starting at 100 is drawn at 20. Shrinking must match shrunkArea, or outlines drift off
        // their boxes.
        html << "<rect class=\"" << statusClass(box.readValue) << (field.isUncertain(box, level) ? " uncertain" : "") << "\" x=\""
             << (box.x - area.x) / kShrink << "\" y=\"" << (box.y - area.y) / kShrink << "\" width=\"" << box.width / kShrink
             << "\" height=\"" << box.height / kShrink << "\"/>";
    }
    html << "</svg></div>";
    return html.str();
}

// Sums for one field name over the batch; the zero defaults matter, as entries are created by map
// lookup.
struct FieldFigures {
    int pages = 0, characters = 0, uncertain = 0, brokenRules = 0, toReview = 0;
};

// Multiplying by 100.0 first makes the division one of doubles: 3 of 40 gives 7.5 %. A whole of 0
// gives 0.0 % instead of dividing by zero.
std::string percent(int part, int whole) {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f %%", whole ? 100.0 * part / whole : 0.0);
    return text;
}

constexpr const char* kStyle = R"(body{font-family:sans-serif;margin:2em;color:#222}
h1{margin-bottom:0}.source{color:#666;margin-top:.2em}
table{border-collapse:collapse;margin:.5em 0 1.5em}td,th{border:1px solid #ccc;padding:.25em .6em;text-align:left}
td.n{text-align:right}
.page{border-top:2px solid #444;margin-top:1.5em;padding-top:.5em}
.field{margin:.6em 0 1em}.field h3{margin:.2em 0;font-size:1em}
.flagged h3::after{content:" - needs review";color:#c00;font-weight:normal}
.picture{position:relative;display:inline-block;vertical-align:top;border:1px solid #ddd}
.picture img,.picture svg{display:block}.picture svg{position:absolute;left:0;top:0}
rect{fill:none;stroke-width:1.5}rect.written{stroke:#2a6fdb}rect.unreadable{stroke:#c00}rect.empty{stroke:#aaa}
rect.unjudged{stroke:#e69500;stroke-dasharray:3 2}rect.uncertain{stroke:#e00;stroke-width:3}
.reading{display:inline-block;margin-left:1em;font-family:monospace;font-size:1.2em;white-space:pre;vertical-align:top}
.failed .error{color:#c00}.noimage{color:#666;font-style:italic}
@media print{.page{break-inside:avoid}})";

}  // namespace

int runReport(const fs::path& resultsFile, const fs::path& output, std::ostream& out, std::ostream& errors) {
    std::string problem;
    std::optional<ResultsFile> results = ResultsFile::read(resultsFile, {}, problem);
    if (!results) {
        errors << "quillon report: " << problem << "\n";
        return kUsageError;
    }
    // The batch's figures, and the same by field in the order the fields come.
    int read = 0, characters = 0, uncertain = 0, brokenRules = 0;
    // Keyed by the kind of error, so the kinds are listed alphabetically in the report.
    std::map<std::string, int> failedBy;
    std::vector<std::string> fieldOrder = results->fieldNames();
    std::map<std::string, FieldFigures> byField;
    // A page counts as read when its error is empty; a failed one without a kind is counted under
    // "error".
    for (const ReviewPage& page : results->pages())
        page.error.empty() ? ++read : ++failedBy[page.errorKind.empty() ? "error" : page.errorKind];
    for (const ReviewField& field : results->fields()) {
        // Each page carries its own level, so the same confidence may be uncertain on one page and
        // not on another.
        const double level = results->pages()[field.page].minConfidence;
        FieldFigures& figures = byField[field.name];
        ++figures.pages;
        figures.characters += field.writtenBoxes();
        figures.uncertain += field.uncertainBoxes(level);
        figures.brokenRules += field.brokenRule ? 1 : 0;
        figures.toReview += field.needsReview(level) ? 1 : 0;
        characters += field.writtenBoxes();
        uncertain += field.uncertainBoxes(level);
        brokenRules += field.brokenRule ? 1 : 0;
    }
    int failed = 0;
    std::string kinds;
    // One damaged page and two of kind error make failed 3 and kinds "1 damaged, 2 error".
    for (const auto& [kind, count] : failedBy) {
        failed += count;
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    }

    // The report is completed in memory before the output is opened, so an existing file there is
    // left alone until then.
    std::ostringstream html;
    html << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Batch report: "
         << escaped(resultsFile.filename().string()) << "</title><style>" << kStyle << "</style></head><body>\n";
    html << "<h1>Batch report</h1><p class=\"source\">" << escaped(resultsFile.string())
         << ", written by quillon " QUILLON_VERSION "</p>\n";
    html << "<section id=\"figures\"><h2>The batch</h2><table>"
         << "<tr><th>pages read</th><td class=\"n\" id=\"pages-read\">" << read << "</td></tr>"
         << "<tr><th>pages failed</th><td class=\"n\" id=\"pages-failed\">" << failed << "</td><td>" << escaped(kinds) << "</td></tr>"
         << "<tr><th>characters</th><td class=\"n\">" << characters << "</td></tr>"
         << "<tr><th>uncertain characters</th><td class=\"n\">" << uncertain << "</td><td>" << percent(uncertain, characters)
         << "</td></tr>"
         << "<tr><th>fields breaking their rule</th><td class=\"n\">" << brokenRules << "</td></tr></table>\n";
    html << "<h3>By field</h3><table><tr><th>field</th><th>pages</th><th>characters</th><th>uncertain</th><th>breaking their rule</th>"
            "<th>needing review</th></tr>";
    for (const std::string& name : fieldOrder) {
        // A name that no field in the results carries gets a row of zeros here.
        const FieldFigures& f = byField[name];
        html << "<tr><td>" << escaped(name) << "</td><td class=\"n\">" << f.pages << "</td><td class=\"n\">" << f.characters
             << "</td><td class=\"n\">" << f.uncertain << " (" << percent(f.uncertain, f.characters) << ")</td><td class=\"n\">"
             << f.brokenRules << "</td><td class=\"n\">" << f.toReview << "</td></tr>";
    }
    html << "</table></section>\n";

    ReviewPageImages images;
    for (std::size_t p = 0; p < results->pages().size(); ++p) {
        const ReviewPage& page = results->pages()[p];
        const std::string title = page.file + " (page " + std::to_string(page.pageOfFile) + ")";
        // A failed page gets its error alone; its fields and ticks are passed over.
        if (!page.error.empty()) {
            html << "<section class=\"page failed\"><h2>" << escaped(title) << "</h2><p class=\"error\">"
                 << escaped((page.errorKind.empty() ? "" : page.errorKind + ": ") + page.error) << "</p></section>\n";
            continue;
        }
        html << "<section class=\"page\"><h2>" << escaped(title) << "</h2>\n";
        std::string why;
        // Null when the page has no picture to show, with the reason in why. The readings are
        // still written below, so only the pictures are lost.
        const SharedRows rows = images.page(page, why);
        if (!rows) html << "<p class=\"noimage\">No pictures: " << escaped(why) << "</p>\n";
        // A page's fields lie side by side in the results' one list: firstField 4 and fieldCount 3
        // cover the entries 4, 5 and 6.
        for (std::size_t f = page.firstField; f < page.firstField + page.fieldCount; ++f) {
            const ReviewField& field = results->fields()[f];
            // The class flagged makes the style sheet add the words about review after the
            // heading, so they are not in the HTML text itself.
            html << "<div class=\"field" << (field.needsReview(page.minConfidence) ? " flagged" : "") << "\"><h3>" << escaped(field.name)
                 << (field.brokenRule ? " (" + escaped(field.brokenRule->description()) + ")" : "") << "</h3>";
            if (rows) html << fieldPicture(*rows, field, page.minConfidence);
            html << "<span class=\"reading\">" << escaped(field.text()) << "</span></div>\n";
        }
        // Ticks come after the box fields, without a picture, and judge their need of review
        // without the page's level.
        for (const ReviewTick& tick : page.ticks)
            html << "<div class=\"field" << (tick.needsReview() ? " flagged" : "") << "\"><h3>" << escaped(tick.name)
                 << "</h3><span class=\"reading\">" << escaped(tick.text()) << "</span></div>\n";
        html << "</section>\n";
    }
    html << "</body></html>\n";

    // Binary mode keeps line breaks as written on every platform; trunc replaces an earlier
    // report.
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << html.str();
    // A failed open or write leaves the stream in a failed state, and flushing brings out errors
    // still held in the buffer, so this one test covers all three.
    if (!file.flush()) {
        errors << "quillon report: " << output.string() << " cannot be written\n";
        return kUsageError;
    }
    out << "report of " << results->pages().size() << " pages (" << failed << " failed) written to " << output.string() << "\n";
    // Failed pages in the batch do not alter the status, since the report on them was written.
    return afterFlushing(out, errors, "report", kAllRead);
}

}  // namespace quillon::cli
