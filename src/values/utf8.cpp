/*
 * Decodes one UTF-8 character from the front of bytes. The lead byte's range fixes how many
 * continuation bytes follow and the smallest code point that length may carry, then each
 * continuation adds six bits.
 */
#include "values/utf8.h"

Utf8Char DecodeUtf8(std::string_view bytes) {
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (b < 0x80) return {Utf8Char::Kind::Whole, 1, b, true};
    std::size_t need;
    char32_t code, least;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1, code = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2, code = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3, code = b & 0x07, least = 0x10000;
    } else {
        return {}; // a byte that starts no character
    }
    for (std::size_t i = 1; i <= need; ++i) {
        if (i >= bytes.size()) return {Utf8Char::Kind::Short, i, 0, false};
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c & 0xC0) != 0x80) return {Utf8Char::Kind::Broken, i, 0, false};
        code = (code << 6) | (c & 0x3F);
    }
    // An over-long form fails the least check: E0 80 80 decodes to 0, below 0x800, and comes back
    // Whole with Valid false.
    bool valid = code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return {Utf8Char::Kind::Whole, need + 1, code, valid};
}
