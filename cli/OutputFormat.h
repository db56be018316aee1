#pragma once

namespace quillon::cli {

// What a command writes its records as.
enum class OutputFormat {
    JsonLines,  // one JSON object a page (the default)
    Csv,        // RFC 4180, a row a page
    Xlsx,       // an Excel workbook: a sheet a form, a row a page, every field a text cell
};

}  // namespace quillon::cli
