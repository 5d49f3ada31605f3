// Output to both screens: through the local ANSI interpreter and to the
// caller's line.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

void DoorPrint(std::string_view text);
void DoorPrintLn(std::string_view text);
void DoorSetColor(int foreground, int background);
int DoorForeground();
int DoorBackground();
void DoorClearScreen();
void DoorGotoXY(int column, int row);
std::string AnsiColorSequence(uint8_t attr);
