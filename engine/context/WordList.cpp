/*
 * Normalises a user's list line by line and files each entry under its length, where a field's
 * boxes look it up.
 */
#include "context/WordList.h"

#include <cctype>

namespace quillon {

WordList WordList::parse(std::string_view text) {
    WordList list;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::string entry;
        for (const char c : line) {
            // The character functions are undefined for negative values, which a plain char may
            // hold.
            const auto u = static_cast<unsigned char>(c);
            if (std::isspace(u)) {
                // A carriage return counts as a blank too, so lines ending in CR LF read the same.
                if (!entry.empty() && entry.back() != ' ') entry += ' ';
            } else {
                entry += static_cast<char>(std::toupper(u));
            }
        }
        while (!entry.empty() && entry.back() == ' ') entry.pop_back();
        // Tested after trimming, so an indented # also starts a comment.
        if (entry.empty() || entry[0] == '#') continue;
        list.byLength_[entry.size()].push_back(std::move(entry));
        ++list.size_;
    }
    return list;
}

const std::vector<std::string>& WordList::ofLength(std::size_t length) const {
    // Shared, so that a length without entries can still return a reference.
    static const std::vector<std::string> none;
    const auto found = byLength_.find(length);
    return found == byLength_.end() ? none : found->second;
}

}  // namespace quillon
