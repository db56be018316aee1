// The data directory checked as a whole before a batch reads its first page: what the form
// reader would only stumble on page after page, or read as blank or wrong fields.
#include <algorithm>
#include <set>

#include "form/FormDefinition.h"

namespace quillon {

namespace {

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
    std::string all;
    for (std::size_t i = 0; i < names.size(); ++i) all += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return all;
}

struct Record {
    std::string name;
    std::int32_t kind = 0;
};

class DefinitionSetCheck {
public:
    explicit DefinitionSetCheck(const FormDefinition& form) : form_(form) {}

    std::vector<std::string> run() {
        if (!form_.formFileProblem().empty()) report(form_.formFileProblem());
        const std::optional<std::string>& regionList = read(kRegionListFile, form_.regionList());
        const std::optional<std::string>& boxFile = read(kBoxFile, form_.boxFile());
        const std::optional<std::string>& imageNames = read(kImageNameFile, form_.imageNames());
        if (regionList) checkRecords(*regionList);
        if (regionList && boxFile) checkBoxGroups(*boxFile);
        if (regionList && imageNames) checkImageNames(*imageNames);
        if (regionList) checkLineRegions();
        std::vector<std::filesystem::path> modelsMissing;
        for (const FormNetworks::Field& field : form_.networks().fields()) {
            // A field without an image-name line has been named above, with its file.
            if (field.usable() || !hasImageName(field.name)) continue;
            if (!field.convolutional) {
                report(field.problem);
                continue;
            }
            // A model that is not there, or not a valid model, is a set-up fault like any definition
            // file; one that is valid but cannot be run fails its fields alone, and their records say why.
            if (field.modelInvalid) {
                report(field.problem);  // with the first field of the model only
                continue;
            }
            const std::filesystem::path model = form_.pathOf(ConvolutionalModel::fileName(field.script, field.kind));
            if (std::find(modelsMissing.begin(), modelsMissing.end(), model) != modelsMissing.end()) continue;
            if (!present(model, " (the model of " + field.name + ")")) modelsMissing.push_back(model);
        }
        for (const std::string& problem : form_.ruleProblems()) report(problem);
        for (const std::string& problem : form_.tickFieldProblems()) report(problem);
        checkTickFieldNames();
        return std::move(problems_);
    }

private:
    void report(std::string message) { problems_.push_back(std::move(message)); }

    bool hasImageName(const std::string& field) const { return imageNamed_.count(field) > 0; }

    // A tick field's name is a box field's or a line region's too: records would hold two fields of one name.
    void checkTickFieldNames() {
        const std::vector<std::string> boxFields = form_.boxFieldNames();
        for (const TickField& field : form_.tickFields())
            if (std::find(boxFields.begin(), boxFields.end(), field.name) != boxFields.end())
                report(path(kTickBoxFile) + ": the tick field " + field.name + " has the name of a field of " + path(kRegionListFile));
    }
    std::string path(std::string_view file) const { return form_.pathOf(file).string(); }

    // Whether `where` is there (through a link too); else says it is missing or a link to nothing,
    // with `whose` after.
    bool present(const std::filesystem::path& where, const std::string& whose = {}) {
        std::error_code error;
        if (std::filesystem::exists(where, error)) return true;
        const bool dangling = std::filesystem::is_symlink(std::filesystem::symlink_status(where, error));
        report(where.string() + (dangling ? " is a link to nothing" : " is missing") + whose);
        return false;
    }

    // The file's contents as loaded, when it is there and could be read; else says why not.
    const std::optional<std::string>& read(std::string_view file, const std::optional<std::string>& text) {
        static const std::optional<std::string> kNone;
        const std::filesystem::path where = form_.pathOf(file);
        if (!present(where)) return kNone;
        if (!text)
            report(where.string() + " cannot be read: it must be a regular file of at most " +
                   std::to_string(kLargestDefinitionFile >> 20) + " MB");
        return text;
    }

    // The records as the list states them once (the form reader repeats a last record followed by
    // white space; that is its way of reading, not a record of the form).
    void checkRecords(const std::string& text) {
        RegionListReader reader(text);
        std::set<std::string> names;
        Record record;
        for (int line = 1; !reader.atEnd(); ++line) {
            const int fields = reader.readRecord(record.name, record.kind);
            if (fields == 0) break;
            if (fields == 1) {
                report(path(kRegionListFile) + ", record " + std::to_string(line) + " (" + record.name +
                       "): a name must be followed by its kind");
                return;
            }
            if (const std::optional<std::string> why = fieldNameProblem(record.name))
                report(path(kRegionListFile) + ", record " + std::to_string(line) + ": the field name \"" + record.name +
                       "\" cannot name a field image: " + *why);
            if (!names.insert(record.name).second)
                report(path(kRegionListFile) + ", record " + std::to_string(line) + ": the field " + record.name +
                       " is listed twice; its images would overwrite each other");
            records_.push_back(record);
        }
    }

