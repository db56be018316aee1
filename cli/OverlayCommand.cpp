#include "OverlayCommand.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <ostream>

#include "PrivateFolder.h"
#include "platform/HeadlessPlatform.h"
#include "view/QuillonView.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

// Text needs a GUI application; one without a display is enough, and its notices about the
// desktop session it does not have are not the operator's concern.
void ensureGuiApplication() {
    if (QGuiApplication::instance()) return;
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fputs((text.toStdString() + "\n").c_str(), stderr);
    });
    static int argc = 3;
    static char program[] = "quillon", option[] = "-platform", platform[] = "offscreen";
    static char* argv[] = {program, option, platform, nullptr};
    static QGuiApplication application(argc, argv);
}

QImage pageImage(const RowArray& page) {
    QImage gray(page.width(), page.height(), QImage::Format_Grayscale8);
    for (std::int32_t y = 0; y < page.height(); ++y) std::copy(page[y], page[y] + page.width(), gray.scanLine(y));
    return gray.convertToFormat(QImage::Format_RGB32);
}

void drawLegend(QPainter& painter, int top) {
    const struct {
        QColor colour;
        const char* text;
    } keys[] = {{Qt::red, "registration mark: measured edges"},
                {QColor(0, 120, 255), "box where the mapping predicted it"},
                {QColor(0, 170, 0), "box after the corner search: saved"},
                {QColor(255, 140, 0), "box after the corner search: empty, not saved"},
                {Qt::magenta, "line region cut"}};
    int y = top;
    for (const auto& key : keys) {
        painter.fillRect(20, y - 14, 30, 14, key.colour);
        painter.setPen(Qt::black);
        painter.drawText(60, y, key.text);
        y += 24;
    }
}

}  // namespace

int runOverlay(const std::string& page, const fs::path& dataDir, const fs::path& output, std::ostream& errors) {
    HeadlessPlatform platform;
    CQuillonView view(platform, dataDir);
    if (!view.loadPage(page)) {
        errors << "quillon overlay: " << page << ": " << view.m_tiff.lastProblem() << "\n";
        return 1;
    }
    ensureGuiApplication();
    QImage picture = pageImage(*view.m_pageRows);  // before a line region is erased from the page

    // The field images go to a private folder and are thrown away: only the places count.
    const RegistrationMark mark = [&] {
        const PrivateFolder scratch("quillon-overlay-");
        view.m_fieldImageDir = scratch.path();
        view.locateMark();
        const RegistrationMark located{view.m_markX, view.m_markY, view.m_armH, view.m_armV, view.m_armEndX, view.m_armEndY};
        if (located.found()) view.OnExtractData();
        return located;
    }();

    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    const auto pen = [](QColor colour, int width, Qt::PenStyle style = Qt::SolidLine) {
        QPen p(colour, width, style);
        p.setCapStyle(Qt::FlatCap);
        return p;
    };
    int status = 0;
    if (mark.found()) {
        painter.setPen(pen(Qt::red, 3));
        painter.drawLine(mark.x, mark.y, mark.armEndX, mark.armEndY);  // the top edge as traced
        painter.drawLine(mark.x, mark.y, mark.x, mark.y + mark.armV);
        painter.drawEllipse(QPoint(mark.x, mark.y), 8, 8);
        painter.drawText(mark.x + 12, mark.y - 10,
                         QString("mark %1, %2  arms %3 x %4").arg(mark.x).arg(mark.y).arg(mark.armH).arg(mark.armV));
    } else {
        painter.setPen(Qt::red);
        QFont big = font;
        big.setPixelSize(48);
        painter.setFont(big);
        painter.drawText(40, 80, "Registration mark not found: no field is extracted from this page");
        painter.setFont(font);
        errors << "quillon overlay: " << page << ": registration mark not found\n";
        status = 1;
    }
    for (const FieldCut& cut : view.fieldCuts()) {
        if (cut.lineRegion) {
            painter.setPen(pen(Qt::magenta, 3));
            painter.drawRect(cut.corner.x, cut.corner.y, cut.size.width, cut.size.height);
            painter.drawText(cut.corner.x, cut.corner.y - 6, QString::fromStdString(cut.field));
            continue;
        }
        painter.setPen(pen(QColor(0, 120, 255), 1, Qt::DashLine));
        painter.drawRect(cut.predicted.x, cut.predicted.y, cut.size.width, cut.size.height);
        painter.setPen(pen(cut.image ? QColor(0, 170, 0) : QColor(255, 140, 0), 2));
        painter.drawRect(cut.corner.x, cut.corner.y, cut.size.width, cut.size.height);
    }
    drawLegend(painter, picture.height() - 140);
    painter.end();

    // Light compression: a page-sized picture otherwise takes seconds to write.
    if (!picture.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(output.string()), "PNG", 80)) {
        errors << "quillon overlay: cannot write " << output.string() << "\n";
        return 1;
    }
    return status;
}

}  // namespace quillon::cli
