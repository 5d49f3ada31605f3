// The game's rules as plain decisions over the hands and the records: the
// computer's move, what a freshly dealt pair of hands decides, and what a
// game's end does to the caller's score and the jackpot. Nothing here
// draws, waits or writes a file; the procedures of rules.cpp and
// computer.cpp call these and then show and store the result.
#pragma once
#include <cstdint>

#include "dice/game.h"
#include "store/records.h"

constexpr int WinningTotal = 21;

// Why no further game may start, in the order the rules check it: fewer
// than two minutes left, no whole point to bet, or the sysop's turns per
// day used up.
enum class GameStop { None, OutOfTime, OutOfPoints, OutOfTurns };
GameStop WhyNoGame(int minutesLeft, const PlayerRecord& player, const StatsRecord& stats);

// The sum of a hand's dice.
uint8_t HandTotal(const DiceHand& hand);

// The position (1..6) of the die the computer gives up for the rolled one:
// the exchange that brings the hand's total nearest to 21, the lowest
// position winning a tie.
int ComputerChoice(const DiceHand& hand, int rolled);

// What the hands decide as dealt, in the order the rules check them: six
// equal dice of the caller's, the caller's 21, the computer's 21.
enum class DealVerdict {
    PlayOn,       // no deal payout: the bet is asked for
    SuperJackpot, // the caller's six equal dice
    Jackpot,      // the caller's 21
    ComputerAt21, // the computer's 21: the caller's turn is lost
};
DealVerdict JudgeDeal(const GameState& game);

// The dealt hands' change to the statistics (the jackpot); returns the
// points the caller wins. For the jackpot and the computer's 21 this runs
// on the statistics as they stand in the file, other nodes' bets included.
double SettleDealStats(DealVerdict verdict, StatsRecord& stats);
// The caller's winnings from a dealt hand: today's and the total score.
void PayCaller(PlayerRecord& player, double points);

// Whether a total of 21 ends the game: the computer's 21 counts first.
enum class GameEnd {
    PlayOn,
    CallerLoses, // the computer's 21, or the caller forfeits the bet
    CallerWins,  // the caller's 21
};
GameEnd JudgeGame(const GameState& game);

// The end of a game with a bet: a win adds the bet to both scores; a loss
// takes it from both and adds it to the jackpot, today's score not falling
// below 0. Either way the game counts as a turn.
void Settle(GameEnd end, double bet, PlayerRecord& player, StatsRecord& stats);
