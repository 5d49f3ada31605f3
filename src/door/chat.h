// Chat with the caller (F10), and what chat and the sysop's shell share:
// the place and colours to come back to, and putting a saved whole screen
// back on both screens.
#pragma once
#include <cstdint>

// Chat with the caller until the sysop ends it; ChatActive while it runs.
extern bool& ChatActive;
void ChatMode();

// Where the cursor stood and which colours were in force when chat or the
// shell took over.
struct ScreenPlace {
    int Column = 1;
    int Row = 1;
    int Foreground = 7;
    int Background = 0;
};

ScreenPlace RememberScreenPlace();

// Sends a saved whole screen (80 x 25 cells, two bytes each) to both
// screens: rows 1 to 23, row 23 up to column 78, with a colour sequence
// whenever the attribute changes (ANSI callers only).
void RepaintSavedScreen(const uint8_t* buffer);

// Puts both screens back as they were: colours, a cleared screen with the
// status line, the saved picture, and the cursor at its place.
void RestoreScreens(const ScreenPlace& place, const uint8_t* buffer);
