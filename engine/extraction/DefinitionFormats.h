#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/WholeFile.h"
#include "extraction/Cutters.h"

namespace quillon {

// The form type this reader knows, and the names of its definition files in the data directory.
constexpr std::string_view kFormType = "0420";
constexpr std::string_view kTypeListFile = "Type.txt";
constexpr std::string_view kRegionListFile = "roifile.txt";
constexpr std::string_view kBoxFile = "Boxes_0420.txt";
constexpr std::string_view kImageNameFile = "ImageFile.txt";
constexpr std::string_view kLineRegionFile = "Regions_0420.txt";
// A form's own code and geometry; without it the form is 0420.
constexpr std::string_view kFormFile = "Form.txt";
constexpr std::size_t kLongestFormCode = 7;

// True when a word of the type list occurs within the form type code (the code is searched for
// the word: 0420, 042 and 20 all accept form 0420).
bool typeListAccepts(std::string_view typeList, std::string_view formType);

// Region kinds of the region list; any other kind is a box group.
constexpr std::int32_t kLongLineRegion = 1;
constexpr std::int32_t kLineRegion = 2;

// Reads "name kind" records of the region list as the form reader always has: a read that finds
// only white space changes nothing, and the end is noticed only once a read has run into it, so a
// list that ends in white space yields its last record twice.
class RegionListReader {
public:
    explicit RegionListReader(std::string contents) : text_(std::move(contents)) {}

    bool atEnd() const { return atEnd_; }
    // Returns how many of name and kind were read (0 when nothing was left).
    int readRecord(std::string& name, std::int32_t& kind);

private:
    void skipSpace();

    std::string text_;
    std::size_t pos_ = 0;
    bool atEnd_ = false;
};

// The box fields a region list names, in its order, each once.
std::vector<std::string> boxFieldNames(std::string regionList);

// One record of the box file: the top-left corner of a box on the reference page, and a second
// point: its bottom-right corner, which gives the box its own size where the form file says boxes
// have their own (FormDefinition::referenceBox); form 0420's boxes all take the form's box size.
struct BoxRecord {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};

// Writes a box file's parts: a group's count, and a box.
void appendBoxCount(std::string& boxFile, std::int32_t count);
void appendBoxRecord(std::string& boxFile, const BoxRecord& box);

// The binary box file, read strictly in order: a group is a little-endian 32-bit count followed by
// that many 16-byte records.
class BoxFileReader {
public:
    explicit BoxFileReader(std::string contents) : bytes_(std::move(contents)) {}

    // False at the end of the file, leaving `count` as it was.
    bool readCount(std::int32_t& count);
    // Reads `count` records (none for a negative count); false when the file holds fewer, which
    // leaves it exhausted.
    bool readBoxes(std::int32_t count, std::vector<BoxRecord>& boxes);
    // Passes over one group: its count and its records.
    void skipGroup();
    // Moves past |count| records, or to the end of the file if it holds fewer.
    void skipRecords(std::int32_t count);
    // Bytes not read yet.
    std::size_t remainingBytes() const { return bytes_.size() - pos_; }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

// The first word of a text, or nothing if it holds only white space.
std::optional<std::string> firstWord(std::string_view text);

// One line of the image-name file: a field name and the two numbers that go with it.
struct ImageNameEntry {
    std::string name;
    std::int32_t first = 0;
    std::int32_t second = 0;
};
std::vector<ImageNameEntry> readImageNames(std::string_view text);

// The reference points of the line and long-line regions, from lines
// "line Sx Sy Ax Ay Bx By" and "longline Sx Sy Ax Ay Bx By".
struct LineRegionDefinitions {
    std::optional<LineRegionPoints> line;
    std::optional<LineRegionPoints> longLine;
};
// False, with `problem` naming the line, when a line is not understood or a region is empty.
bool parseLineRegions(std::string_view text, LineRegionDefinitions& regions, std::string& problem);

// Why a field name cannot name a field image (it would reach outside the data directory or is not
// a usable file name), or nothing when it can.
std::optional<std::string> fieldNameProblem(std::string_view name);

}  // namespace quillon
