// The visit from start-up to exit: the ANSI gate, loading, the main and
// closing menus, the end-of-visit bookkeeping and the closing screen; the
// sysop menu and the door information block.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dice/game.h"
#include "door/session.h"
#include "platform/environment.h"
#include "store/store.h"

// What one visit owns, passed by reference from the entry point down:
// the door's session it runs in (the caller and the connection), the
// store's part (the caller's record, the score files' records as this
// node holds them, the visit's flags) and the game in progress. A new
// visit is a fresh Visit.
struct Visit {
    DoorSession& Door = Session;
    StoreVisit Store;
    GameState Game;
    // The score files were loaded; the bulletin was written at the end.
    bool ScoresLoaded = false;
    bool BulletinWritten = false;
    // The caller's balance when the loading was done (after the day's
    // top-up and bonus): the visit log's points are counted from it.
    std::optional<double> ScoreAtStart;
};

// Connects the layers below to the screens that draw for them (the
// store's notices). Once at start-up, before anything of the visit.
void InstallHooks();

// The answers the door gives on its command line alone: with --help (or
// -h) or --version as the first argument, out is the usage or the
// version and the result true; the door then starts nothing and opens no
// file. False for every other command line.
bool AnswerCommandLine(const std::vector<std::string>& args, std::string& out);

// Ends the start-up (exit code 5, as the run-time error it prevents)
// when the door may not make or write data/, a file in it, or the
// bulletin in the current directory: one message for the sysop names the
// directory, each refused place with its owner and mode, the user the
// door runs as, and what to change. Run by the start-up before a caller
// is asked or shown anything.
void CheckDoorDirectory();

// The program from its command line and environment to its exit code, on
// the platform installed: the door's start-up, the visit, the door's exit, a stake of
// a game left unfinished given back, the visit log. main runs it between
// installing and restoring the Linux platform; tests run it on the fakes.
int RunDoor(const std::vector<std::string>& args, const platform::Environment& env);
// The whole program after the door layer's start-up; returns the exit code.
int RunProgram(Visit& visit);
void RequireAnsi(Visit& visit);
void LoadAtStart(Visit& visit);
void MainMenu(Visit& visit);
void ClosingMenu(Visit& visit);
void ClosingScreen();
// The sysop's settings in the statistics, each change written.
void SysopMenu(StoreVisit& store);
void ShowDoorInfo(int32_t playerCount);
// Draws a menu and takes one of its keys, the caller's key echoed white
// on blue where the menu left the cursor.
char MenuKey(const std::function<void()>& draw, const char* keys);
// Menus write the chosen entry's word, wait a moment and then act.
void ChosenEntry(const char* word);

// Seeds the game's one random generator (once per run).
void SeedRandom();

// Puts every layer's program-wide object back as the program starts
// (tests and fuzzers run many visits in one process, each with a fresh
// Visit).
void ResetProgramState();
