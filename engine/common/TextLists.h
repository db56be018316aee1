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

// A text from a file or a page as a terminal or a message box may show it: control characters (C0,
// DEL and C1, whose escape sequences would colour a terminal or set its title) and bytes that are
// no UTF-8 spelled out as \xNN; every other character, in any script, as it is.
inline std::string printableText(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string shown;
    const auto spelled = [&](unsigned char u) { shown += std::string("\\x") + hex[u >> 4] + hex[u & 0xF]; };
    for (std::size_t i = 0; i < text.size();) {
        const auto u = static_cast<unsigned char>(text[i]);
        const std::size_t length = u < 0x80 ? 1 : (u & 0xE0) == 0xC0 ? 2 : (u & 0xF0) == 0xE0 ? 3 : (u & 0xF8) == 0xF0 ? 4 : 0;
        bool whole = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        const bool control = u < 0x20 || u == 0x7F || (u == 0xC2 && whole && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (!whole || control) {
            spelled(u);
            ++i;
            continue;
        }
        shown.append(text.substr(i, length));
        i += length;
    }
    return shown;
}

}  // namespace quillon