    static bool isBoxGroup(const Record& record) { return record.kind != kLineRegion && record.kind != kLongLineRegion; }

    // Counts and corners are 4-byte numbers: a file of printable text is no box file, and read as
    // one it would only give counts of millions.
    static bool looksLikeText(const std::string& bytes) {
        return bytes.size() >= 4 && std::all_of(bytes.begin(), bytes.end(), [](char c) {
                   const auto byte = static_cast<unsigned char>(c);
                   return (byte >= 0x20 && byte < 0x7f) || byte == '\n' || byte == '\r' || byte == '\t';
               });
    }

    void checkBoxGroups(const std::string& bytes) {
        if (looksLikeText(bytes)) {
            report(path(kBoxFile) + " holds text, but " + std::string(kBoxFile) +
                   " is binary: 4-byte little-endian counts and corners; quillon form make writes it");
            return;
        }
        BoxFileReader reader(bytes);
        int group = 0;
        for (const Record& record : records_) {
            if (!isBoxGroup(record)) continue;
            ++group;
            const std::string where = path(kBoxFile) + ", group " + std::to_string(group) + " (" + record.name + ")";
            std::int32_t count = 0;
            if (!reader.readCount(count)) {
                report(where + ": the file ends before it; the region list has more box fields than the file has groups");
                return;
            }
            if (count < 0) {
                report(where + ": it counts " + std::to_string(count) + " boxes");
                return;
            }
            std::vector<BoxRecord> boxes;
            if (!reader.readBoxes(count, boxes)) {
                report(where + ": it counts " + std::to_string(count) + " boxes, but the file ends before they do");
                return;
            }
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const Rect box = form_.referenceBox(boxes[i]);
                const Size page = form_.geometry().page;
                if (box.corner.x < 0 || box.corner.y < 0 || box.corner.x > page.width - box.size.width ||
                    box.corner.y > page.height - box.size.height)
                    report(where + ", box " + std::to_string(i + 1) + ": its corner " + std::to_string(box.corner.x) + ", " +
                           std::to_string(box.corner.y) + " puts it outside the reference page (" + std::to_string(page.width) + " x " +
                           std::to_string(page.height) + ")");
            }
        }
        if (reader.remainingBytes() > 0)
            report(path(kBoxFile) + ": " + std::to_string(reader.remainingBytes()) + " bytes follow the last group the region list names");
    }

    void checkImageNames(const std::string& text) {
        for (const ImageNameEntry& entry : readImageNames(text))
            if (!imageNamed_.insert(entry.name).second) report(path(kImageNameFile) + ": the name " + entry.name + " has two lines");
        std::vector<std::string> without;
        for (const Record& record : records_)
            if (isBoxGroup(record) && !imageNamed_.count(record.name)) without.push_back(record.name);
        if (!without.empty())
            report(path(kImageNameFile) + ": " + (without.size() == 1 ? "the box field " : "the box fields ") + listed(without) +
                   (without.size() == 1 ? " has" : " have") +
                   " no line; each box field has one: its name, its kind (0 digits, 1 letters, 2 letters and digits) and "
                   "its script (0 English, 1 Bangla, 2 Devanagari), as in \"Name 1 0\"");
        // A long-line region takes the first image name for its images.
        const bool longLine = std::any_of(records_.begin(), records_.end(), [](const Record& r) { return r.kind == kLongLineRegion; });
        const std::optional<std::string> first = firstWord(text);
        if (longLine && first) {
            for (const Record& record : records_)
                if (record.kind != kLongLineRegion && record.name == *first)
                    report(path(kImageNameFile) + ": the long-line region's images take the first name, " + *first + ", which the field " +
                           record.name + " uses too; one would overwrite the other");
        }
    }

    void checkLineRegions() {
        const bool needed = std::any_of(records_.begin(), records_.end(), [](const Record& r) { return !isBoxGroup(r); });
        if (!needed) return;
        if (!read(kLineRegionFile, form_.lineRegionFile())) return;
        if (!form_.lineRegionProblem().empty()) {
            report(path(kLineRegionFile) + ": " + form_.lineRegionProblem());
            return;
        }
        const LineRegionDefinitions& regions = form_.lineRegions();
        for (const Record& record : records_) {
            if (record.kind == kLineRegion && !regions.line)
                report(path(kLineRegionFile) + ": the line region " + record.name + " has no \"line\" line");
            if (record.kind == kLongLineRegion && !regions.longLine)
                report(path(kLineRegionFile) + ": the long-line region " + record.name + " has no \"longline\" line");
        }
    }

    const FormDefinition& form_;
    std::vector<Record> records_;
    std::set<std::string> imageNamed_;  // the names the image-name file gives a line
    std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> definitionProblems(const FormDefinition& form) { return DefinitionSetCheck(form).run(); }

}  // namespace quillon
