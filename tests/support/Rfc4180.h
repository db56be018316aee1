#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quillon::test {

// The records of a CSV text, strictly as RFC 4180 has them: each ended by CRLF, a field quoted when
// it holds a comma, a quote or a line break, a quote inside doubled, every record as long as the
// first. Nothing when the text breaks any of it.
inline std::optional<std::vector<std::vector<std::string>>> rfc4180Records(const std::string& text) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            for (++i;; ++i) {
                if (i >= text.size()) return std::nullopt;  // a quote never closed
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"')
                        field += text[++i];
                    else
                        break;
                } else {
                    field += text[i];
                }
            }
            ++i;
        } else {
            for (; i < text.size() && text[i] != ',' && text[i] != '\r'; ++i) {
                if (text[i] == '"' || text[i] == '\n') return std::nullopt;  // unquoted, they break the record
                field += text[i];
            }
        }
        record.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (text.compare(i, 2, "\r\n") != 0) return std::nullopt;
        i += 2;
        if (!records.empty() && record.size() != records.front().size()) return std::nullopt;
        records.push_back(std::move(record));
        record.clear();
    }
    return records;
}

}  // namespace quillon::test
