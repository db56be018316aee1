// Texts from files and pages shown as printable text: what a terminal would act on is spelled out.
#include <gtest/gtest.h>

#include "common/TextLists.h"

namespace quillon {
namespace {

TEST(PrintableText, ControlCharactersAndBytesThatAreNoUtf8AreSpelledOut) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"0420", "0420"},
        {"F\xC3\xA9 \xE0\xA6\x95", "F\xC3\xA9 \xE0\xA6\x95"},               // other scripts as they are
        {"\x1B[31mred\x1B]0;title\x07", "\\x1B[31mred\\x1B]0;title\\x07"},  // a colour, a window title
        {"two\nlines\r", "two\\x0Alines\\x0D"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},                    // C1's control sequence introducer
        {"\xE9t\xE9", "\\xE9t\\xE9"},        // Latin-1, no UTF-8
        {"cut \xE0\xA6", "cut \\xE0\\xA6"},  // a character cut short
        {"\x7F", "\\x7F"},
    };
    for (const auto& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.text;
}

}  // namespace
}  // namespace quillon
