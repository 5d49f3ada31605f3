#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cell_map.h"
#include "dice/game.h"
#include "dice_fixture.h"
#include "door/com.h"
#include "door/session.h"
#include "flow/flow.h"
#include "platform/environment.h"

namespace {

using dicetest::BoxColumn;
using dicetest::CellMap;
using dicetest::DiceTest;
using dicetest::Hand;
using dicetest::ScreenShows;

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// ---- Hands that end the game as dealt -------------------------------

struct DealtCase {
    const char* name;
    double jackpot;
    Hand computer, player;
    double total, today, jackpotAfter; // on disk once the deal is settled
    const char* banner;
};

void PrintTo(const DealtCase& c, std::ostream* os) {
    *os << c.name;
}

class DealtHandTest : public DiceTest, public ::testing::WithParamInterface<DealtCase> {};

// The test trace for the length of a test.
struct TraceFile {
    std::string path;
    explicit TraceFile(std::string p) : path(std::move(p)) { platform::InstallTestHooks({path}); }
    ~TraceFile() { platform::InstallTestHooks({}); }
    // The lines that start with word.
    std::vector<std::string> Lines(const std::string& word) const {
        std::ifstream in(path);
        std::vector<std::string> found;
        for (std::string line; std::getline(in, line);)
            if (line.rfind(word + " ", 0) == 0) found.push_back(line);
        return found;
    }
};

std::string GameLine(double points, int turns, double jackpot) {
    return "game " + std::to_string(points) + " " + std::to_string(turns) + " " +
           std::to_string(jackpot) + " Test Caller";
}

TEST_P(DealtHandTest, SettlesWithoutABetOrATurnAndDealsAgain) {
    const DealtCase& c = GetParam();
    TraceFile trace(dir + "/trace.txt");
    Stats.Jackpot = c.jackpot;
    SaveStatsFile();
    ScriptDeal(false, c.computer, c.player);
    // The next game: bet 1, then forfeit it.
    ScriptDeal(false, {1, 1, 2, 2, 3, 3}, {1, 2, 3, 4, 5, 5});
    keys.Type("1\rqy");
    bool checked = false;
    // As the next game is dealt, the first is settled.
    Before(Deal(2).First, [&] {
        checked = true;
        EXPECT_EQ(keys.Pending(), 4u) << "no bet was asked for";
        PlayerRecord p = PlayerOnDisk();
        EXPECT_EQ(double(p.TotalScore), c.total);
        EXPECT_EQ(double(p.TodayScore), c.today);
        EXPECT_EQ(p.TurnsUsedToday, 0);
        EXPECT_EQ(double(StatsOnDisk().Jackpot), c.jackpotAfter);
        EXPECT_NE(Sent().find(c.banner), std::string::npos);
        EXPECT_EQ(Sent().find("Play another game"), std::string::npos);
    });

    EXPECT_TRUE(Play());
    EXPECT_TRUE(checked);
    PlayerRecord p = PlayerOnDisk();
    EXPECT_EQ(double(p.TotalScore), c.total - 1);
    EXPECT_EQ(double(p.TodayScore), c.today > 1 ? c.today - 1 : 0);
    EXPECT_EQ(p.TurnsUsedToday, 1);
    EXPECT_EQ(double(StatsOnDisk().Jackpot), c.jackpotAfter + 1);
    // The game's own account of each decision, as the trace tells it: the
    // dealt hand's, then the forfeited bet of 1.
    EXPECT_EQ(trace.Lines("game"),
              (std::vector<std::string>{GameLine(c.total - 1000, 0, c.jackpotAfter - c.jackpot),
                                        GameLine(-1, 1, 1)}));
}

INSTANTIATE_TEST_SUITE_P(Deals, DealtHandTest,
                         ::testing::Values(
                             // Six equal dice pay the super jackpot, which the jackpot gains too.
                             DealtCase{"SixThrees",
                                       10000,
                                       {1, 1, 2, 2, 3, 3},
                                       {3, 3, 3, 3, 3, 3},
                                       1001000,
                                       1000000,
                                       1010000,
                                       " $ $ $ $ $ $   S U P E R   J A C K P O T   $ $ $ $ $ $"},
                             // Six equal dice count before a computer hand at 21.
                             DealtCase{"SixOnesAgainst21",
                                       10000,
                                       {6, 6, 6, 1, 1, 1},
                                       {1, 1, 1, 1, 1, 1},
                                       1001000,
                                       1000000,
                                       1010000,
                                       "S U P E R   J A C K P O T"},
                             // Both hands at 21: the caller takes the jackpot, which starts over.
                             DealtCase{"Both21",
                                       25000,
                                       {5, 5, 5, 2, 2, 2},
                                       {6, 6, 6, 1, 1, 1},
                                       26000,
                                       25000,
                                       10000,
                                       "   $ $ $ $ $ $ $ $    J A C K P O T    $ $ $ $ $ $ $ $"},
                             // The computer's 21 halves the jackpot, fractions kept.
                             DealtCase{"Computer21",
                                       10001,
                                       {5, 5, 5, 2, 2, 2},
                                       {1, 2, 3, 4, 5, 5},
                                       1000,
                                       0,
                                       5000.5,
                                       "  Computer Has BlackJack, turn lost and jackpot halved!"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Bets -----------------------------------------------------------

struct BetCase {
    const char* typed;
    double bet;
    const char* refusal; // shown once before the bet is taken, or empty
};

TEST_F(DiceTest, BetIsAskedForUntilItLiesWithinTheBalance) {
    const BetCase cases[] = {
        {"1000\r", 1000, ""},
        {"1001\r1000\r", 1000, "Too much!  Maximum is 1,000!"},
        {"0.5\r5\r", 5, "You can't bet 0!"},
        {"\r7\r", 7, "You can't bet 0!"},
        {"-3\r2\r", 2, "You can't bet 0!"},
        {"12abc\r", 12, ""},
        {"2.75\r", 2.75, ""},
    };
    for (const auto& c : cases) {
        line.output.clear();
        clock.DelayedMs = 0;
        keys.Type(c.typed);
        EnterBet(Game, StoreState);
        const std::string sent = Sent();
        bool refused = *c.refusal != 0;
        EXPECT_EQ(Game.CurrentBet, c.bet) << c.typed;
        EXPECT_EQ(Count(sent, "Enter bet, 1,000 max : "), refused ? 2 : 1) << c.typed;
        if (refused) {
            EXPECT_EQ(Count(sent, c.refusal), 1) << c.typed;
        }
        EXPECT_EQ(clock.DelayedMs, refused ? 2000u : 0u) << c.typed;
        EXPECT_EQ(Player.TotalScore, 1000);
        // The stake is out of the balance in the file until the game ends.
        EXPECT_EQ(StakeHeld(StoreState), c.bet) << c.typed;
        EXPECT_EQ(double(PlayerOnDisk().TotalScore), 1000 - c.bet) << c.typed;
        EXPECT_EQ(keys.Pending(), 0u);
        ReturnStake(StoreState);
        EXPECT_EQ(double(PlayerOnDisk().TotalScore), 1000) << c.typed;
    }
}

// ---- Games decided by a move, or forfeited --------------------------

struct MoveCase {
    const char* name;
    bool computerFirst;
    Hand computer, player;
    int rolled;
    const char* keys;
    double todayBefore;
    double total, today, jackpot; // on disk at the end
    const char* message;
    bool asked;       // "Play another game" was asked
    int backOuts = 0; // forfeit questions answered with N or Enter
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class DecidedGameTest : public DiceTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(DecidedGameTest, MovesThePointsAndCountsATurn) {
    const MoveCase& c = GetParam();
    Player.TodayScore = c.todayBefore;
    Stats.BellsOn = true;
    ScriptDeal(c.computerFirst, c.computer, c.player);
    if (c.rolled) ScriptRoll(c.rolled);
    keys.Type(c.keys);

    EXPECT_TRUE(Play());
    EXPECT_EQ(keys.Pending(), 0u);
    PlayerRecord p = PlayerOnDisk();
    EXPECT_EQ(double(p.TotalScore), c.total);
    EXPECT_EQ(double(p.TodayScore), c.today);
    EXPECT_EQ(p.TurnsUsedToday, 1);
    EXPECT_EQ(double(StatsOnDisk().Jackpot), c.jackpot);
    ExpectFilesMatchMemory();
    EXPECT_EQ(PlayerOnDisk(0).PlayerName.Str(), "Someone Else");

    const std::string sent = Sent();
    EXPECT_NE(sent.find(c.message), std::string::npos) << c.message;
    EXPECT_EQ(sent.find("Play another game [Y/n] : No") != std::string::npos, c.asked);
    EXPECT_EQ(Count(sent, "Quitting forfeits your bet. Quit? [y/N]: No"), c.backOuts);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, DecidedGameTest,
    ::testing::Values(MoveCase{"CallerReaches21",
                               false,
                               {1, 2, 3, 4, 5, 5},
                               {6, 6, 6, 1, 1, 2},
                               1,
                               "100\r\r6n",
                               300,
                               1100,
                               400,
                               10000,
                               "\a\a\a\a\a\a\a\a\a\aYou have BlackJack!   You won 100 points.",
                               true},
                      MoveCase{"ComputerReaches21",
                               true,
                               {6, 6, 6, 1, 1, 2},
                               {1, 2, 3, 4, 5, 5},
                               1,
                               "250.5\rn",
                               800,
                               749.5,
                               549.5,
                               10250.5,
                               "Computer exchanges Die # 6",
                               true},
                      // A loss larger than today's score leaves it at 0.
                      MoveCase{"LossFloorsTodayAt0",
                               true,
                               {6, 6, 6, 1, 1, 2},
                               {1, 2, 3, 4, 5, 5},
                               1,
                               "500\rn",
                               300,
                               500,
                               0,
                               10500,
                               "Computer has BlackJack!   You lost 500 points.",
                               true},
                      MoveCase{"ForfeitWithY",
                               false,
                               {1, 2, 3, 4, 5, 5},
                               {1, 2, 3, 4, 5, 5},
                               0,
                               "500\rqy",
                               300,
                               500,
                               0,
                               10500,
                               "Quitting forfeits your bet. Quit? [y/N]: Yes",
                               false},
                      // N and Enter back out to the move prompt with nothing changed.
                      MoveCase{"BackOutWithNAndEnter",
                               false,
                               {1, 2, 3, 4, 5, 5},
                               {6, 6, 6, 1, 1, 2},
                               1,
                               "100\rqnq\r\r6n",
                               0,
                               1100,
                               100,
                               10000,
                               "You have BlackJack!   You won 100 points.",
                               true,
                               2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiceTest, OutOfTurnsNoticeReplacesTheQuestion) {
    Stats.TurnsPerDay = 1;
    Player.TurnsAllowedToday = 5; // the sysop's setting counts, not this
    ScriptDeal(false, {1, 2, 3, 4, 5, 5}, {6, 6, 6, 1, 1, 2});
    ScriptRoll(1);
    keys.Type("100\r\r6x"); // x: for the notice's pause

    EXPECT_TRUE(Play());
    EXPECT_FALSE(MayPlay);
    EXPECT_EQ(PlayerOnDisk().TurnsUsedToday, 1);
    EXPECT_NE(Sent().find("You've played all of"), std::string::npos);
    EXPECT_EQ(Sent().find("Play another game"), std::string::npos);
}

TEST_F(DiceTest, TotalAbove21PlaysOnAndEveryMoveIsWritten) {
    // Unsaved changes: the first write of the move loop must carry them.
    Player.MinutesLeftToday = 17;
    Stats.TodayHighScore = 5;
    ScriptDeal(false, {1, 1, 1, 1, 1, 1}, {6, 6, 6, 1, 1, 2});
    ScriptRoll(4); // caller: die 4 becomes 4, total 25
    ScriptRoll(6); // computer: every exchange gives 11, die 1 goes
    ScriptRoll(2); // caller: die 1 becomes 2, total 21
    keys.Type("100\r\r4\r1n");
    int checks = 0;
    Before(Roll(2).First, [&] {
        EXPECT_EQ(Game.PlayerTotal, 25);
        EXPECT_FALSE(Game.PlayerWon || Game.ComputerWon);
        EXPECT_EQ(Text(15, 7, 3), "25 ");
        ExpectFilesMatchMemory();
        ++checks;
    });
    Before(Roll(3).First, [&] {
        EXPECT_EQ(Game.ComputerDice.Dice, (std::array<uint8_t, 6>{6, 1, 1, 1, 1, 1}));
        EXPECT_EQ(Text(21, 1, 3), "11 ");
        ExpectFilesMatchMemory();
        ++checks;
    });

    EXPECT_TRUE(Play());
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(Game.PlayerWon);
    EXPECT_EQ(double(PlayerOnDisk().TotalScore), 1100);
    EXPECT_EQ(PlayerOnDisk().MinutesLeftToday, 17);
    ExpectFilesMatchMemory();
}

TEST_F(DiceTest, AnotherGameStartsFromBlankBoxesWithNoBet) {
    ScriptDeal(false, {1, 2, 3, 4, 5, 5}, {6, 6, 6, 1, 1, 2});
    ScriptRoll(1);
    ScriptDeal(true, {6, 6, 6, 1, 1, 2}, {1, 2, 3, 4, 5, 5});
    ScriptRoll(1);
    keys.Type("100\r\r6\r50\rN"); // Enter asks for another game
    bool checked = false;
    // As the second deal's dice roll.
    Before(Deal(2).Dice, [&] {
        checked = true;
        EXPECT_EQ(Game.CurrentBet, 0);
        EXPECT_EQ(Text(4, 16, 41), "               Rolling Computer's Dice...");
        CellMap want;
        want.FixedScreen();
        for (int p = 1; p <= 6; ++p) {
            want.Box(0, BoxColumn(p), 2, 0);
            want.Box(0, BoxColumn(p), 8, 0);
        }
        want.Box(0, 67, 15, 0);
        EXPECT_TRUE(ScreenShows(want, 1, 13));
        EXPECT_TRUE(ScreenShows(want, 15, 15));
        EXPECT_TRUE(ScreenShows(want, 17, 20));
    });

    EXPECT_TRUE(Play());
    EXPECT_TRUE(checked);
    EXPECT_EQ(keys.Pending(), 0u);
    PlayerRecord p = PlayerOnDisk();
    EXPECT_EQ(double(p.TotalScore), 1050);
    EXPECT_EQ(double(p.TodayScore), 50);
    EXPECT_EQ(p.TurnsUsedToday, 2);
    EXPECT_EQ(double(StatsOnDisk().Jackpot), 10050);
    EXPECT_EQ(Game.CurrentBet, 50) << "the last bet stays when the caller leaves";
    const std::string sent = Sent();
    EXPECT_NE(sent.find("Play another game [Y/n] : Yes"), std::string::npos);
    EXPECT_NE(sent.find("Computer rolls first..."), std::string::npos);
    EXPECT_NE(sent.find("You roll first..."), std::string::npos);
}

TEST_F(DiceTest, RedrawAndHelpBringBackTheGameWithAnEmptyRolledDie) {
    ScriptDeal(false, {1, 2, 3, 4, 5, 5}, {6, 6, 6, 1, 1, 2});
    ScriptRoll(1);
    Session.MinutesLeft = 45;
    // x: for the help pages' pauses; the move prompt ignores it.
    keys.Type("100\rr?xx\r6n");
    bool checked = false;
    Before(Roll(1).First, [&] {
        checked = true;
        const Hand computer{1, 2, 3, 4, 5, 5}, player{6, 6, 6, 1, 1, 2};
        CellMap want;
        want.FixedScreen();
        for (int p = 1; p <= 6; ++p) {
            want.Box(computer[p - 1], BoxColumn(p), 2, 0);
            want.Box(player[p - 1], BoxColumn(p), 8, 0);
        }
        want.Put(21, 1, "20", 9, 0);
        want.Put(15, 7, "22", 9, 0);
        EXPECT_TRUE(ScreenShows(want, 1, 13));
        EXPECT_TRUE(ScreenShows(want, 15, 15));
        EXPECT_TRUE(ScreenShows(want, 17, 20));
        EXPECT_TRUE(ScreenShows(want, 22, 23)) << "the time bar waits for the next game";
        EXPECT_EQ(Text(16, 14, 5), "1,000");
    });

    EXPECT_TRUE(Play());
    EXPECT_TRUE(checked);
    const std::string sent = Sent();
    EXPECT_NE(sent.find("Your choice : Redraw screen"), std::string::npos);
    EXPECT_NE(sent.find("Your choice : Help me!!!"), std::string::npos);
    EXPECT_EQ(double(PlayerOnDisk().TotalScore), 1100);
}

// ---- May the caller go on? ------------------------------------------

struct ContinueCase {
    int minutes;
    double total;
    int turnsUsed;
    const char* notice; // empty: may play
};

TEST_F(DiceTest, MayContinueNeedsTimePointsAndTurns) {
    const ContinueCase cases[] = {
        {60, 1000, 0, ""},
        {2, 1000, 0, ""},
        {1, 1000, 0, "You're out of time"},
        {60, 1, 49, ""},
        {60, 0.5, 0, "You're out of points,"},
        {60, 1000, 50, "You've played all of"},
        {1, 0, 50, "You're out of time"},
        {60, 0, 50, "You're out of points,"},
    };
    Player.TurnsAllowedToday = 10; // the sysop's setting counts, not this
    for (const auto& c : cases) {
        Session.MinutesLeft = static_cast<int16_t>(c.minutes);
        Player.TotalScore = c.total;
        Player.TurnsUsedToday = static_cast<int16_t>(c.turnsUsed);
        line.output.clear();
        keys.Type("x"); // for a notice's pause
        CheckMayContinue(StoreState);
        EXPECT_EQ(MayPlay, *c.notice == 0) << c.minutes << " " << c.total << " " << c.turnsUsed;
        const std::string sent = Sent();
        for (const char* notice :
             {"You're out of time", "You're out of points,", "You've played all of"})
            EXPECT_EQ(sent.find(notice) != std::string::npos, std::string(notice) == c.notice)
                << notice << " for " << c.minutes << " " << c.total << " " << c.turnsUsed;
    }
}

TEST_F(DiceTest, FewerThanTwoMinutesLeftDealsNothing) {
    Session.MinutesLeft = 1;
    ScriptFirstMover(true); // and no dice
    keys.Type("x");

    EXPECT_TRUE(Play()); // every number scripted drawn, and no more
    EXPECT_FALSE(MayPlay);
    EXPECT_EQ(Game.PlayerDice.Dice, (std::array<uint8_t, 6>{}));
    EXPECT_NE(Sent().find("You're out of time"), std::string::npos);
    EXPECT_EQ(PlayerOnDisk().TotalScore, 1000);
}

// ---- A hang-up during the game's pauses --------------------------------

// The caller's line, hung up from a moment on.
class HangUpLine : public fake::FakeLine {
  public:
    explicit HangUpLine(fake::FakeClock& clock) : FakeLine(clock), clock_(clock) {}
    bool Carrier() override { return clock_.Millis() < At; }
    uint64_t At = UINT64_MAX;

  private:
    fake::FakeClock& clock_;
};

class HangUpTest : public DiceTest {
  protected:
    void SetUp() override {
        DiceTest::SetUp();
        ComAttachDevice(&hungUp);
    }
    // Hangs up ms after the game comes to the given draw.
    void HangUpAt(int draw, uint64_t ms) {
        Before(draw, [this, ms] { hungUp.At = clock.Millis() + ms; });
    }
    HangUpLine hungUp{clock};
};

// A hang-up one second into the five-second jackpot banner: the banner is
// cut short and the visit ends at the next key request (the bet, after a
// deal without pauses), not about ten seconds later.
TEST_F(HangUpTest, DuringTheJackpotBannerEndsTheVisitWithinASecond) {
    ScriptDeal(false, {1, 1, 2, 2, 3, 3}, {6, 6, 6, 1, 1, 1});
    ScriptDeal(false, {1, 1, 2, 2, 3, 3}, {1, 2, 3, 4, 5, 5});
    HangUpAt(Deal(1).Last, 100 + 1000); // the last die's last flicker, then the banner
    EXPECT_FALSE(Play());
    EXPECT_LT(clock.Millis() - hungUp.At, 1000u);
    EXPECT_NE(hungUp.output.find("Loss of Carrier Detected!  Returning to BBS!"),
              std::string::npos);
    EXPECT_EQ(double(PlayerOnDisk().TotalScore), 11000); // the jackpot stays won
}

// A caller who sees the computer's exchange make 21 and hangs up during
// its pause still loses the bet: the visit ends only after it is written.
TEST_F(HangUpTest, AfterTheComputersWinningExchangeTheBetIsStillLost) {
    ScriptDeal(true, {6, 6, 6, 1, 1, 2}, {1, 2, 3, 4, 5, 5});
    ScriptRoll(1);
    keys.Type("250.5\r");
    HangUpAt(Roll(1).Last, 100 + 500); // the roll's last flicker, then the exchange
    EXPECT_FALSE(Play());
    EXPECT_LT(clock.Millis() - hungUp.At, 1000u);
    EXPECT_NE(hungUp.output.find("Computer exchanges Die # 6"), std::string::npos);
    EXPECT_NE(hungUp.output.find("Loss of Carrier Detected!"), std::string::npos);
    PlayerRecord p = PlayerOnDisk();
    EXPECT_EQ(double(p.TotalScore), 749.5);
    EXPECT_EQ(p.TurnsUsedToday, 1);
    EXPECT_EQ(double(StatsOnDisk().Jackpot), 10250.5);
}

} // namespace
