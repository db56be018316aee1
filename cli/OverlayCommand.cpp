#include "OverlayCommand.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <ostream>

#include "DataDirHint.h"
#include "ExitStatus.h"
#include "GuiApplication.h"
#include "extraction/AdaptiveCleanup.h"
#include "extraction/Deskew.h"
#include "reading/PageReader.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// Text needs a GUI application; one without a display is enough, and its notices about the
// desktop session it does not have are not the operator's concern.
QImage pageImage(const RowArray& page) {
    QImage gray(page.width(), page.height(), QImage::Format_Grayscale8);
    for (std::int32_t y = 0; y < page.height(); ++y) std::copy(page[y], page[y] + page.width(), gray.scanLine(y));
    return gray.convertToFormat(QImage::Format_RGB32);
}

// The legend's band below the page, so that it covers nothing of the form; a photo's panel to its
// right, this far apart.
constexpr int kLegendBand = 150;
constexpr int kPanelGap = 40;

// What the adaptive clean-up made of each pixel around a box.
const QRgb kFrameErased = qRgb(255, 170, 200);
const QRgb kStrokeKept = qRgb(140, 0, 200);
const QRgb kInkDropped = qRgb(255, 210, 0);

struct LegendKey {
    QColor colour;
    const char* text;
};

void drawKeys(QPainter& painter, int left, int top, std::initializer_list<LegendKey> keys) {
    int y = top + 30;
    for (const LegendKey& key : keys) {
        painter.fillRect(left, y - 14, 30, 14, key.colour);
        painter.setPen(Qt::black);
        painter.drawText(left + 40, y, key.text);
        y += 24;
    }
}

void drawLegend(QPainter& painter, int top, bool adaptive) {
    drawKeys(
        painter, 20, top,
        {{Qt::red, "registration mark: measured edges; on the print: the corners it was found at"},
         {QColor(0, 120, 255), "box where the mapping predicted it"},
         {QColor(0, 170, 0), adaptive ? "box as its frame was found: saved" : "box after the corner search: saved"},
         {QColor(255, 140, 0), adaptive ? "box as its frame was found: empty, not saved" : "box after the corner search: empty, not saved"},
         {Qt::magenta, "line region cut"}});
    if (adaptive)
        drawKeys(painter, 1240, top,
                 {{QColor(kFrameErased), "adaptive clean-up: frame erased"},
                  {QColor(kStrokeKept), "adaptive clean-up: kept as writing"},
                  {QColor(kInkDropped), "adaptive clean-up: dark, not writing (speck, leftover, neighbour)"}});
}

// Colours every pixel the adaptive clean-up erased, kept or dropped around each box.
void paintCleanups(QImage& picture, const PageReading& reading) {
    for (const BoxReading& box : reading.boxes) {
        if (!box.cleanup) continue;
        const RowArray& marks = *box.cleanup->marks;
        for (std::int32_t r = 0; r < marks.height(); ++r)
            for (std::int32_t c = 0; c < marks.width(); ++c) {
                const int x = box.cleanup->origin.x + c, y = box.cleanup->origin.y + r;
                if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height()) continue;
                switch (static_cast<CleanupMark>(marks[r][c])) {
                    case CleanupMark::FrameErased:
                        picture.setPixel(x, y, kFrameErased);
                        break;
                    case CleanupMark::StrokeKept:
                        picture.setPixel(x, y, kStrokeKept);
                        break;
                    case CleanupMark::InkDropped:
                        picture.setPixel(x, y, kInkDropped);
                        break;
                    case CleanupMark::Paper:
                        break;
                }
            }
    }
}

// A photo as it was taken, beside the page: shrunk to the page's height, with the outline of the
// sheet that was found on it and put square.
struct PhotoPanel {
    QImage photo;
    double scale = 1.0;
};

std::optional<PhotoPanel> photoPanel(PageSource& source, int index, int height) {
    std::string problem;
    const std::optional<ScannedPage> taken = source.readPage(index, problem);
    if (!taken) return std::nullopt;
    PhotoPanel panel;
    panel.scale = double(height) / taken->rows->height();
    panel.photo = pageImage(*taken->rows).scaledToHeight(height, Qt::SmoothTransformation);
    return panel;
}

void drawPhotoPanel(QPainter& painter, const PhotoPanel& panel, const PhotoSheet& sheet, int left) {
    painter.drawImage(left, 0, panel.photo);
    QPolygonF outline;
    for (const PhotoPoint& corner : sheet.corners) outline << QPointF(left + corner.x * panel.scale, corner.y * panel.scale);
    painter.setPen(QPen(QColor(0, 200, 255), 5));
    painter.drawPolygon(outline);
    painter.setBrush(QColor(0, 200, 255));
    for (const QPointF& corner : outline) painter.drawEllipse(corner, 10, 10);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QColor(0, 200, 255));
    QFont font = painter.font();
    font.setPixelSize(36);
    painter.setFont(font);
    painter.drawText(left + 20, 40,
                     QString("sheet found on the photo: turned by %1 degrees, put square as the page at the left")
                         .arg(sheet.turnedBy.inDegrees(), 0, 'f', 2));
}

bool namesPng(const fs::path& output) {
    std::string extension = output.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".png";
}

}  // namespace

