#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "form/FormTemplate.h"

namespace quillon {

// The definition files of a form made from a template, as the reader reads them. The region list
// ends right after its last record, so that no record is read twice; a long-line region's name
// heads the image-name file, which names its images.
std::string formFileText(const FormTemplate& form, Point mark);
std::string regionListText(const FormTemplate& form);
std::string boxFileBytes(const FormTemplate& form);
std::string imageNameText(const FormTemplate& form);
std::string lineRegionText(const FormTemplate& form);
std::string fieldRulesText(const FormTemplate& form);
// The tick and choice fields (TickFields.h), an empty list when the form has none.
std::string tickBoxText(const FormTemplate& form);

// The networks and models the template's fields are read with, by file name.
std::vector<std::string> recognizerFiles(const FormTemplate& form);

// Writes every definition file into `dir` (which must exist) and copies the networks and models
// from `networksDir`; false, with `problem` naming the file, when one cannot be written or copied.
bool writeFormFiles(const FormTemplate& form, Point mark, const std::filesystem::path& dir, const std::filesystem::path& networksDir,
                    std::string& problem);

}  // namespace quillon
