/*
 * Turns a page's reading into one JSON line or one CSV row. The JSON record carries each character
 * with its confidence, while a CSV cell holds only a field's text. The CSV header and its rows
 * line up only if both get the same field names in the same order.
 */
#include "RecordWriters.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <ostream>

namespace quillon::cli {

void writeJsonLine(const PageReading& page, std::ostream& out) {
    // An ordered_json keeps keys in the order they are set; plain json would sort them.
    nlohmann::ordered_json record;
    record["file"] = page.file;
    record["formType"] = page.formType;
    record["mark"] = {{"x", page.markX}, {"y", page.markY}, {"armH", page.armH}, {"armV", page.armV}};
    // Made an object at once, so a page without fields writes {} rather than null.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (const FieldReading& field : page.fields) {
        nlohmann::ordered_json characters = nlohmann::ordered_json::array();
        for (const CharacterReading& c : field.characters) {
            // Four decimals: a network's output is not worth more, and the records stay short.
            const double confidence = std::round(static_cast<double>(c.confidence) * 1e4) / 1e4;
            nlohmann::ordered_json character{{"character", c.character}, {"confidence", confidence}};
            if (c.lowConfidence) character["lowConfidence"] = true;
            characters.push_back(std::move(character));
        }
        fields[field.name] = {{"text", field.text()}, {"characters", std::move(characters)}};
    }
    record["fields"] = std::move(fields);
    record["messages"] = page.messages;
    if (page.error) record["error"] = *page.error;
    // The indent of -1 keeps the record on one line, and line breaks inside strings are escaped.
    // Bytes that are not valid UTF-8 become the replacement character, where the default handler
    // would throw.
    out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
}

namespace {

// Quotes only where a comma, quote or line break demands it, doubling inner quotes: a,"b" becomes
// "a,""b""".
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& text : texts) all += (all.empty() ? "" : " | ") + text;
    return all;
}

}  // namespace

void writeCsvHeader(const std::vector<std::string>& fieldNames, std::ostream& out) {
    out << "file,formType,markX,markY,armH,armV";
    for (const std::string& name : fieldNames) out << "," << csvField(name);
    out << ",messages,error\r\n";
}

void writeCsvRow(const PageReading& page, const std::vector<std::string>& fieldNames, std::ostream& out) {
    out << csvField(page.file) << "," << csvField(page.formType) << "," << page.markX << "," << page.markY << ","
        << page.armH << "," << page.armV;
    for (const std::string& name : fieldNames) {
        // Stays empty when the page lacks the field, which keeps later columns in place.
        std::string text;
        for (const FieldReading& field : page.fields)
            if (field.name == name) text = field.text();
        out << "," << csvField(text);
    }
    out << "," << csvField(joined(page.messages)) << "," << csvField(page.error.value_or("")) << "\r\n";
}

}  // namespace quillon::cli
