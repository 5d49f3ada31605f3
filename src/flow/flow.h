// The visit from start-up to exit: the ANSI gate, loading, the main and
// closing menus, the end-of-visit bookkeeping and the closing screen; the
// sysop menu and the door information block.
#pragma once
#include <string>
#include <vector>

#include "platform/environment.h"

// Connects the layers below to the screens that draw for them (the
// store's notices). Once at start-up, before anything of the visit.
void InstallHooks();

// The program from its command line and environment to its exit code, on
// the platform installed: the door's start-up, the visit, the door's exit, a stake of
// a game left unfinished given back, the visit log. main runs it between
// installing and restoring the Linux platform; tests run it on the fakes.
int RunDoor(const std::vector<std::string>& args, const platform::Environment& env);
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

// Puts every subsystem's state back as the program starts (tests and
// fuzzers run many visits in one process).
void ResetProgramState();
