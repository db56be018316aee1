/*
 * Turns a form template into a one-page PDF, built whole in memory and returned as a string.
 * Positions are given in millimetres from the paper's top-left corner, and Drawing converts them
 * to PDF points from the bottom-left while it appends operators to one growing text. The title,
 * corner squares, corner mark and fields are drawn in that order, and the text becomes the page's
 * content stream. The line width stays in force until it is set again, so it has to be set before
 * the shapes that use it. The file's objects are written last, with their byte offsets recorded
 * for the cross-reference table.
 */
#include "ForeignForm.h"

#include <cstdio>
#include <vector>

#include "extraction/ReferenceGeometry.h"

namespace quillon::formkit {

namespace {

constexpr double kPointsPerMillimetre = 72.0 / 25.4;
constexpr double kBoxLine = 0.3;       // mm
constexpr double kMarkLine = 0.4;      // mm
constexpr double kSquareSide = 6.0;    // mm
constexpr double kSquareMargin = 8.0;  // mm

// Template pixels count at the resolution of kForm0420, so as many pixels as its dots per inch
// make 25.4 mm.
double pixelsToMillimetres(std::int32_t pixels) { return pixels * 25.4 / kForm0420.dotsPerInch; }

// Drawing operators in millimetres from the paper's top-left corner, written in PDF points from its
// bottom-left one.
class Drawing {
public:
    // The page height is needed to turn y round, so it must be the height that the media box is
    // written with.
    explicit Drawing(double pageHeight) : pageHeight_(pageHeight) {}

    void lineWidth(double mm) { emit("%.3f w\n", mm * kPointsPerMillimetre); }
    // PDF wants the lower-left corner, hence the height is subtracted too: on a page 297 mm high,
    // a box 8 mm high at y = 20 starts 269 mm from the bottom, at 762.520 points.
    void rectangle(double x, double y, double width, double height) {
        emit("%.3f %.3f %.3f %.3f re S\n", pt(x), pt(pageHeight_ - y - height), pt(width), pt(height));
    }
    void line(double x0, double y0, double x1, double y1) {
        emit("%.3f %.3f m %.3f %.3f l S\n", pt(x0), pt(pageHeight_ - y0), pt(x1), pt(pageHeight_ - y1));
    }
    // A circle inside the square at (x, y) of side `side`, of four Bezier quarters.
    void circle(double x, double y, double side) {
        // k is the distance of the control points that brings a Bezier quarter close to a circular
        // arc; a side of 6 gives r = 3 and k = 1.657. The path starts at the right and runs over
        // the top, left and bottom back to its start.
        const double r = side / 2, cx = x + r, cy = pageHeight_ - y - r, k = 0.5523 * r;
        emit("%.3f %.3f m %.3f %.3f %.3f %.3f %.3f %.3f c ", pt(cx + r), pt(cy), pt(cx + r), pt(cy + k), pt(cx + k), pt(cy + r), pt(cx),
             pt(cy + r));
        emit("%.3f %.3f %.3f %.3f %.3f %.3f c ", pt(cx - k), pt(cy + r), pt(cx - r), pt(cy + k), pt(cx - r), pt(cy));
        emit("%.3f %.3f %.3f %.3f %.3f %.3f c ", pt(cx - r), pt(cy - k), pt(cx - k), pt(cy - r), pt(cx), pt(cy - r));
        emit("%.3f %.3f %.3f %.3f %.3f %.3f c S\n", pt(cx + k), pt(cy - r), pt(cx + r), pt(cy - k), pt(cx + r), pt(cy));
    }
    void filledSquare(double x, double y, double side) {
        emit("%.3f %.3f %.3f %.3f re f\n", pt(x), pt(pageHeight_ - y - side), pt(side), pt(side));
    }
    // Draws both arms as one path from the foot of the vertical arm through the corner, so the
    // lines are joined there without a notch.
    void corner(double x, double y, double right, double down) {
        emit("%.3f %.3f m %.3f %.3f l %.3f %.3f l S\n", pt(x), pt(pageHeight_ - y - down), pt(x), pt(pageHeight_ - y), pt(x + right),
             pt(pageHeight_ - y));
    }
    // y is the baseline of the words. Parentheses and backslashes delimit or escape PDF strings,
    // so "Box (2)" is written as "Box \(2\)".
    void text(double x, double y, double size, const std::string& words) {
        std::string escaped;
        for (const char c : words) {
            if (c == '(' || c == ')' || c == '\\') escaped += '\\';
            escaped += c;
        }
        emit("BT /F1 %.1f Tf %.3f %.3f Td (", size, pt(x), pt(pageHeight_ - y));
        // Appended directly rather than through emit, whose fixed buffer would cut long words
        // short.
        operators_ += escaped + ") Tj ET\n";
    }
    const std::string& operators() const { return operators_; }

private:
    static double pt(double mm) { return mm * kPointsPerMillimetre; }
    // snprintf truncates at 255 characters, which is ample for the few numbers of one operator but
    // not for text of any length.
    template <typename... Values>
    void emit(const char* format, Values... values) {
        char buffer[256];
        std::snprintf(buffer, sizeof buffer, format, values...);
        operators_ += buffer;
    }

