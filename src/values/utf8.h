// The one UTF-8 decoder: what the caller's terminal and the sysop's
// terminal type comes in UTF-8. It tells what the bytes at the front are;
// what becomes of a broken or unknown character is the reader's choice.
#pragma once
#include <cstddef>
#include <string_view>

struct Utf8Char {
    enum class Kind : unsigned char {
        // A whole character: Length bytes, the code point its bits carry
        // in Code.
        Whole,
        // No character: a byte that starts none (Length 1), or a start
        // byte whose continuation bytes stop early (Length: the start and
        // the continuation bytes before the byte that broke it off).
        Broken,
        // The bytes end before the character does: all of them fit so far.
        Short,
    };
    Kind Is = Kind::Broken;
    std::size_t Length = 1;
    char32_t Code = 0;
    // Whole: in its shortest form, not a surrogate, at most U+10FFFF.
    bool Valid = false;
};

// The character at the front of bytes (which holds at least one byte).
Utf8Char DecodeUtf8(std::string_view bytes);
