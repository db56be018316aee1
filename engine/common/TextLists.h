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

}  // namespace quillon
