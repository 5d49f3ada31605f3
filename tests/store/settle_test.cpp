// A bet's stake, a settlement as one change, and a month that turns while
// a caller plays: in-process nodes over one data directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "dice/decide.h"
#include "door/door.h"
#include "store/store_fixture.h"
#include "util/journal.h"
#include "util/lock.h"

namespace {

using namespace storetest;

// The point of a change at which the program stops (0: never).
std::string_view FaultTag;
int FaultAt = 0;
void StopAtFault(std::string_view tag, int point) {
    if (tag == FaultTag && point == FaultAt) throw ProgramEnd{99};
}

class SettleTest : public StoreTest {
  protected:
    void TearDown() override {
        SetJournalFaultHook(nullptr);
        StoreTest::TearDown();
    }
    // A caller of this month with a balance, as start-up leaves it.
    void Start(const std::string& name, double total) {
        AddPlayers({{"Ann", 2000, "12/13/26"}, {name, total, "12/13/26"}});
        WriteFile(kFame, golden::NewHallOfFame("Dec"));
        StartRemote(name);
        LoadStats();
        FindOrAddPlayer();
        LoadHighScores();
        LoadHallOfFame();
        DailyPlayerCheck();
    }
    double JackpotOnDisk() {
        StatsRecord s;
        DecodeStats(FileBytes(kStats).data(), s);
        return s.Jackpot;
    }
    // A node that died: its lock is gone; the next one starts.
    void NextNodeStarts() {
        ResetUtilState();
        FinishLeftovers();
    }
    bool JournalThere() { return std::filesystem::exists("data/Journal.$$$"); }
};

// Two nodes of one caller bet the whole balance at the same moment: the
// first stake empties the balance in the file, so the second is refused
// and told the file's balance.
TEST_F(SettleTest, TheWholeBalanceBetOnTwoNodesIsStakedOnce) {
    Start("Bob", 1000);
    const StoreGlobals loaded = StoreState; // both nodes as loaded

    ASSERT_TRUE(TakeStake(1000));
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    EXPECT_EQ(double(Player.TotalScore), 1000) << "the screen still shows the balance";
    const StoreGlobals nodeA = StoreState;

    StoreState = loaded; // node B
    EXPECT_FALSE(TakeStake(1000));
    EXPECT_EQ(double(Player.TotalScore), 0) << "the file's balance, for the refusal";
    EXPECT_EQ(StakeHeld(), 0);
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    const StoreGlobals nodeB = StoreState;

    // Node A loses: the stake goes to the jackpot, once.
    StoreState = nodeA;
    double jackpot = JackpotOnDisk();
    WriteSettlement([] { Settle(GameEnd::CallerLoses, 1000, Player, Stats); });
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    EXPECT_EQ(RecordAt(1).TurnsUsedToday, 1);
    EXPECT_EQ(JackpotOnDisk(), jackpot + 1000);

    // Node B's caller leaves: nothing comes back, nothing goes below 0.
    StoreState = nodeB;
    WritePlayer(Player);
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    EXPECT_EQ(RecordAt(1).TurnsUsedToday, 1);
}

TEST_F(SettleTest, AWinPaysTheStakeBackWithTheBetAndAnUndecidedGameReturnsIt) {
    Start("Bob", 1000);
    ASSERT_TRUE(TakeStake(400));
    EXPECT_EQ(double(RecordAt(1).TotalScore), 600);
    WriteSettlement([] { Settle(GameEnd::CallerWins, 400, Player, Stats); });
    EXPECT_EQ(double(RecordAt(1).TotalScore), 1400);
    EXPECT_EQ(double(Player.TotalScore), 1400);
    EXPECT_EQ(StakeHeld(), 0);

    ASSERT_TRUE(TakeStake(1400));
    EXPECT_EQ(double(RecordAt(1).TotalScore), 0);
    ReturnStake(); // the visit ended in the middle of the game
    EXPECT_EQ(double(RecordAt(1).TotalScore), 1400);
    EXPECT_EQ(double(Player.TotalScore), 1400);
}

// A lost bet changes the jackpot in Stats.Dat and the caller's record in
// the player file. The program stops at each point of that change; the
// next node to start finds both changed or neither.
TEST_F(SettleTest, ALostBetStoppedAtAnyPointLeavesBothFilesChangedOrNeither) {
    // Points: 1 the statistics' temporary file, 2 the journal's, 3 the
    // journal put in place, 4 the statistics renamed, 5 the record
    // written, 6 the journal removed; 7: no stop.
    for (int at = 1; at <= 7; ++at) {
        SCOPED_TRACE(at);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        ResetStoreState();
        Start("Bob", 1000);
        ASSERT_TRUE(TakeStake(300));
        const double jackpot = JackpotOnDisk();
        FaultTag = "settle";
        FaultAt = at;
        SetJournalFaultHook(StopAtFault);
        int code = RunUntilEnd(
            [] { WriteSettlement([] { Settle(GameEnd::CallerLoses, 300, Player, Stats); }); });
        SetJournalFaultHook(nullptr);
        EXPECT_EQ(code, at <= 6 ? 99 : -1);

        NextNodeStarts();
        const bool landed = at >= 4;
        EXPECT_FALSE(JournalThere());
        EXPECT_EQ(JackpotOnDisk(), jackpot + (landed ? 300 : 0));
        EXPECT_EQ(RecordAt(1).TurnsUsedToday, landed ? 1 : 0);
        EXPECT_EQ(double(RecordAt(1).TotalScore), 700) << "the stake, taken before";
        EXPECT_EQ(double(RecordAt(0).TotalScore), 2000);
    }
}

// The first start of a month replaces three files; stopped at any point,
// the next start finds the old month whole or the new one whole.
TEST_F(SettleTest, ARolloverStoppedAtAnyPointLeavesOneMonthWhole) {
    // Points: 1-3 the three temporary files, 4 the journal's, 5 the
    // journal put in place, 6-8 the renames, 9 the journal removed.
    for (int at = 1; at <= 10; ++at) {
        SCOPED_TRACE(at);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        ResetStoreState();
        clock.SetNow(2027, 1, 2, 9, 0, 0);
        AddPlayers({{"Ann", 2000, "12/31/26"}, {"Bob", 5000, "12/31/26"}});
        WriteFile(kFame, golden::NewHallOfFame("Dec"));
        WriteFile(kHigh, golden::NewHighScores());
        StartRemote("Cat");
        LoadStats();
        FindOrAddPlayer();
        LoadHighScores();
        LoadHallOfFame();
        FaultTag = "rollover";
        FaultAt = at;
        SetJournalFaultHook(StopAtFault);
        int code = RunUntilEnd([] { MonthlyRollover(); });
        SetJournalFaultHook(nullptr);
        EXPECT_EQ(code, at <= 9 ? 99 : -1);

        NextNodeStarts();
        EXPECT_FALSE(JournalThere());
        HallOfFameRecord fame;
        DecodeHallOfFame(FileBytes(kFame).data(), fame);
        if (at >= 6) {
            EXPECT_EQ(fame.CurrentMonth.Str(), "Jan");
            EXPECT_EQ(fame.ChampNames[11].Str(), "Bob");
            EXPECT_EQ(RecordsInFile(), 1);
            EXPECT_EQ(RecordAt(0).PlayerName.Str(), "Cat");
            EXPECT_EQ(double(RecordAt(0).TotalScore), 1000);
            EXPECT_EQ(FileBytes(kHigh), golden::NewHighScores());
        } else {
            EXPECT_EQ(fame.CurrentMonth.Str(), "Dec");
            EXPECT_EQ(fame.ChampNames[11].Str(), "No-one");
            ASSERT_EQ(RecordsInFile(), 3);
            EXPECT_EQ(double(RecordAt(1).TotalScore), 5000);
        }
    }
}

// A caller plays across midnight of the month's last day while another
// node starts the new month: last month's balance never comes back.
TEST_F(SettleTest, ACallerMidVisitAtANewMonthGoesOnAsANewPlayerOfIt) {
    struct Case {
        const char* name;
        bool gameInProgress; // a bet of 500 staked, then lost
        double total, jackpotChange;
        int turns;
    };
    const Case cases[] = {
        {"in the menus", false, 1000, 0, 0},
        {"in a game", true, 500, 500, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        ResetStoreState();
        clock.SetNow(2026, 12, 31, 23, 58, 0);
        Start("Bob", 5000);
        ASSERT_EQ(double(Player.TotalScore), 5000);
        Player.TurnsUsedToday = 7;
        WritePlayer(Player);
        if (c.gameInProgress) {
            ASSERT_TRUE(TakeStake(500));
        }
        const double jackpot = JackpotOnDisk();
        const StoreGlobals bob = StoreState;

        // Another node: the first start of January.
        clock.SetNow(2027, 1, 1, 0, 1, 0);
        ResetStoreState();
        Session.UserName = "Cat";
        LoadStats();
        FindOrAddPlayer();
        LoadHighScores();
        LoadHallOfFame();
        MonthlyRollover();
        ASSERT_TRUE(RolloverFlag);
        ASSERT_EQ(RecordsInFile(), 1);

        // Back on Bob's node.
        StoreState = bob;
        Session.UserName = "Bob";
        if (c.gameInProgress)
            WriteSettlement([] { Settle(GameEnd::CallerLoses, StakeHeld(), Player, Stats); });
        WritePlayer(Player); // the closing menu
        ASSERT_EQ(RecordsInFile(), 2);
        PlayerRecord r = RecordAt(1);
        EXPECT_EQ(r.PlayerName.Str(), "Bob");
        EXPECT_EQ(r.RecordNo, 1);
        EXPECT_EQ(double(r.TotalScore), c.total);
        EXPECT_EQ(r.TurnsUsedToday, c.turns);
        EXPECT_EQ(r.LastPlayed.Str(), "01/01/27");
        EXPECT_EQ(double(Player.TotalScore), c.total);
        EXPECT_EQ(JackpotOnDisk(), jackpot + c.jackpotChange);
        // December's champion from December's file.
        HallOfFameRecord fame;
        DecodeHallOfFame(FileBytes(kFame).data(), fame);
        EXPECT_EQ(fame.ChampNames[11].Str(), "Bob");
        EXPECT_EQ(double(fame.ChampScores[11]), c.gameInProgress ? 4500 : 5000);
    }
}

} // namespace
