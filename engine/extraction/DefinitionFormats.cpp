/*
 * Reads the definition files that describe a form, from text and binary contents already loaded
 * into memory, and writes the parts of the binary box file. The two readers keep a position that
 * only moves forward, so their calls must follow the order of the data. Failures are reported
 * through return values: a short count, false, an empty optional or a problem text. The box writer
 * and BoxFileReader share one little-endian layout and must change together.
 */
#include "extraction/DefinitionFormats.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace quillon {

namespace {

// The cast is needed because std::isspace is undefined for negative values, which a plain char
// above 0x7F can have.
bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Takes the highest byte first and shifts it up, so bytes 2C 01 00 00 give 300 on a host of any
// byte order. The caller must make sure four bytes remain at that position.
std::int32_t readLittleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(v);
}

// Four 32-bit values: x, y, x2 and y2.
constexpr std::size_t kBoxRecordBytes = 16;
constexpr std::size_t kLongestFieldName = 199;
constexpr std::int32_t kLargestRegionSide = 32767;

}  // namespace

namespace {

void putLittleEndian32(std::string& bytes, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(v >> shift));
}

}  // namespace

// The count goes first and exactly that many records must follow; nothing here checks it, and a
// wrong count shifts every later group for the reader.
void appendBoxCount(std::string& boxFile, std::int32_t count) { putLittleEndian32(boxFile, count); }

// The order of the values is the one readBoxes expects.
void appendBoxRecord(std::string& boxFile, const BoxRecord& box) {
    for (const std::int32_t value : {box.x, box.y, box.x2, box.y2}) putLittleEndian32(boxFile, value);
}

bool typeListAccepts(std::string_view typeList, std::string_view formType) {
    std::size_t pos = 0;
    while (pos < typeList.size()) {
        while (pos < typeList.size() && isSpace(typeList[pos])) ++pos;
        const std::size_t start = pos;
        while (pos < typeList.size() && !isSpace(typeList[pos])) ++pos;
        // Trailing white space leaves an empty word. The pos > start test drops it, because an
        // empty string is found in any text and would accept every form.
        if (pos > start && formType.find(typeList.substr(start, pos - start)) != std::string_view::npos) return true;
    }
    return false;
}

// Marks the end only when it runs out of text, so white space after the last record is noticed by
// the next read, not by the one that read the record.
void RegionListReader::skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
    if (pos_ == text_.size()) atEnd_ = true;
}

// On 0 both outputs keep their old values; on 1 the name is new but the kind is still the one from
// before the call. Callers that reuse their variables must check the result.
int RegionListReader::readRecord(std::string& name, std::int32_t& kind) {
    skipSpace();
    if (pos_ == text_.size()) return 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isSpace(text_[pos_])) ++pos_;
    name.assign(text_, start, pos_ - start);

    skipSpace();
    if (pos_ == text_.size()) return 1;
    std::size_t digits = pos_;
    if (text_[digits] == '+' || text_[digits] == '-') ++digits;
    std::size_t end = digits;
    while (end < text_.size() && std::isdigit(static_cast<unsigned char>(text_[end]))) ++end;
    if (end == digits) return 1;  // not a number: the kind stays, and the word is read as a name next

    // A number too long for 32 bits is held at the largest value of its sign.
    std::int64_t value = 0;
    // Stopping once the value passes the 32-bit maximum keeps the 64-bit sum from overflowing,
    // however many digits follow. For 99999999999 the loop ends after ten digits and the clamp
    // below gives 2147483647.
    for (std::size_t i = digits; i < end && value <= std::numeric_limits<std::int32_t>::max(); ++i) value = value * 10 + (text_[i] - '0');
    if (text_[pos_] == '-') value = -value;
    kind = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    // Continues after all the digits, including those the loop did not use. Text joined to the
    // number, as in "2abc", is read as the next name.
    pos_ = end;
    if (pos_ == text_.size()) atEnd_ = true;
    return 2;
}

// The position never passes the end, so the unsigned subtraction cannot wrap. One to three
// leftover bytes are dropped, which makes later reads fail too.
bool BoxFileReader::readCount(std::int32_t& count) {
    if (bytes_.size() - pos_ < 4) {
        pos_ = bytes_.size();
        return false;
    }
    count = readLittleEndian32(bytes_, pos_);
    pos_ += 4;
    return true;
}

