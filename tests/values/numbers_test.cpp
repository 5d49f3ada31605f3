/*
 * Checks how TextToInt reads the whole number at the front of a text, and what it yields when none
 * is there.
 */
#include "values/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace {

// A leading space and sign are allowed, '$' starts hexadecimal, and reading stops at the first
// other character; a decimal digit that would pass the 32-bit range ends the number, so 2147483648
// gives 214748364, while hex keeps the 32-bit pattern, so $FFFFFFFF is -1.
TEST(Numbers, LeadingWholeNumberCounts) {
    const std::pair<const char*, int32_t> ints[] = {{"12abc", 12},
                                                    {"abc", 0},
                                                    {" 42", 42},
                                                    {"", 0},
                                                    {"-5", -5},
                                                    {"2x", 2},
                                                    {"+7", 7},
                                                    {"-", 0},
                                                    {"$1F", 31},
                                                    {"40000", 40000},
                                                    {"99999999999", 999999999},
                                                    {"12 34", 12},
                                                    {"2147483648", 214748364},
                                                    {"-2147483648", INT32_MIN},
                                                    {"$FFFFFFFF", -1},
                                                    {"-$10", -16}};
    for (auto [in, out] : ints)
        EXPECT_EQ(TextToInt(in), out) << in;
}

} // namespace
