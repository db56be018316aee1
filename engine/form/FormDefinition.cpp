#include "form/FormDefinition.h"

#include "common/WholeFile.h"

namespace quillon {

FormDefinition FormDefinition::load(const std::filesystem::path& dataDir, const FormLoading& loading) {
    FormDefinition form;
    form.dataDir_ = dataDir;
    form.code_ = kFormType;
    form.geometry_ = kForm0420;
    const auto read = [&](std::string_view file) { return readWholeFile(form.pathOf(file).string(), kLargestDefinitionFile); };
    form.typeList_ = read(kTypeListFile);
    form.regionList_ = read(kRegionListFile);
    form.boxFile_ = read(kBoxFile);
    form.imageNames_ = read(kImageNameFile);
    form.lineRegionFile_ = read(kLineRegionFile);
    form.typeAccepted_ = form.typeList_ && typeListAccepts(*form.typeList_, form.code_);
    if (form.lineRegionFile_ && !parseLineRegions(*form.lineRegionFile_, form.lineRegions_, form.lineRegionProblem_))
        form.lineRegions_ = {};
    if (loading.recognizer)
        form.networks_ = FormNetworks::load(form.boxFieldNames(), form.imageNames_, form.pathOf(kImageNameFile),
                                            loading.networksDir.empty() ? dataDir : loading.networksDir, *loading.recognizer);
    if (loading.rules) form.rules_ = FieldRules::load(dataDir, form.boxFieldNames(), form.ruleProblems_);
    return form;
}

std::vector<std::string> FormDefinition::boxFieldNames() const {
    return regionList_ ? quillon::boxFieldNames(*regionList_) : std::vector<std::string>{};
}

}  // namespace quillon
