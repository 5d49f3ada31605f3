// The rules' decisions: the computer's exchange, the judgement of a deal
// and the settlement of a game, over the hands and the records alone.
#include "dice/decide.h"

#include <cstdlib>

namespace {
// The super jackpot is added to the jackpot and also paid to the caller: SettleDealStats does both
// with this one amount.
constexpr double SuperJackpotAward = 1000000;
constexpr double JackpotAfterWin = 10000;
// The computer's 21 at the deal halves the jackpot, so 5000 becomes 2500.
constexpr double JackpotDivisor = 2;
constexpr int MinutesToPlay = 2;
} // namespace

GameStop WhyNoGame(int minutesLeft, const PlayerRecord& player, const StatsRecord& stats) {
    // The checks run in this order, so only the first failing reason is reported.
    if (minutesLeft < MinutesToPlay) return GameStop::OutOfTime;
    if (player.TotalScore < 1) return GameStop::OutOfPoints;
    if (player.TurnsUsedToday >= stats.TurnsPerDay) return GameStop::OutOfTurns;
    return GameStop::None;
}

uint8_t HandTotal(const DiceHand& hand) {
    int sum = 0;
    for (uint8_t d : hand.Dice)
        sum += d;
    // Six dice of at most 6 each sum to at most 36, which fits in a byte.
    return static_cast<uint8_t>(sum);
}

int ComputerChoice(const DiceHand& hand, int rolled) {
    const int sum = HandTotal(hand);
    int chosen = 0;
    int nearest = 255;
    for (int i = 0; i < 6; ++i) {
        // This is the distance from 21 if die i is replaced by the rolled one. For a sum of 18, a
        // rolled 6 and a die of 3, it is |18-3+6-21| = 0.
        int distance = std::abs(sum - hand.Dice[i] + rolled - WinningTotal);
        // The strict comparison keeps the lowest position on a tie. Starting at 255 means the
        // first position is always taken.
        if (distance < nearest) {
            nearest = distance;
            chosen = i;
        }
    }
    // The result is 1-based, and ComputerExchange indexes with chosen - 1.
    return chosen + 1;
}

DealVerdict JudgeDeal(const GameState& game) {
    const auto& dice = game.PlayerDice.Dice;
    bool allEqual = true;
    for (uint8_t d : dice)
        allEqual = allEqual && d == dice[0];
    if (allEqual) return DealVerdict::SuperJackpot;
    if (game.PlayerTotal == WinningTotal) return DealVerdict::Jackpot;
    if (game.ComputerTotal == WinningTotal) return DealVerdict::ComputerAt21;
    return DealVerdict::PlayOn;
}

double SettleDealStats(DealVerdict verdict, StatsRecord& stats) {
    switch (verdict) {
    case DealVerdict::SuperJackpot:
        stats.Jackpot = stats.Jackpot + SuperJackpotAward;
        return SuperJackpotAward;
    case DealVerdict::Jackpot: {
        // The caller wins the whole jackpot as read, and the jackpot then restarts at
        // JackpotAfterWin.
        double won = stats.Jackpot;
        stats.Jackpot = JackpotAfterWin;
        return won;
    }
    case DealVerdict::ComputerAt21: stats.Jackpot = stats.Jackpot / JackpotDivisor; return 0;
    case DealVerdict::PlayOn: break;
    }
    return 0;
}

void PayCaller(PlayerRecord& player, double points) {
    player.TodayScore = player.TodayScore + points;
    player.TotalScore = player.TotalScore + points;
}

GameEnd JudgeGame(const GameState& game) {
    // When both totals are 21, the caller loses.
    if (game.ComputerTotal == WinningTotal) return GameEnd::CallerLoses;
    if (game.PlayerTotal == WinningTotal) return GameEnd::CallerWins;
    return GameEnd::PlayOn;
}

void Settle(GameEnd end, double bet, PlayerRecord& player, StatsRecord& stats) {
    switch (end) {
    case GameEnd::CallerLoses:
        stats.Jackpot = stats.Jackpot + bet;
        player.TotalScore = player.TotalScore - bet;
        player.TodayScore = player.TodayScore - bet;
        // Only today's score is floored: 0.5 becomes 0, while TotalScore may go below 1.
        if (player.TodayScore < 1) player.TodayScore = 0;
        break;
    case GameEnd::CallerWins:
        player.TotalScore = player.TotalScore + bet;
        player.TodayScore = player.TodayScore + bet;
        break;
    // Returning here skips the turn count, so only a finished game uses a turn.
    case GameEnd::PlayOn: return;
    }
    ++player.TurnsUsedToday;
}
