#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The texts in order, with `between` between each two.
inline std::string joined(const std::vector<std::string>& texts, std::string_view between) {
    std::string all;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) all += between;
        all += texts[i];
    }
    return all;
}

// `text` with every `from` in it put as `to`.
inline std::string replacedAll(std::string text, std::string_view from, std::string_view to) {
    if (from.empty()) return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
    return text;
}

}  // namespace quillon
