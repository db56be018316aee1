/*
 * Turns an .xlsx file into grids of cells by running unzip on its XML parts and matching them with
 * regular expressions, not an XML parser. The shared strings are read first, because a text cell
 * holds only an index into them. The workbook part then names the sheets, and each sheet's cells
 * are placed by their own references.
 */
#include "XlsxTable.h"

#include <regex>

#include "QuietCommand.h"

namespace quillon::test {

namespace {

std::string unzipped(const std::filesystem::path& file, const std::string& member) {
    return outputOf("unzip -p '" + file.string() + "' '" + member + "'");
}

std::string unescaped(std::string text) {
    static const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    // &amp; is replaced last, so "&amp;lt;" ends as "&lt;" and not as "<".
    for (const auto& [entity, character] : entities)
        for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::string(entity).size(), character);
    return text;
}

int columnOf(const std::string& reference) {
    int column = 0;
    for (char c : reference) {
        if (c < 'A' || c > 'Z') break;
        // Base 26 without a zero digit: "AB" gives 1 * 26 + 2 = 28, so index 27.
        column = column * 26 + (c - 'A' + 1);
    }
    return column - 1;
}

}  // namespace

std::map<std::string, XlsxSheet> readXlsx(const std::filesystem::path& file) {
    std::vector<std::string> shared;
    const std::string strings = unzipped(file, "xl/sharedStrings.xml");
    static const std::regex item("<si>([\\s\\S]*?)</si>"), run("<t[^>]*>([^<]*)</t>");
    for (auto si = std::sregex_iterator(strings.begin(), strings.end(), item); si != std::sregex_iterator(); ++si) {
        // A named copy, since the iterators below point into it.
        const std::string body = (*si)[1];
        std::string text;
        // Text split into several runs is joined into one string.
        for (auto t = std::sregex_iterator(body.begin(), body.end(), run); t != std::sregex_iterator(); ++t) text += unescaped((*t)[1]);
        // Pushed even when empty, so that positions still match the cells' indices.
        shared.push_back(text);
    }
    std::map<std::string, XlsxSheet> sheets;
    const std::string workbook = unzipped(file, "xl/workbook.xml");
    static const std::regex sheetEntry("<sheet name=\"([^\"]*)\" sheetId=\"([0-9]+)\"");
    static const std::regex cell("<c r=\"([A-Z]+)([0-9]+)\"((?: [a-z]+=\"[^\"]*\")*)(?:/>|>(?:<v>([^<]*)</v>)?</c>)");
    static const std::regex style(" s=\"([0-9]+)\""), type(" t=\"([a-z]+)\"");
    for (auto s = std::sregex_iterator(workbook.begin(), workbook.end(), sheetEntry); s != std::sregex_iterator(); ++s) {
        XlsxSheet& sheet = sheets[unescaped((*s)[1])];
        // The part is found by sheetId: 2 reads sheet2.xml.
        const std::string xml = unzipped(file, "xl/worksheets/sheet" + std::string((*s)[2]) + ".xml");
        for (auto c = std::sregex_iterator(xml.begin(), xml.end(), cell); c != std::sregex_iterator(); ++c) {
            const auto row = static_cast<std::size_t>(std::stoul((*c)[2]) - 1);
            const auto column = static_cast<std::size_t>(columnOf((*c)[1]));
            const std::string attributes = (*c)[3], value = (*c)[4];
            std::smatch found;
            XlsxCell read;
            if (std::regex_search(attributes, found, style)) read.style = std::stoi(found[1]);
            const bool isShared = std::regex_search(attributes, found, type) && found[1] == "s";
            // An index past the table's end throws from at().
            read.text = isShared && !value.empty() ? shared.at(std::stoul(value)) : unescaped(value);
            read.number = !isShared && !value.empty();
            // Grown only when too small, which keeps cells already placed; skipped ones stay
            // default, and rows may differ in length.
            if (sheet.size() <= row) sheet.resize(row + 1);
            if (sheet[row].size() <= column) sheet[row].resize(column + 1);
            sheet[row][column] = read;
        }
    }
    return sheets;
}

}  // namespace quillon::test
