// The local screen's output: the ANSI interpreter, plain local text, the
// attribute in force and the cursor's shape.
#pragma once
#include <cstdint>
#include <string_view>

// Local interpreter, one character at a time (exposed for chat and tests).
void LocalAnsiChar(uint8_t c);
// Writes a text straight to the local screen in the current attribute
// (local-only texts; no interpreter, nothing to the caller).
void LocalWrite(std::string_view text);
void LocalWriteLn(std::string_view text);
uint8_t CurrentAttr();
void SetCurrentAttr(uint8_t attr);
void HideCursor();
void ShowCursor();