int runOverlay(const std::string& file, int page, const fs::path& dataDir, ExtractionMode extraction, const fs::path& output,
               std::ostream& errors, bool dataDirNamed) {
    if (!namesPng(output)) {
        errors << "quillon overlay: " << output.string() << ": the picture is written as PNG: name it NAME.png\n";
        return kUsageError;
    }
    // No field image is saved: only the places count.
    const FormDefinition form = FormDefinition::load(dataDir);
    // The page as it was opened, at its form's size, before a line region is erased from it.
    std::string problem;
    const std::unique_ptr<PageSource> source = openPageSource(file, problem);
    std::vector<Problem> problems;
    const std::optional<ScannedPage> opened = source ? openScannedPage(*source, page - 1, problems, form.geometry()) : std::nullopt;
    if (!opened) {
        errors << "quillon overlay: " << file << ": " << (source ? problems.back().message : problem) << "\n";
        return kSomePageFailed;
    }
    // Drawn all the same (the mark and the page): only the boxes need a form.
    if (const std::string hint = missingFormHint(dataDir, dataDirNamed); !hint.empty()) errors << "quillon overlay: " << hint << "\n";
    ReadOptions options;
    options.form = &form;
    options.extraction = extraction;
    const PageReading reading = readPage(*source, page - 1, file, options);

    ensureGuiApplication();
    // The boxes lie where they were found: on the page as straightened, if it was.
    if (!reading.straightenedBy.isZero()) straightenImage(*opened->rows, reading.straightenedBy);
    QImage scan = pageImage(*opened->rows);
    paintCleanups(scan, reading);
    const std::optional<PhotoPanel> panel = reading.photo ? photoPanel(*source, page - 1, scan.height()) : std::nullopt;
    const int panelWidth = panel ? panel->photo.width() + kPanelGap : 0;
    QImage picture(scan.width() + panelWidth, scan.height() + kLegendBand, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, scan);
    if (panel) drawPhotoPanel(painter, *panel, *reading.photo, scan.width() + kPanelGap);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    const auto pen = [](QColor colour, int width, Qt::PenStyle style = Qt::SolidLine) {
        QPen p(colour, width, style);
        p.setCapStyle(Qt::FlatCap);
        return p;
    };
    int status = kAllRead;
    if (reading.registration && reading.registration->onPrint) {
        const PageRegistration& registration = *reading.registration;
        painter.setPen(pen(Qt::red, 3));
        for (const PagePoint& at : registration.anchorsFoundAt) {
            const QPointF centre(at.x, at.y);
            painter.drawEllipse(centre, 10, 10);
            painter.drawLine(centre - QPointF(14, 0), centre + QPointF(14, 0));
            painter.drawLine(centre - QPointF(0, 14), centre + QPointF(0, 14));
        }
        painter.drawText(40, 40,
                         QString("registered on the form's print: %1 features, %2 of %3 corners found, %4 mm from the fit")
                             .arg(registration.features)
                             .arg(registration.anchorsFound)
                             .arg(registration.anchors)
                             .arg(registration.residualMillimetres, 0, 'f', 3));
    }
    if (const std::optional<RegistrationMark>& mark = reading.mark) {
        painter.setPen(pen(Qt::red, 3));
        painter.drawLine(mark->x, mark->y, mark->armEndX, mark->armEndY);  // the top edge as traced
        painter.drawLine(mark->x, mark->y, mark->x, mark->y + mark->armV);
        painter.drawEllipse(QPoint(mark->x, mark->y), 8, 8);
        painter.drawText(mark->x + 12, mark->y - 10,
                         QString("mark %1, %2  arms %3 x %4").arg(mark->x).arg(mark->y).arg(mark->armH).arg(mark->armV));
    } else if (!reading.registration) {
        // Why the page is not registered: its mark is not found, or it is not the form's print.
        const Problem* error = reading.error();
        const bool noMark = !error || error->kind == ProblemKind::NoMark;
        painter.setPen(Qt::red);
        QFont big = font;
        big.setPixelSize(48);
        painter.setFont(big);
        painter.drawText(
            QRect(40, 30, scan.width() - 80, 400), Qt::TextWordWrap,
            noMark ? "Registration mark not found: no field is extracted from this page" : QString::fromStdString(error->message));
        painter.setFont(font);
        errors << "quillon overlay: " << file << ": " << (noMark ? "registration mark not found" : error->message) << "\n";
        status = kSomePageFailed;
    }
    for (const BoxReading& box : reading.boxes) {
        if (box.status == BoxStatus::NotReached) continue;
        painter.setPen(pen(QColor(0, 120, 255), 1, Qt::DashLine));
        painter.drawRect(box.predicted.x, box.predicted.y, box.size.width, box.size.height);
        painter.setPen(pen(box.status == BoxStatus::Written ? QColor(0, 170, 0) : QColor(255, 140, 0), 2));
        painter.drawRect(box.corner.x, box.corner.y, box.size.width, box.size.height);
    }
    // A region list that ends in a line break cuts its last line region twice, in the same place.
    std::vector<const LineRegionReading*> drawn;
    for (const LineRegionReading& region : reading.lineRegions) {
        const bool again = std::any_of(drawn.begin(), drawn.end(), [&](const LineRegionReading* earlier) {
            return earlier->field == region.field && earlier->topLeft == region.topLeft && earlier->size == region.size;
        });
        if (again) continue;
        drawn.push_back(&region);
        painter.setPen(pen(Qt::magenta, 3));
        painter.drawRect(region.topLeft.x, region.topLeft.y, region.size.width, region.size.height);
        painter.drawText(region.topLeft.x, region.topLeft.y - 6, QString::fromStdString(region.field));
    }
    drawLegend(painter, scan.height(), reading.extraction == ExtractionMode::Adaptive);
    painter.end();

    // Light compression: a page-sized picture otherwise takes seconds to write.
    if (!picture.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(output.string()), "PNG", 80)) {
        errors << "quillon overlay: cannot write " << output.string() << "\n";
        return kSomePageFailed;
    }
    return status;
}

}  // namespace quillon::cli
