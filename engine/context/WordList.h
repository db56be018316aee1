#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The words or phrases a field is likely to hold, one a line, as a user lists them: upper-cased,
// blanks at the ends dropped, runs of blanks inside a phrase made one, empty lines and lines
// starting with # skipped. Kept by length, which is all a field's boxes can be matched by.
class WordList {
public:
    static WordList parse(std::string_view text);

    // The entries `length` characters long, in the order listed.
    const std::vector<std::string>& ofLength(std::size_t length) const;
    std::size_t size() const { return size_; }

private:
    std::map<std::size_t, std::vector<std::string>> byLength_;
    std::size_t size_ = 0;
};

}  // namespace quillon
