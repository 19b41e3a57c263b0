// The one trim of the program's line formats: spaces and tabs at either end; a line's
// carriage return at its end as well.
#include <gtest/gtest.h>

#include <string_view>

#include "machine/trimmed.hpp"

namespace {

struct TrimCase {
    std::string_view in;
    std::string_view word;  // trimmed
    std::string_view line;  // trimmedLine
};

constexpr TrimCase kCases[] = {
    {"", "", ""},
    {" \t ", "", ""},
    {"sbs", "sbs", "sbs"},
    {" \tx y\t ", "x y", "x y"},
    {"key = 1\r", "key = 1\r", "key = 1"},
    {"key \r \t\r", "key \r \t\r", "key"},
    {"\rkey", "\rkey", "\rkey"},  // a carriage return counts only at the end
};

TEST(Trimmed, CutsBlanksAndALineEndsCarriageReturn) {
    for (const TrimCase& c : kCases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(platform::trimmed(c.in), c.word);
        EXPECT_EQ(platform::trimmedLine(c.in), c.line);
    }
}

}  // namespace
