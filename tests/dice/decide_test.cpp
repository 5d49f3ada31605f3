// The rules' decisions as tables: the computer's exchange, the judgement
// of a dealt pair of hands and the settlement of a game's end.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "dice/decide.h"

namespace {

// Only Dice is set; the hand's other fields keep their defaults, so totals must be computed
// separately, as Dealt does.
DiceHand HandOf(std::array<uint8_t, 6> dice) {
    DiceHand h;
    h.Dice = dice;
    return h;
}

// The cases fix the order of the checks: 1 minute, 0 points and 50 turns give OutOfTime, and 0
// points with 50 turns give OutOfPoints. Two minutes is enough and one is not; 1 point is enough
// and 0.5 is not; 49 turns used of 50 plays on, while 50 or more stop.
TEST(WhyNoGame, TimeThenPointsThenTurns) {
    const struct {
        int minutes;
        double total;
        int turnsUsed;
        GameStop stop;
    } cases[] = {
        {60, 1000, 0, GameStop::None},        {2, 1000, 0, GameStop::None},
        {1, 1000, 0, GameStop::OutOfTime},    {60, 1, 49, GameStop::None},
        {60, 0.5, 0, GameStop::OutOfPoints},  {60, 1000, 50, GameStop::OutOfTurns},
        {60, 1000, 51, GameStop::OutOfTurns}, {1, 0, 50, GameStop::OutOfTime},
        {60, 0, 50, GameStop::OutOfPoints},
    };
    StatsRecord stats;
    stats.TurnsPerDay = 50;
    for (const auto& c : cases) {
        PlayerRecord p;
        p.TotalScore = c.total;
        p.TurnsUsedToday = static_cast<int16_t>(c.turnsUsed);
        p.TurnsAllowedToday = 10; // the sysop's setting counts, not this
        EXPECT_EQ(WhyNoGame(c.minutes, p, stats), c.stop)
            << c.minutes << " " << c.total << " " << c.turnsUsed;
    }
}

// Positions count from 1. In the first case the hand totals 20; the rolled 3 in place 1 keeps 20
// and in place 2 gives 22, both one away, so place 1 wins. In the last case six sixes total 36 and
// every exchange gives 31, so the first die goes.
TEST(ComputerChoice, NearestTo21LowestPositionFirst) {
    const struct {
        std::array<uint8_t, 6> dice;
        int rolled, position;
    } cases[] = {
        {{3, 1, 4, 4, 4, 4}, 3, 1}, // 20 or 22, both one away: the lower position
        {{1, 3, 4, 4, 4, 4}, 3, 1}, // 22 or 20: the lower position, above 21
        {{6, 6, 6, 6, 1, 1}, 1, 1}, // four ways to 21: the first
        {{1, 1, 1, 1, 1, 1}, 6, 1}, // every exchange gives 11
        {{6, 5, 4, 3, 2, 1}, 4, 3}, // the same value back
        {{1, 2, 3, 4, 5, 6}, 6, 6}, // only the last position reaches 21
        {{6, 6, 6, 5, 1, 1}, 1, 4}, // a middle position is the only way
        {{2, 2, 1, 2, 2, 2}, 6, 3}, // far below 21: the smallest die goes
        {{6, 6, 6, 6, 6, 6}, 1, 1}, // far above 21: the first of the largest
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputerChoice(HandOf(c.dice), c.rolled), c.position)
            << "rolled " << c.rolled << " onto " << int(c.dice[0]) << "," << int(c.dice[1])
            << "...";
}

// Totals come from HandTotal, as after a real deal, so JudgeDeal sees dice and totals that agree.
GameState Dealt(std::array<uint8_t, 6> computer, std::array<uint8_t, 6> player) {
    GameState g;
    g.ComputerDice = HandOf(computer);
    g.PlayerDice = HandOf(player);
    g.ComputerTotal = HandTotal(g.ComputerDice);
    g.PlayerTotal = HandTotal(g.PlayerDice);
    return g;
}

// Six equal dice win before anything else, even against a computer hand of 21 (6+6+6+1+1+1). The
// caller's 21 comes next, even against the computer's 21. A caller's 22 plays on.
TEST(JudgeDeal, SixEqualThenCallers21ThenComputers21) {
    const struct {
        const char* name;
        std::array<uint8_t, 6> computer, player;
        DealVerdict verdict;
    } cases[] = {
        {"nothing", {1, 1, 2, 2, 3, 3}, {1, 2, 3, 4, 5, 5}, DealVerdict::PlayOn},
        {"six threes", {1, 1, 2, 2, 3, 3}, {3, 3, 3, 3, 3, 3}, DealVerdict::SuperJackpot},
        {"six ones against 21", {6, 6, 6, 1, 1, 1}, {1, 1, 1, 1, 1, 1}, DealVerdict::SuperJackpot},
        {"caller's 21", {1, 1, 2, 2, 3, 3}, {6, 6, 6, 1, 1, 1}, DealVerdict::Jackpot},
        {"both 21", {5, 5, 5, 2, 2, 2}, {6, 6, 6, 1, 1, 1}, DealVerdict::Jackpot},
        {"computer's 21", {5, 5, 5, 2, 2, 2}, {1, 2, 3, 4, 5, 5}, DealVerdict::ComputerAt21},
        {"caller's 22", {1, 1, 2, 2, 3, 3}, {6, 6, 6, 1, 1, 2}, DealVerdict::PlayOn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JudgeDeal(Dealt(c.computer, c.player)), c.verdict) << c.name;
}

// SettleDealStats returns what the caller wins. The super jackpot pays 1,000,000 and adds the same
// to the jackpot. A jackpot pays all of it and resets it to 10000. The computer's 21 halves it,
// 10001 giving 5000.5.
TEST(SettleDeal, JackpotAndCallerScores) {
    const struct {
        DealVerdict verdict;
        double jackpot, won, jackpotAfter;
    } cases[] = {
        {DealVerdict::SuperJackpot, 10000, 1000000, 1010000},
        {DealVerdict::Jackpot, 25000, 25000, 10000},
        {DealVerdict::ComputerAt21, 10001, 0, 5000.5},
        {DealVerdict::PlayOn, 10000, 0, 10000},
    };
    for (const auto& c : cases) {
        StatsRecord stats;
        stats.Jackpot = c.jackpot;
        EXPECT_EQ(SettleDealStats(c.verdict, stats), c.won) << c.jackpot;
        EXPECT_EQ(double(stats.Jackpot), c.jackpotAfter) << c.jackpot;
    }
    // PayCaller adds the amount to both the total and today's score: 1000 + 25000 and 300 + 25000.
    PlayerRecord p;
    p.TotalScore = 1000;
    p.TodayScore = 300;
    PayCaller(p, 25000);
    EXPECT_EQ(double(p.TotalScore), 26000);
    EXPECT_EQ(double(p.TodayScore), 25300);
    EXPECT_EQ(p.TurnsUsedToday, 0) << "a dealt hand is no turn";
}

// With both hands at 21 the caller loses; with totals of 20 and 20 the game goes on.
TEST(JudgeGame, TheComputers21CountsFirst) {
    EXPECT_EQ(JudgeGame(Dealt({1, 2, 3, 4, 5, 5}, {1, 2, 3, 4, 4, 6})), GameEnd::PlayOn);
    EXPECT_EQ(JudgeGame(Dealt({1, 2, 3, 4, 5, 5}, {6, 6, 6, 1, 1, 1})), GameEnd::CallerWins);
    EXPECT_EQ(JudgeGame(Dealt({6, 6, 6, 1, 1, 1}, {1, 2, 3, 4, 5, 5})), GameEnd::CallerLoses);
    EXPECT_EQ(JudgeGame(Dealt({6, 6, 6, 1, 1, 1}, {6, 6, 6, 1, 1, 1})), GameEnd::CallerLoses);
}

// A win adds the bet to the total and to today's score and leaves the jackpot alone. A loss takes
// the bet from both, floors today's score, and adds the bet to the jackpot: 250.5 lost from 1000
// and 800 leaves 749.5 and 549.5, with the jackpot at 10250.5. PlayOn changes nothing and uses no
// turn.
TEST(Settle, TheBetMovesAndTheGameCountsAsATurn) {
    const struct {
        GameEnd end;
        double bet, todayBefore;
        double total, today, jackpot;
        int turns;
    } cases[] = {
        {GameEnd::CallerWins, 100, 300, 1100, 400, 10000, 1},
        {GameEnd::CallerLoses, 250.5, 800, 749.5, 549.5, 10250.5, 1},
        {GameEnd::CallerLoses, 500, 300, 500, 0, 10500, 1},       // today's score floors at 0
        {GameEnd::CallerLoses, 299.5, 300, 700.5, 0, 10299.5, 1}, // below 1 counts as 0
        {GameEnd::PlayOn, 100, 300, 1000, 300, 10000, 0},
    };
    for (const auto& c : cases) {
        PlayerRecord p;
        StatsRecord s;
        p.TotalScore = 1000;
        p.TodayScore = c.todayBefore;
        s.Jackpot = 10000;
        Settle(c.end, c.bet, p, s);
        std::string label = std::to_string(c.bet) + " from " + std::to_string(c.todayBefore);
        EXPECT_EQ(double(p.TotalScore), c.total) << label;
        EXPECT_EQ(double(p.TodayScore), c.today) << label;
        EXPECT_EQ(double(s.Jackpot), c.jackpot) << label;
        EXPECT_EQ(p.TurnsUsedToday, c.turns) << label;
    }
}

} // namespace
