/*
 * Makes a form's folder from a template, either around a blank scan, which becomes the reference
 * page, or by painting the form as a reference page and a printable PDF. runFormMake settles the
 * template, mark and anchors first, writes everything into FormFolder's staging folder, has it
 * checked there and moves it in last. A return before the move leaves the cleaning up to
 * FormFolder's destructor.
 */
#include "FormMakeCommand.h"

#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <ostream>

#include "ExitStatus.h"
#include "FormFolder.h"
#include "FormPrint.h"
#include "GuiApplication.h"
#include "StopSignals.h"
#include "common/TextLists.h"
#include "common/WholeFile.h"
#include "form/FormFiles.h"
#include "form/FormLearning.h"
#include "image/RowArray.h"
#include "image/Tiff.h"
#include "reading/PageReader.h"

namespace quillon::cli {

namespace fs = std::filesystem;

namespace {

bool writePage(const RowArray& page, const fs::path& file) {
    Tiff writer;
    return writer.WriteImage(file.string(), page.rows(), page.width(), page.height());
}

// The blank scan as the reader will see a filled one: gray, at 300 dpi, and its mark if it has one
// (else the form is registered on its print).
std::optional<ScannedPage> openReference(const fs::path& scan, TemplatePage& reference, std::string& problem) {
    // As form learn opens it: at 300 dpi, a photo of it put square at A4.
    std::optional<ScannedPage> page = openScannedPage(scan.string(), 0, problem, kForm0420);
    if (!page) return std::nullopt;
    // Starts as a page without a mark, with the arms of kForm0420; a mark found on the scan
    // replaces both.
    reference = {{page->rows->width(), page->rows->height()}, std::nullopt, kForm0420.markArms};
    if (const std::optional<RegistrationMark> found = findFormMark(*page->rows, problem)) {
        reference.mark = Point{found->x, found->y};
        reference.markArms = {found->armH, found->armV};
    } else if (!printsEnoughToRegisterOn(*page->rows, problem)) {
        return std::nullopt;
    } else {
        // Works on the rows themselves, so it must come before the frame line and corner squares
        // are measured on them and before they are saved as the reference page. A scan with a mark
        // is left as opened.
        straightenBlank(*page->rows);  // as form learn measured it
    }
    return page;
}

bool writeReferencePage(const FormTemplate& form, Point mark, const fs::path& file) {
    QImage image(form.page.width, form.page.height, QImage::Format_Grayscale8);
    {
        // The inner block ends the painter before the image's lines are read below.
        QPainter painter(&image);
        paintForm(painter, form, mark);
    }
    RowArray page(form.page.height, form.page.width);
    for (std::int32_t y = 0; y < page.height(); ++y) {
        // Copied line by line because QImage pads each line to a multiple of 4 bytes: a page 2550
        // pixels wide takes 2552 bytes a line, and one copy of the whole would shift every row
        // after the first.
        const uchar* line = image.constScanLine(y);
        std::copy(line, line + page.width(), page[y]);
    }
    return writePage(page, file);
}

bool writePrintablePage(const FormTemplate& form, Point mark, const fs::path& file) {
    QPdfWriter pdf(QString::fromStdString(file.string()));
    // 2550 pixels at 300 dpi are 8.5 inches, the width of Letter; any other width is printed as
    // A4. Size, margins and resolution are set before painting begins, so that they hold for the
    // first page.
    pdf.setPageSize(QPageSize(form.page.width == 2550 ? QPageSize::Letter : QPageSize::A4));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setResolution(300);  // one unit a pixel of the reference page
    pdf.setTitle(QString::fromStdString(form.title.empty() ? "Form " + form.code : form.title));
    QPainter painter;
    if (!painter.begin(&pdf)) return false;
    paintForm(painter, form, mark);
    return painter.end();
}

}  // namespace

int runFormMake(const fs::path& templateFile, const fs::path& outDir, const fs::path& networksDir, std::ostream& out, std::ostream& errors,
                const fs::path& referenceScan) {
    const std::optional<std::string> text = readWholeFile(templateFile.string(), kLargestDefinitionFile);
    if (!text) {
        errors << "quillon form make: " << templateFile.string() << " cannot be read\n";
        return kUsageError;
    }
    std::optional<ScannedPage> reference;
    TemplatePage scanned;
    if (!referenceScan.empty()) {
        std::string problem;
        reference = openReference(referenceScan, scanned, problem);
        if (!reference) {
            errors << "quillon form make: " << referenceScan.string() << ": " << problem << "\n";
            return kUsageError;
        }
    }
    std::vector<std::string> problems;
    // With a scan, the template is read against the scanned page's size and mark; without one, the
    // null pointer leaves it to stand by itself.
    std::optional<FormTemplate> form = readTemplate(*text, problems, reference ? &scanned : nullptr);
    if (form && reference) form->frameLine = measureFrameLine(*reference->rows, *form);
    if (!form) {
        for (const std::string& problem : problems) errors << "quillon form make: " << templateFile.string() << ": " << problem << "\n";
        return kUsageError;
    }
    // A form registered on its print has no mark of its own, yet writeFormFiles and the painting
    // take one, so kForm0420's is passed.
    const Point mark = form->registration == Registration::Mark ? *templateMark(*form) : kForm0420.mark;
    // Registered on its print: its corner squares are anchors, as the scan shows them or as printed.
    if (form->registration == Registration::Print)
        form->anchors = squareCorners(reference ? findCornerSquares(*reference->rows) : templateCornerSquares(*form));
    // Ctrl+C leaves the earlier form as it was: the new one moves in whole, or not at all.
    const StopSignals stopSignals;
    FormFolder folder;
    std::string problem;
    if (!folder.open(outDir, problem)) {
        errors << "quillon form make: " << problem << "\n";
        return kUsageError;
    }
    const fs::path& staging = folder.staging();
    if (!writeFormFiles(*form, mark, staging, networksDir, problem)) {
        // The staging folder is gone once this returns, so the message names the folder the user
        // gave.
        errors << "quillon form make: " << replacedAll(problem, staging.string(), outDir.string()) << "\n";
        return kUsageError;
    }
    // With a scan no form.pdf is made, and moveIntoPlace then removes one left by an earlier form.
    // Without a scan, the comma operator sets up the GUI application before anything is painted,
    // and the PDF is tried only if the reference page was written.
    const bool written = reference ? writePage(*reference->rows, staging / "reference-page.tif")
                                   : (ensureGuiApplication(), writeReferencePage(*form, mark, staging / "reference-page.tif") &&
                                                                  writePrintablePage(*form, mark, staging / "form.pdf"));
    if (!written) {
        errors << "quillon form make: the pages cannot be written into " << outDir.string() << "\n";
        return kUsageError;
    }
    // What read would refuse in the form as made, make refuses.
    if (const std::vector<std::string> refused = folder.readingProblems(); !refused.empty()) {
        for (const std::string& each : refused)
            errors << "quillon form make: " << templateFile.string() << " makes a form that cannot be read: " << each << "\n";
        return kUsageError;
    }
    // Asked after the writing and checking, just before the move: a signal that came during them
    // takes effect here, while the new form is still only in staging.
    if (const int signal = stopRequested()) {
        errors << "quillon form make: stopped by a signal; " << outDir.string() << " is as it was\n";
        return kStoppedBySignal + signal;
    }
    if (!folder.moveIntoPlace(problem)) {
        errors << "quillon form make: " << problem << "; " << outDir.string() << " is as it was\n";
        return kUsageError;
    }
    out << "form " << form->code << ": " << form->fields.size() << " fields, made in " << outDir.string() << "\n";
    return afterFlushing(out, errors, "form make", kAllRead);
}

}  // namespace quillon::cli
