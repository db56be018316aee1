/*
 * Learns a template from the first page of a blank scan, writes it as JSON and prints the command
 * to run next. A failure to open the page, learn the form or write the file ends with kUsageError.
 */
#include "FormLearnCommand.h"

#include <fstream>
#include <ostream>

#include "ExitStatus.h"
#include "form/FormLearning.h"
#include "reading/PageReader.h"

namespace quillon::cli {

int runFormLearn(const std::filesystem::path& scan, const std::filesystem::path& templateFile, std::ostream& out, std::ostream& errors) {
    std::string problem;
    // A blank of a form not known yet: at 300 dpi, a photo of it put square at A4.
    const std::optional<ScannedPage> page = openScannedPage(scan.string(), 0, problem, kForm0420);
    if (!page) {
        errors << "quillon form learn: " << scan.string() << ": " << problem << "\n";
        return kUsageError;
    }
    const std::optional<FormTemplate> form = learnTemplate(*page->rows, problem);
    if (!form) {
        errors << "quillon form learn: " << scan.string() << ": " << problem << "\n";
        return kUsageError;
    }
    // Opening truncates, so it waits until a template has been learned: a scan that fails leaves
    // an earlier template file as it was.
    std::ofstream file(templateFile, std::ios::binary | std::ios::trunc);
    file << templateJson(*form);
    // A file that could not be opened leaves the stream failed, so this one test covers opening
    // and writing alike.
    if (!file.flush()) {
        errors << "quillon form learn: " << templateFile.string() << " cannot be written\n";
        return kUsageError;
    }
    // markAt is read only for a form registered on its mark; otherwise the anchors are counted
    // instead.
    out << form->fields.size() << " fields found; "
        << (form->registration == Registration::Mark
                ? "registered on its mark at " + std::to_string(form->markAt->x) + ", " + std::to_string(form->markAt->y)
                : "registered on its print (no registration mark; " + std::to_string(form->anchors.size()) + " corner squares)")
        << "; name them, give their kinds and code, then make the form with "
        << "quillon form make " << templateFile.string() << " --reference " << scan.string() << " --out DIR\n";
    return afterFlushing(out, errors, "form learn", kAllRead);
}

}  // namespace quillon::cli
