// The visit from start-up to exit: the ANSI gate, loading, the main and
// closing menus, the end-of-visit bookkeeping and the closing screen; the
// sysop menu and the door information block.
#pragma once

extern bool MayPlay;
extern bool SysopAccess;

extern const char* const ProgramName;    // "Pipstack"
extern const char* const ProgramVersion; // "v1.0"
extern const char* const BuildDate;      // "03/01/95"
extern const char* const DataDirectory;  // "data"

// The whole program after the door layer's start-up; returns the exit code.
int RunProgram();
void RequireAnsi();
void LoadAtStart();
void MainMenu();
void ClosingMenu();
void ClosingScreen();
void SysopMenu();
void ShowDoorInfo();
// Draws a menu and takes one of its keys, the caller's key echoed white
// on blue where the menu left the cursor.
char MenuKey(void (*draw)(), const char* keys);
// Menus write the chosen entry's word, wait a moment and then act.
void ChosenEntry(const char* word);

// Seeds the game's one random generator (once per run).
void SeedRandom();

void ResetFlowState();
