/*
 * Renders a form template into the files of a data directory and writes them there, together with
 * copies of the recognisers its fields use. Each text or byte function builds one file in memory,
 * and a field's kind decides which files it appears in. They all walk the template's fields in the
 * same order, which matters most for the box file: its groups carry no names and are matched to
 * the box fields by position.
 */
#include "form/FormFiles.h"

#include <algorithm>
#include <fstream>

#include "extraction/DefinitionFormats.h"
#include "form/TickFields.h"
#include "recognition/ConvolutionalModel.h"

namespace quillon {

std::string formFileText(const FormTemplate& form, Point mark) {
    std::string text =
        "code " + form.code + "\npage " + std::to_string(form.page.width) + " " + std::to_string(form.page.height) + " 300\n";
    // The two ways of registering exclude each other here: `mark` and the arms are written only
    // for mark registration, the template's anchors only for print.
    if (form.registration == Registration::Print) {
        text += "registration print\n";
        for (const Point& anchor : form.anchors) text += "anchor " + std::to_string(anchor.x) + " " + std::to_string(anchor.y) + "\n";
    } else {
        text += "mark " + std::to_string(mark.x) + " " + std::to_string(mark.y) + "\narms " + std::to_string(form.markArms.width) + " " +
                std::to_string(form.markArms.height) + "\n";
    }
    // Says that boxes have their own sizes, which makes FormDefinition::referenceBox use the
    // second corner that boxFileBytes writes for each box.
    return text + "line " + std::to_string(form.frameLine) + "\nboxes own\n";
}

std::string regionListText(const FormTemplate& form) {
    std::string text;
    for (const TemplateField& field : form.fields) {
        if (field.isTick()) continue;  // read from the tick-box file, never by Extract Data
        // The break goes before each record but the first, so the text does not end in one; no
        // records give an empty text.
        if (!text.empty()) text += '\n';
        text += field.name + (field.kind == TemplateField::Kind::Line ? " 2" : field.kind == TemplateField::Kind::LongLine ? " 1" : " 3");
    }
    return text;
}

std::string boxFileBytes(const FormTemplate& form) {
    std::string bytes;
    for (const TemplateField& field : form.fields) {
        if (!field.hasCharacterBoxes()) continue;
        const std::vector<Rect> boxes = templateBoxes(field);
        // The count goes before the group's records because the reader takes it first and then
        // that many boxes. A box at 100, 200 sized 40 by 50 is stored as 100, 200, 140, 250, from
        // which referenceBox gets 40 by 50 back.
        appendBoxCount(bytes, static_cast<std::int32_t>(boxes.size()));
        for (const Rect& box : boxes)
            appendBoxRecord(bytes, {box.corner.x, box.corner.y, box.corner.x + box.size.width, box.corner.y + box.size.height});
    }
    return bytes;
}

std::string imageNameText(const FormTemplate& form) {
    std::string text;
    // The reader names a long-line region's images by the file's first name: its own comes first.
    for (const TemplateField& field : form.fields)
        if (field.kind == TemplateField::Kind::LongLine) text += field.name + " 2 0\n";
    // Kind and script are written as their enum numbers, so renumbering either enum changes what
    // the file says.
    for (const TemplateField& field : form.fields)
        if (field.hasCharacterBoxes())
            text += field.name + " " + std::to_string(static_cast<int>(recognizerKind(field.kind))) + " " +
                    std::to_string(static_cast<int>(field.script)) + "\n";
    return text;
}

std::string lineRegionText(const FormTemplate& form) {
    std::string text;
    for (const TemplateField& field : form.fields) {
        if (!field.isLine()) continue;
        const LineRegionPoints p = templateLinePoints(field);
        text += std::string(field.kind == TemplateField::Kind::Line ? "line " : "longline ") + std::to_string(p.start.x) + " " +
                std::to_string(p.start.y) + " " + std::to_string(p.topLeft.x) + " " + std::to_string(p.topLeft.y) + " " +
                std::to_string(p.bottomRight.x) + " " + std::to_string(p.bottomRight.y) + "\n";
    }
    return text;
}

std::string fieldRulesText(const FormTemplate& form) {
    std::string text = "# FIELD  AT-LEAST-SO-MANY-WRITTEN-BOXES  [PATTERN OVER THE WHOLE TEXT]\n";
    for (const TemplateField& field : form.fields) {
        // The reader wants a count before a pattern, so a field with only a pattern is written
        // with 0: "NAME 0 PATTERN".
        if (field.hasCharacterBoxes() && (field.atLeast > 0 || !field.rule.empty()))
            text += field.name + " " + std::to_string(field.atLeast) + (field.rule.empty() ? "" : " " + field.rule) + "\n";
        // A code field that also has a rule gets two lines; FieldRules keeps rules and codes
        // apart, so the second is no duplicate.
        if (field.kind == TemplateField::Kind::Code) text += field.name + " code\n";
    }
    return text;
}

std::string tickBoxText(const FormTemplate& form) {
    nlohmann::ordered_json fields = nlohmann::ordered_json::array();
    for (const TemplateField& field : form.fields) {
        if (!field.isTick()) continue;
        // One template field may give several tick fields, each with a record of its own.
        for (const TickField& tick : templateTickFields(field)) fields.push_back(tickFieldRecord(tick));
    }
    return nlohmann::ordered_json{{"fields", fields}}.dump(1) + "\n";
}

std::vector<std::string> recognizerFiles(const FormTemplate& form) {
    std::vector<std::string> files;
    for (const TemplateField& field : form.fields) {
        if (!field.hasCharacterBoxes()) continue;
        const FieldKind kind = recognizerKind(field.kind);
        // An empty directory is passed so that the results are relative names, which
        // writeFormFiles joins to both the source and the target directory. Fields sharing a
        // script and kind need the same three files, and each is listed once.
        for (const std::string& file :
             {networkDescriptionPath({}, field.script, kind).string(), networkWeightsPath({}, field.script, kind).string(),
              ConvolutionalModel::fileName(field.script, kind)})
            if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(file);
    }
    return files;
}

// Stops at the first failure with `problem` set; files written or removed before it stay as they
// are. `networksDir` must be a different directory from `dir`, because copy_file reports an error
// when source and target are the same file.
bool writeFormFiles(const FormTemplate& form, Point mark, const std::filesystem::path& dir, const std::filesystem::path& networksDir,
                    std::string& problem) {
    // The rules file's name here has to match FieldRules::kFileName, or loading would find no
    // rules.
    std::vector<std::pair<std::string_view, std::string>> files = {
        {kFormFile, formFileText(form, mark)},   {kTypeListFile, form.code + "\n"},     {kRegionListFile, regionListText(form)},
        {kBoxFile, boxFileBytes(form)},          {kImageNameFile, imageNameText(form)}, {kLineRegionFile, lineRegionText(form)},
        {"FieldRules.txt", fieldRulesText(form)}};
    // A form without tick fields has no tick-box file; one an earlier make left would add its fields.
    const bool ticks = std::any_of(form.fields.begin(), form.fields.end(), [](const TemplateField& f) { return f.isTick(); });
    if (ticks) files.emplace_back(kTickBoxFile, tickBoxText(form));
    // A link left in the folder (by an earlier form or by hand) is replaced rather than written
    // through: the file it names may be another form's or a shipped recogniser.
    const auto unlinked = [&](const std::filesystem::path& file) {
        std::error_code missing, error;
        // A path that does not exist is not a link and passes. For a link, remove deletes the link
        // and leaves its target alone.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(file, missing)) || std::filesystem::remove(file, error))
            return true;
        problem = file.string() + " is a link that cannot be replaced: " + error.message();
        return false;
    };
    if (!ticks) {
        std::error_code error;
        if (!unlinked(dir / kTickBoxFile)) return false;
        // Removing a file that is not there sets no error, so a fresh folder passes.
        std::filesystem::remove(dir / kTickBoxFile, error);
        if (error) {
            problem = (dir / kTickBoxFile).string() + " is left of an earlier form and cannot be removed: " + error.message();
            return false;
        }
    }
    for (const auto& [name, contents] : files) {
        if (!unlinked(dir / name)) return false;
        // Binary mode keeps the box file's bytes, and the line ends of the texts, from being
        // translated on platforms that do so.
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out << contents;
        // Flushing here brings out a write error, such as a full disk, while it can still be
        // reported; a file that failed to open is caught by the same test.
        if (!out.flush()) {
            problem = (dir / name).string() + " cannot be written";
            return false;
        }
    }
    for (const std::string& file : recognizerFiles(form)) {
        if (!unlinked(dir / file)) return false;
        std::error_code error;
        std::filesystem::copy_file(networksDir / file, dir / file, std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            problem = (networksDir / file).string() + " cannot be copied into " + dir.string() + ": " + error.message();
            return false;
        }
    }
    return true;
}

}  // namespace quillon
