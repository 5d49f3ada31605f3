// The game screen: the fixed picture, the die boxes, the totals, the
// message line, the status rows and the time bar. It draws the values it
// is given; the game itself is the dice's.
#pragma once
#include <array>
#include <cstdint>

#include "store/records.h"
#include "store/store.h"

// What the game screen shows of a game: the faces of both hands (1..6, 0
// = not dealt, positions 1..6 at index 0..5), their totals and the bet.
struct GameView {
    std::array<uint8_t, 6> ComputerDice{};
    std::array<uint8_t, 6> PlayerDice{};
    int ComputerTotal = 0;
    int PlayerTotal = 0;
    double CurrentBet = 0;
};

void DrawGameScreen();
// face 1..6, or 0 for an empty box.
void DrawDieFace(int face, int column, int row);
// The dice of both hands; WholeScreen first draws the game screen and the
// status area and then the totals and an empty message line too.
enum class DiceRedraw { DiceOnly, WholeScreen };
void DrawAllDice(const GameView& game, const StoreVisit& store, DiceRedraw what);
void BlankAllDice();
void ClearMessageLine();
// The balance, the bet, the turns, today's score and the jackpot.
void DrawStatusArea(const GameView& game, const StoreVisit& store);
void DrawTimeBar(const PlayerRecord& player);
// A side's total at its place in colour 9, after blanking 40 columns.
void ShowComputerTotal(int total);
void ShowPlayerTotal(int total);

// Places on the game screen: the first column of die box 1..6, the rows
// of the boxes' tops and the rolled die's box.
constexpr int DieColumn(int position) {
    return 2 + 13 * (position - 1);
}
constexpr int ComputerDiceRow = 2;
constexpr int PlayerDiceRow = 8;
constexpr int RolledDieColumn = 67;
constexpr int RolledDieRow = 15;
