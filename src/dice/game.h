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
#include "store/store.h"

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

// The dice's program-wide state: the one random generator of the run.
struct DiceProcess {
    std::mt19937 Engine;            // the one random generator
    std::function<int(int)> Source; // a test's sequence in its place, or empty
};
extern DiceProcess TheDice;

// The game procedures play game on the caller's records in store (the
// balance, the turns, the statistics, MayPlay and the stake).
void PlayGames(GameState& game, StoreVisit& store);
void DealHands(GameState& game);
void RollDie(GameState& game);
bool CheckInitialRoll(GameState& game, StoreVisit& store);
// False when no bet can be taken: the balance in the file is below 1.
bool EnterBet(GameState& game, StoreVisit& store);
void CheckForTwentyOne(GameState& game, StoreVisit& store);
void CheckMayContinue(StoreVisit& store);
void ShowNotice(std::string_view text);
void ComputerExchange(GameState& game, const StoreVisit& store);

// The game screen.
void DrawGameScreen();
// face 1..6, or 0 for an empty box.
void DrawDieFace(int face, int column, int row);
// The dice of both hands; WholeScreen first draws the game screen and the
// status area and then the totals and an empty message line too.
enum class DiceRedraw { DiceOnly, WholeScreen };
void DrawAllDice(const GameState& game, const StoreVisit& store, DiceRedraw what);
void BlankAllDice();
void ClearMessageLine();
// The balance, the bet, the turns, today's score and the jackpot.
void DrawStatusArea(const GameState& game, const StoreVisit& store);
void DrawTimeBar(const PlayerRecord& player);
// A side's total at its place in colour 9, after blanking 40 columns.
void ShowComputerTotal(const GameState& game);
void ShowPlayerTotal(const GameState& game);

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

// TheDice = {}: the generator unseeded, no test sequence.
void ResetGameState();
