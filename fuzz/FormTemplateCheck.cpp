// A form template of any bytes: refused with problems, or taken and made into definition files
// that load as a form with no problem of their own, its boxes on its page and clear of its mark.
#include <filesystem>

#include "FuzzChecks.h"
#include "FuzzPage.h"
#include "form/FormDefinition.h"
#include "form/FormFiles.h"

namespace quillon {

namespace fs = std::filesystem;

std::string checkFormTemplate(std::string_view bytes) {
    std::vector<std::string> problems;
    const std::optional<FormTemplate> form = readTemplate(std::string(bytes), problems);
    if (!form) return problems.empty() ? "a template refused without a problem" : std::string();
    if (!problems.empty()) return "a template taken with problems: " + problems.front();
    // A form registered on its print has no mark: the form file keeps form 0420's unused.
    const bool onPrint = form->registration == Registration::Print;
    const std::optional<Point> mark = onPrint ? std::optional<Point>(kForm0420.mark) : templateMark(*form);
    if (!mark) return "a template taken with no place for its mark";
    static const fs::path dir = fuzzFolder("form-template");
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir);
    // No networks are copied: the folder of them is empty, and the copy's refusal is not the point.
    writeFuzzFile(dir / kFormFile, formFileText(*form, *mark));
    writeFuzzFile(dir / kTypeListFile, form->code + "\n");
    writeFuzzFile(dir / kRegionListFile, regionListText(*form));
    writeFuzzFile(dir / kBoxFile, boxFileBytes(*form));
    writeFuzzFile(dir / kImageNameFile, imageNameText(*form));
    writeFuzzFile(dir / kLineRegionFile, lineRegionText(*form));
    writeFuzzFile(dir / "FieldRules.txt", fieldRulesText(*form));
    writeFuzzFile(dir / kTickBoxFile, tickBoxText(*form));
    const FormDefinition loaded = FormDefinition::load(dir, {std::nullopt, {}, true});
    for (const std::string& problem : definitionProblems(loaded)) return "a made form does not load: " + problem;
    for (const std::string& problem : loaded.tickFieldProblems()) return "a made form's tick fields do not load: " + problem;
    if (loaded.code() != form->code || loaded.registration() != form->registration || (!onPrint && loaded.geometry().mark != *mark))
        return "the form file does not say the template's code, registration and mark";
    return {};
}

}  // namespace quillon
