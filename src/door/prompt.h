// The caller's prompts and the output helpers that go with them: lines,
// repeated text, the pause prompt, a typed line and a hot key.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Output.
void NewLine();
void BlankLines(int count);
// The text count times, cut at 255 bytes.
void PrintRepeated(std::string_view text, int count);
void PrintLnRepeated(std::string_view text, int count);
// White on black and a clear screen.
void ResetScreen();
// "[■] PAUSE [■]" until a key, then erased.
void PausePrompt();

// Input.
// A line of at most maximum printable characters, echoed; Backspace (or
// DEL) takes one back, Ctrl-U or Ctrl-X all; Enter (or Ctrl-N) ends it.
void InputLine(std::string& text, int maximum);
// Waits for one of the allowed keys (letters upper-cased) and returns it.
uint8_t GetHotkey(std::string_view allowed);
