// Code page 437 glyphs as Unicode, for showing the local screen and the
// console messages on a UTF-8 terminal.
#pragma once
#include <cstdint>
#include <string>

// The Unicode code point of the glyph of a byte; control bytes (0..31,
// 127) map to their glyphs, never to control characters.
char32_t Cp437Glyph(uint8_t b);
// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t cp);
// Unicode back to code page 437 (0 when it has no glyph there).
uint8_t Cp437FromUnicode(char32_t cp);
