/*
 * Checks DecodeUtf8 on the character at the front of a byte string: Whole for a complete sequence,
 * with its code point and a validity flag, Broken when the bytes cannot continue, and Short when
 * the input ends mid-sequence.
 */
#include "values/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Kind = Utf8Char::Kind;

TEST(Utf8, DecodesTheCharacterAtTheFront) {
    const struct {
        std::string bytes;
        Kind is;
        // Bytes taken: the full sequence when Whole, the bytes before the one that breaks it when
        // Broken, and all bytes given when Short.
        std::size_t length;
        char32_t code; // Whole only
        // A Whole character can still be invalid: overlong forms, surrogates and code points above
        // 0x10FFFF decode but carry false here.
        bool valid;    // Whole only
    } cases[] = {
        {"A", Kind::Whole, 1, U'A', true},
        {std::string(1, '\0'), Kind::Whole, 1, 0, true},
        {"\x7f", Kind::Whole, 1, 0x7F, true},
        {"\xc3\xa9rest", Kind::Whole, 2, 0xE9, true},          // é
        {"\xe2\x95\x94", Kind::Whole, 3, 0x2554, true},        // ╔
        {"\xf0\x9f\x98\x80", Kind::Whole, 4, 0x1F600, true},   // an emoji
        {"\xf4\x8f\xbf\xbf", Kind::Whole, 4, 0x10FFFF, true},  // the last code point
        {"\xe0\x83\xa9", Kind::Whole, 3, 0xE9, false},         // overlong é
        {"\xf0\x8f\xbf\xbf", Kind::Whole, 4, 0xFFFF, false},   // overlong
        {"\xed\xa0\x80", Kind::Whole, 3, 0xD800, false},       // a surrogate
        {"\xf4\x90\x80\x80", Kind::Whole, 4, 0x110000, false}, // beyond Unicode
        {"\x80", Kind::Broken, 1, 0, false},                   // a lone continuation
        {"\xc0\x80", Kind::Broken, 1, 0, false},               // never a start byte
        {"\xc1\xbf", Kind::Broken, 1, 0, false},
        {"\xf5\x80\x80\x80", Kind::Broken, 1, 0, false},
        {"\xff", Kind::Broken, 1, 0, false},
        {"\xc3"
         "A",
         Kind::Broken, 1, 0, false}, // broken off at once
        {"\xe2\x95"
         "A",
         Kind::Broken, 2, 0, false},                     // after one continuation
        {"\xf0\x9f\x98\xc3", Kind::Broken, 3, 0, false}, // by the next start byte
        {"\xc3", Kind::Short, 1, 0, false},
        {"\xe2\x95", Kind::Short, 2, 0, false},
        {"\xf0\x9f\x98", Kind::Short, 3, 0, false},
    };
    for (const auto& c : cases) {
        // PrintToString escapes the raw bytes so a failure names the case.
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        Utf8Char ch = DecodeUtf8(c.bytes);
        EXPECT_EQ(ch.Is, c.is);
        EXPECT_EQ(ch.Length, c.length);
        if (c.is == Kind::Whole) {
            EXPECT_EQ(ch.Code, c.code);
            EXPECT_EQ(ch.Valid, c.valid);
        }
    }
}

} // namespace