bool BoxFileReader::readBoxes(std::int32_t count, std::vector<BoxRecord>& boxes) {
    boxes.clear();
    if (count <= 0) return true;
    // Checked before the resize, so a damaged count cannot ask for a huge allocation. With 40
    // bytes left two records are available; a count of 3 fails and returns no boxes at all.
    const std::size_t available = (bytes_.size() - pos_) / kBoxRecordBytes;
    if (available < static_cast<std::size_t>(count)) {
        pos_ = bytes_.size();
        return false;
    }
    boxes.resize(static_cast<std::size_t>(count));
    for (BoxRecord& box : boxes) {
        box = {readLittleEndian32(bytes_, pos_), readLittleEndian32(bytes_, pos_ + 4), readLittleEndian32(bytes_, pos_ + 8),
               readLittleEndian32(bytes_, pos_ + 12)};
        pos_ += kBoxRecordBytes;
    }
    return true;
}

// A failed read needs no handling here: it leaves the reader at the end, where the next readCount
// returns false.
void BoxFileReader::skipGroup() {
    std::int32_t count = 0;
    std::vector<BoxRecord> ignored;
    if (readCount(count)) readBoxes(count, ignored);
}

void BoxFileReader::skipRecords(std::int32_t count) {
    // Widened before taking the absolute value, because the smallest 32-bit number has no positive
    // counterpart in 32 bits. A count of -3 moves on 48 bytes, just as 3 does.
    const std::uint64_t bytes = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(count))) * kBoxRecordBytes;
    pos_ = static_cast<std::size_t>(std::min<std::uint64_t>(pos_ + bytes, bytes_.size()));
}

std::vector<std::string> boxFieldNames(std::string regionList) {
    RegionListReader reader(std::move(regionList));
    std::vector<std::string> names;
    std::string name;
    std::int32_t kind = 0;
    // Stops at the first incomplete record, not only at the end. In "a 3 b c 3" the word b has no
    // number, so only a is returned.
    while (!reader.atEnd() && reader.readRecord(name, kind) == 2)
        if (kind != kLineRegion && kind != kLongLineRegion && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    return names;
}

std::optional<std::string> firstWord(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isSpace(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && !isSpace(text[end])) ++end;
    if (end == start) return std::nullopt;
    return std::string(text.substr(start, end - start));
}

// Reading ends silently at the first entry that lacks a valid number, and the entries before it
// are kept. Fields are split at any white space, so line breaks do not matter and names cannot
// contain spaces.
std::vector<ImageNameEntry> readImageNames(std::string_view text) {
    std::vector<ImageNameEntry> entries;
    std::istringstream in{std::string(text)};
    ImageNameEntry entry;
    while (in >> entry.name >> entry.first >> entry.second) entries.push_back(entry);
    return entries;
}

// Regions are stored as their lines are read: after a failure those from earlier lines remain set,
// and a later line of the same kind replaces an earlier one. Success does not mean both are
// present, so callers must check each optional.
bool parseLineRegions(std::string_view text, LineRegionDefinitions& regions, std::string& problem) {
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind)) continue;  // a blank line
        LineRegionPoints points;
        std::string rest;
        const bool read = static_cast<bool>(fields >> points.start.x >> points.start.y >> points.topLeft.x >> points.topLeft.y >>
                                            points.bottomRight.x >> points.bottomRight.y);
        const std::string where = std::string(kLineRegionFile) + ", line " + std::to_string(number) + ": ";
        // Reading one more word must fail, which rejects a seventh value and also a fraction in
        // the last place: 1.5 is read as 1 and leaves ".5" behind.
        if ((kind != "line" && kind != "longline") || !read || (fields >> rest)) {
            problem = where + "expected \"line\" or \"longline\" and six whole numbers";
            return false;
        }
        // 64-bit differences, as two extreme 32-bit coordinates can lie further apart than 32 bits
        // hold. Equal coordinates give 0 and are refused below; the start point is not checked
        // against the rectangle.
        const std::int64_t width = std::int64_t{points.bottomRight.x} - points.topLeft.x;
        const std::int64_t height = std::int64_t{points.bottomRight.y} - points.topLeft.y;
        if (width <= 0 || height <= 0 || width > kLargestRegionSide || height > kLargestRegionSide) {
            problem = where + "the region must lie right of and below its top-left corner, at most " + std::to_string(kLargestRegionSide) +
                      " pixels each way";
            return false;
        }
        (kind == "line" ? regions.line : regions.longLine) = points;
    }
    return true;
}

std::optional<std::string> fieldNameProblem(std::string_view name) {
    if (name.size() > kLongestFieldName) return "it is longer than " + std::to_string(kLongestFieldName) + " characters";
    if (name == "." || name == "..") return "it names a folder, not a field";
    for (char c : name) {
        // Without the cast, bytes from 0x80 up could be negative and be taken for control
        // characters; this way names with non-ASCII letters pass.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':') return "it holds a path separator";
        if (u < 0x20 || u == 0x7F) return "it holds a control character";
    }
    return std::nullopt;
}

}  // namespace quillon
