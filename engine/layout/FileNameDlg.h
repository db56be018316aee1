#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

// The codes the Form Layout Customization dialog sets when the operator presses OK; they keep
// their last values for the rest of the run. Numbered as the recognition entry point numbers
// scripts and field kinds.
std::int32_t GetScriptCode();     // 0 English, 1 Bengali, 2 anything else
std::int32_t GetRoiTypeCode();    // 0 Frame, 1 Line, 2 anything else
std::int32_t GetFieldTypeCode();  // 0 Numeric, 1 Alphabetic, 2 anything else

// The Form Layout Customization dialog's logic: one field's name, type, script and region kind.
// The form view holds one; nothing shows it yet.
class FileNameDlg {
public:
    static constexpr int kFieldName = 1000, kFieldType = 1013, kScript = 1015, kRoiType = 1016;
    // The entries each combo box gets, in the order they are added (the boxes sort them).
    static constexpr std::array<std::string_view, 3> kFieldTypeEntries{"Numeric", "Alphabetic", "Alphanumeric"};
    static constexpr std::array<std::string_view, 3> kScriptEntries{"English", "Devnagari", "Bengali"};
    static constexpr std::array<std::string_view, 3> kRoiTypeEntries{"Frame", "Line", "Dotted"};

    // OK with the texts of the three combo boxes (typed or chosen) and of the name box.
    void OnOK(const std::string& scriptText, const std::string& roiTypeText, const std::string& fieldTypeText,
              const std::string& fieldName);

    std::string m_strFieldName;
};

}  // namespace quillon
