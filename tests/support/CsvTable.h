#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Rfc4180.h"

namespace quillon::test {

// The records after the header, each cell under its column's name; none, with a failure, when the
// text is not RFC 4180.
inline std::vector<std::map<std::string, std::string>> csvRowsByColumn(const std::string& text) {
    const auto records = rfc4180Records(text);
    if (!records || records->empty()) {
        ADD_FAILURE() << "not RFC 4180 CSV with a header:\n" << text;
        return {};
    }
    std::vector<std::map<std::string, std::string>> rows;
    for (std::size_t r = 1; r < records->size(); ++r) {
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (std::size_t c = 0; c < records->front().size(); ++c) row[records->front()[c]] = (*records)[r][c];
    }
    return rows;
}

}  // namespace quillon::test
