// Numbers read from text as the data files and the sysop write them.
#pragma once
#include <cstdint>
#include <string_view>

// The leading whole number of a text: blanks before it skipped, a sign,
// decimal digits or "$" and hexadecimal digits; digits that would overflow
// and whatever follows are ignored (0 when there is no number).
int32_t TextToInt(std::string_view text);
