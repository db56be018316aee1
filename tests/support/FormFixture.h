#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PageDrawing.h"
#include "TempDir.h"
#include "extraction/DefinitionFormats.h"

namespace quillon::test {

// A data directory with form 0420's definition files and a scanned page drawn to match: the
// registration mark measured exactly as on the reference page, so the mapping is the identity,
// and box groups whose boxes hold ink unless listed as empty.
class FormFixture {
public:
    struct Box {
        std::int32_t x, y;
        bool filled = true;
    };
    struct Group {
        std::string name;
        std::vector<Box> boxes;
    };

    FormFixture();
    FormFixture(std::int32_t pageHeight, std::int32_t pageWidth);

    // The standard form: Name (three boxes, the second empty), Address (two), Pin (one).
    static std::vector<Group> standardGroups();

    // Writes the definition files for these groups (region list one record a line, ending in a
    // line break) and draws their boxes on the page.
    void defineBoxGroups(const std::vector<Group>& groups);
    void writeFile(const std::string& name, const std::string& contents) const;
    // Each group's count is its number of boxes unless `counts` gives it.
    void writeBoxFile(const std::vector<std::vector<Box>>& groups, const std::vector<std::int32_t>& counts = {}) const;
    void remove(const std::string& name) const;

    RowArray& page() { return page_; }
    // Writes the page and returns its path.
    std::string savePage(const std::string& name = "page.tif");

    const TempDir& dir() const { return dir_; }
    std::string file(const std::string& name) const { return dir_.file(name); }

    static constexpr std::int32_t kPageHeight = 1300;
    static constexpr std::int32_t kPageWidth = 1850;

private:
    TempDir dir_;
    RowArray page_;
};

}  // namespace quillon::test
