#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extraction/Cutters.h"
#include "extraction/DefinitionFormats.h"
#include "extraction/ReferenceGeometry.h"
#include "form/FieldRules.h"
#include "form/FormNetworks.h"
#include "form/TickFields.h"
#include "registration/ReferencePrint.h"
#include "registration/RegistrationKind.h"

namespace quillon {

// The blank page the form's positions are given on, as `form make` draws it or a blank scan gave it.
inline constexpr std::string_view kReferencePageFile = "reference-page.tif";

// What to load beside the definition files.
struct FormLoading {
    std::optional<RecognizerChoice> recognizer;  // the networks or models the fields name; nothing: none
    std::filesystem::path networksDir;           // where they are; empty: the data directory
    bool rules = false;                          // the field rules file
};

// A form as its data directory defines it, read once and never changed after: every thread of a
// batch reads its pages with the same one. A file that cannot be read is left out, not refused:
// Extract Data says so at the record that needs it, and `definitionProblems` before a batch.
class FormDefinition {
public:
    static FormDefinition load(const std::filesystem::path& dataDir, const FormLoading& loading = {});

    FormDefinition(FormDefinition&&) = default;
    FormDefinition& operator=(FormDefinition&&) = default;

    const std::filesystem::path& dataDir() const { return dataDir_; }
    std::filesystem::path pathOf(std::string_view file) const { return dataDir_ / file; }

    // The form's own code, checked against the type list, and its reference page: form 0420's
    // unless the form file gives its own.
    const std::string& code() const { return code_; }
    const ReferenceGeometry& geometry() const { return geometry_; }
    // Why the form file cannot be used; empty when it can, or when there is none.
    const std::string& formFileProblem() const { return formFileProblem_; }
    Registration registration() const { return registration_; }
    // The reference page as registration reads it, with the form's box corners (and mark) as its
    // anchors: made on the first call, from any thread, and kept. Nothing when the data
    // directory's reference page cannot be read, and then `referencePrintProblem` says why.
    const ReferencePrint* referencePrint() const;
    std::string referencePrintProblem() const;
    // Each tick and choice box's ink on the reference page, by field and box in the tick-box file's
    // order (a letter printed in it, a blank scan's specks): what the box shows unmarked. Made on
    // the first call and kept; all zero when the form has no reference page to measure on.
    const std::vector<std::vector<float>>& blankTickFills() const;
    // Where the form's boxes show their corners best, on the reference page: each row of a box group's
    // first, middle and last box (top-left corners, the last's top-right), every tick box's top-left,
    // the mark's corner, and the anchors the form file names (a corner square's, say).
    std::vector<Point> anchorPoints() const;
    // A box of the box file on the reference page: at its own size (from its second corner) when
    // the form file says boxes have their own, else at the form's box size.
    Rect referenceBox(const BoxRecord& box) const;

    // Each definition file's contents; nothing when it is missing or cannot be read.
    const std::optional<std::string>& typeList() const { return typeList_; }
    const std::optional<std::string>& regionList() const { return regionList_; }
    const std::optional<std::string>& boxFile() const { return boxFile_; }
    const std::optional<std::string>& imageNames() const { return imageNames_; }
    const std::optional<std::string>& lineRegionFile() const { return lineRegionFile_; }

    // Whether a word of the type list names the form.
    bool typeAccepted() const { return typeAccepted_; }
    // The line regions' reference points; when the file does not parse, why.
    const LineRegionDefinitions& lineRegions() const { return lineRegions_; }
    const std::string& lineRegionProblem() const { return lineRegionProblem_; }

    // The box fields of the region list, in its order, each with its network or model (none
    // unless loaded).
    const FormNetworks& networks() const { return networks_; }
    std::vector<std::string> boxFieldNames() const;
    // The tick and choice fields of the tick-box file, in its order; none when there is no such
    // file, or it cannot be used (and then why).
    const std::vector<TickField>& tickFields() const { return tickFields_; }
    const std::vector<std::string>& tickFieldProblems() const { return tickFieldProblems_; }
    // The field rules, and what keeps lines of their file from being used (empty unless loaded).
    const FieldRules& rules() const { return rules_; }
    const std::vector<std::string>& ruleProblems() const { return ruleProblems_; }

private:
    FormDefinition() = default;
    struct PrintSlot;
    struct BlankTickSlot;

    std::filesystem::path dataDir_;
    std::string code_;
    ReferenceGeometry geometry_;
    bool ownBoxSizes_ = false;
    std::string formFileProblem_;
    Registration registration_ = Registration::Mark;
    std::vector<Point> ownAnchors_;  // the form file's "anchor" lines
    std::shared_ptr<PrintSlot> print_;
    std::shared_ptr<BlankTickSlot> blankTicks_;
    std::optional<std::string> typeList_, regionList_, boxFile_, imageNames_, lineRegionFile_;
    bool typeAccepted_ = false;
    LineRegionDefinitions lineRegions_;
    std::string lineRegionProblem_;
    FormNetworks networks_;
    std::vector<TickField> tickFields_;
    std::vector<std::string> tickFieldProblems_;
    FieldRules rules_;
    std::vector<std::string> ruleProblems_;
};

// What keeps a form from reading pages right, each naming its file and record: a missing,
// linked-to-nothing, irregular or oversized region list, box file or image-name file; a region
// list record without a kind, a name that cannot name a field image or is listed twice; a box
// group missing, with a negative count, cut short or with a box outside the reference page, and
// bytes after the last group; an image name with two lines, a box field without one, a long-line
// region whose images would take another field's name; line regions without their positions; a
// network that cannot be read, and a model file that is missing or a link to nothing.
std::vector<std::string> definitionProblems(const FormDefinition& form);

}  // namespace quillon
