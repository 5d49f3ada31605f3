/*
 * Reads the leading integer of a text: spaces skipped, an optional sign, then either "$" and
 * hexadecimal digits or decimal digits, stopping before the first digit that would pass the limit.
 */
#include "values/numbers.h"

#include <cstdint>

namespace {
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsHex(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    // OR-ing 0x20 folds 'A'..'F' onto 'a'..'f' before the subtraction.
    return (c | 0x20) - 'a' + 10;
}
} // namespace

int32_t TextToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t v = 0;
    if (i < text.size() && text[i] == '$') {
        ++i;
        // Hex accumulates up to 0xFFFFFFFF and is then read as a signed 32-bit value, so
        // "$FFFFFFFF" yields -1.
        while (i < text.size() && IsHex(text[i]) && v * 16 + HexValue(text[i]) <= 0xFFFFFFFFLL)
            v = v * 16 + HexValue(text[i++]);
        int32_t r = static_cast<int32_t>(static_cast<uint32_t>(v));
        return negative ? -r : r;
    }
    // The negative limit is one larger, so "-2147483648" is read whole.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    while (i < text.size() && IsDigit(text[i]) && v * 10 + (text[i] - '0') <= limit)
        v = v * 10 + (text[i++] - '0');
    return static_cast<int32_t>(negative ? -v : v);
}