    double pageHeight_;
    std::string operators_;
};

// Strokes are centred on their path, so frames are drawn half a line inside the box and their
// outer edges fall on the template's measures.
void drawBoxes(Drawing& drawing, const TemplateField& field) {
    const double half = kBoxLine / 2;
    for (int row = 0; row < field.rows; ++row) {
        const double y = field.y + row * (field.boxHeight + field.rowGap);
        // Boxes without a gap share one frame and single dividing lines: three boxes of 5 mm get a
        // 15 mm frame with lines at 5 and 10 mm, not doubled edges.
        if (field.gap == 0) {
            const double width = field.boxes * field.boxWidth;
            drawing.rectangle(field.x + half, y + half, width - kBoxLine, field.boxHeight - kBoxLine);
            for (int i = 1; i < field.boxes; ++i)
                drawing.line(field.x + i * field.boxWidth, y, field.x + i * field.boxWidth, y + field.boxHeight);
            continue;
        }
        for (int i = 0; i < field.boxes; ++i) {
            // The pitch is the box width plus the gap; boxes of 5 mm with a gap of 2 start at 0, 7
            // and 14 mm.
            const double x = field.x + i * (field.boxWidth + field.gap) + half;
            if (field.shape == TickShape::Circle)
                drawing.circle(x, y + half, field.boxWidth - kBoxLine);
            else
                drawing.rectangle(x, y + half, field.boxWidth - kBoxLine, field.boxHeight - kBoxLine);
        }
    }
}

}  // namespace

std::string foreignFormPdf(const FormTemplate& form, bool cornerSquares) {
    const double pageWidth = pixelsToMillimetres(form.page.width), pageHeight = pixelsToMillimetres(form.page.height);
    Drawing drawing(pageHeight);
    if (!form.title.empty()) drawing.text(20, 25, 16, form.title);
    if (cornerSquares)
        for (const double x : {kSquareMargin, pageWidth - kSquareMargin - kSquareSide})
            for (const double y : {kSquareMargin, pageHeight - kSquareMargin - kSquareSide}) drawing.filledSquare(x, y, kSquareSide);
    drawing.lineWidth(kMarkLine);
    if (form.markAt) {
        // Moving the mark in by half a line and shortening the arms by as much puts its outer
        // edges at markAt and its arm ends at the full arm length.
        const double half = kMarkLine / 2;
        drawing.corner(pixelsToMillimetres(form.markAt->x) + half, pixelsToMillimetres(form.markAt->y) + half,
                       pixelsToMillimetres(kForm0420.markArms.width) - half, pixelsToMillimetres(kForm0420.markArms.height) - half);
    }
    drawing.lineWidth(kBoxLine);
    for (const TemplateField& field : form.fields) {
        // A line field is only a rule at its lower edge with the label 4 mm beneath; other fields
        // have their label 1.5 mm above the boxes.
        if (field.isLine()) {
            drawing.line(field.x, field.y + field.height, field.x + field.width, field.y + field.height);
            drawing.text(field.x, field.y + field.height + 4, 9, field.label);
            continue;
        }
        drawBoxes(drawing, field);
        drawing.text(field.x, field.y - 1.5, 9, field.label);
    }

    // The file: catalog, page tree, page, content stream, font; then the cross-reference table.
    char mediaBox[64];
    std::snprintf(mediaBox, sizeof mediaBox, "[0 0 %.3f %.3f]", pageWidth * kPointsPerMillimetre, pageHeight * kPointsPerMillimetre);
    const std::string& content = drawing.operators();
    // An object's number is its place in this list plus one, and the references inside (2 0 R, 3 0
    // R and so on) rely on it, so reordering means renumbering them. The stream's length counts
    // the newline that ends its last operator.
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + mediaBox + " /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number; the header is
        // 9 bytes long, so the first offset is 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // One more than the objects, for the free entry 0 that heads every table: five objects give a
    // size of 6.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        // Each entry must be exactly 20 bytes, since readers find them by position; the space
        // before the newline makes up the length.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace quillon::formkit
