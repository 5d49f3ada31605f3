// The dice game: the game in progress and the dice's program-wide state,
// the move loop and the computer player (drawn on the game screen of
// screens/game_screen.h). The rules'
// decisions themselves are in decide.h.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string_view>

#include "store/records.h"
#include "screens/game_screen.h"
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
    // The games dealt on this visit (for the visit log).
    int GamesDealt = 0;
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

// The game as the game screen (screens/game_screen.h) shows it.
GameView ViewOf(const GameState& game);

// The one random generator: a uniform whole number 0..bound-1. Seeded once
// per run; tests replace the source.
int RandomBelow(int bound);
void SeedRandomFromClock();
// A fixed seed (a replayed visit).
void SeedRandomWith(uint32_t seed);
void SetRandomSource(std::function<int(int)> source); // nullptr: the engine

// TheDice = {}: the generator unseeded, no test sequence.
void ResetGameState();
