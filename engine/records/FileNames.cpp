/*
 * Decides whether a file name can stand in JSON by trying to dump it, and percent-encodes its
 * bytes when the dump throws.
 */
#include "records/FileNames.h"

#include <cctype>
#include <nlohmann/json.hpp>

namespace quillon {

std::optional<std::string> percentEncodedUnlessUtf8(const std::string& name) {
    try {
        (void)nlohmann::json(name).dump();  // the strict dump refuses what is not UTF-8
        return std::nullopt;
    } catch (const nlohmann::json::type_error&) {
    }
    static const char* hex = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) && byte < 0x80) {
            encoded += c;
        } else if (c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            encoded += c;
        } else {
            // The high half of the byte comes first: 0xE9 gives E, then 9, so %E9. A % in the name
            // becomes %25, which keeps decoding unambiguous.
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xF];
        }
    }
    return encoded;
}

}  // namespace quillon
