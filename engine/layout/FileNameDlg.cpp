/*
 * Turns the dialog's texts into numeric codes kept in file-wide variables, which the free getters
 * return to any caller. Before the first OK the codes are 0, the same as for English, Frame and
 * Numeric.
 */
#include "layout/FileNameDlg.h"

#include <algorithm>
#include <cctype>

namespace quillon {

namespace {

std::int32_t g_nScriptCode = 0;
std::int32_t g_nRoiTypeCode = 0;
std::int32_t g_nFieldTypeCode = 0;

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because this form of std::equal reads as many characters
    // from b as a has. The casts keep negative char values out of tolower, which is undefined for
    // them.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// 0 for the first name, 1 for the second, 2 for any other text.
std::int32_t codeOf(std::string_view text, std::string_view first, std::string_view second) {
    if (equalIgnoringCase(text, first)) return 0;
    if (equalIgnoringCase(text, second)) return 1;
    return 2;
}

}  // namespace

std::int32_t GetScriptCode() { return g_nScriptCode; }
std::int32_t GetRoiTypeCode() { return g_nRoiTypeCode; }
std::int32_t GetFieldTypeCode() { return g_nFieldTypeCode; }

void FileNameDlg::OnOK(const std::string& scriptText, const std::string& roiTypeText, const std::string& fieldTypeText,
                       const std::string& fieldName) {
    // "bengali" gives 1, while "Devnagari", an empty text or "English " with a trailing space
    // gives 2.
    g_nScriptCode = codeOf(scriptText, "English", "Bengali");
    g_nRoiTypeCode = codeOf(roiTypeText, "Frame", "Line");
    g_nFieldTypeCode = codeOf(fieldTypeText, "Numeric", "Alphabetic");
    m_strFieldName = fieldName;
}

}  // namespace quillon
