// The dice game: the game in progress and the dice's program-wide state,
// the move loop, the computer player and the game screen. The rules'
// decisions themselves are in decide.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>

#include "store/records.h"

struct DiceHand {
    std::array<uint8_t, 6> Dice{}; // positions 1..6 at index 0..5; 0 = not dealt
};

struct GameState {
    DiceHand ComputerDice;
    DiceHand PlayerDice;
    uint8_t RolledDie = 0;
    uint8_t ComputerTotal = 0;
    uint8_t PlayerTotal = 0;
    Real48 CurrentBet;
    bool PlayerWon = false;
    bool ComputerWon = false;
};

// The dice subsystem's program-wide state, reset as a whole.
struct DiceGlobals {
    GameState Game;
    std::mt19937 Engine;            // the one random generator
    std::function<int(int)> Source; // a test's sequence in its place, or empty
};
extern DiceGlobals DiceState;
extern GameState& Game; // DiceState.Game

void PlayGames();
void DealHands();
void RollDie();
bool CheckInitialRoll();
// False when no bet can be taken: the balance in the file is below 1.
bool EnterBet();
void CheckForTwentyOne();
void CheckMayContinue();
void ShowNotice(std::string_view text);
void ComputerExchange();

// The game screen.
void DrawGameScreen();
// face 1..6, or 0 for an empty box.
void DrawDieFace(int face, int column, int row);
// The dice of both hands; WholeScreen first draws the game screen and the
// status area and then the totals and an empty message line too.
enum class DiceRedraw { DiceOnly, WholeScreen };
void DrawAllDice(DiceRedraw what);
void BlankAllDice();
void ClearMessageLine();
void DrawStatusArea();
void DrawTimeBar();
// A side's total at its place in colour 9, after blanking 40 columns.
void ShowComputerTotal();
void ShowPlayerTotal();

// Places on the game screen: the first column of die box 1..6, the rows
// of the boxes' tops and the rolled die's box.
constexpr int DieColumn(int position) {
    return 2 + 13 * (position - 1);
}
constexpr int ComputerDiceRow = 2;
constexpr int PlayerDiceRow = 8;
constexpr int RolledDieColumn = 67;
constexpr int RolledDieRow = 15;

// The one random generator: a uniform whole number 0..bound-1. Seeded once
// per run; tests replace the source.
int RandomBelow(int bound);
void SeedRandomFromClock();
// A fixed seed (a replayed visit).
void SeedRandomWith(uint32_t seed);
void SetRandomSource(std::function<int(int)> source); // nullptr: the engine

// DiceState = {}: no game, the generator unseeded, no test sequence.
void ResetGameState();
